-- Demo accounts for scripts/run.sh and the controller simulator. The passwords are demo values
-- of this local server only (see README.md).
SET NAMES utf8mb4;

INSERT INTO vt_customers (EID, E_login, E_pass, E_email, INV_model, BMS_model, VTR_Mod) VALUES
  (70001, 'demo0001', 'VantorelDemo1', 'demo1@example.invalid', 'Deye SUN-6K', 'JK BMS', 7),
  (70002, 'demo0002', 'VantorelDemo2', 'demo2@example.invalid', 'Growatt SPF', 'JK BMS', 7),
  (70003, 'demo0003', 'VantorelDemo3', 'demo3@example.invalid', 'Felicity IVEM', 'Daly', 7)
ON DUPLICATE KEY UPDATE E_pass = VALUES(E_pass);

INSERT IGNORE INTO vt_parameters (EID, e_login, e_command, INV_Parameters, BMS_Parameters, vt_NRG,
  Energy_Price_Source, RDN_Data_Config, RDN_Data_Dzis_Price, RDN_Data_Dzis_PV, RDN_Data_Dzis_Out,
  RDN_Data_Jutro_Price, RDN_Data_Jutro_PV, RDN_Data_Jutro_Out, RDN_Data_Sun, RDN_Data_Clouds) VALUES
  (70001, 'demo0001', '0000000000000000', '', '', '', 1, '', '', '', '', '', '', '', '', ''),
  (70002, 'demo0002', '0000000000000000', '', '', '', 1, '', '', '', '', '', '', '', '', ''),
  (70003, 'demo0003', '0000000000000000', '', '', '', 1, '', '', '', '', '', '', '', '', '');

INSERT IGNORE INTO vt_data (EID, e_login, F_ver) VALUES
  (70001, 'demo0001', ''), (70002, 'demo0002', ''), (70003, 'demo0003', '');

INSERT IGNORE INTO vt_chart (EID, e_login, One_Day_Chart1, OD1, Days_Chart_Period) VALUES
  (70001, 'demo0001', '0x0000', '0x0000', CURDATE()),
  (70002, 'demo0002', '0x0000', '0x0000', CURDATE()),
  (70003, 'demo0003', '0x0000', '0x0000', CURDATE());

-- Today's market prices: the current row (EP = 1: its Eprice is the RCE price, "_", a fallback
-- value) and the day's row, 24 hourly values each.
REPLACE INTO vt_price (EP, Price_Date, Eprice, RDN_Avg, RDN_Fixing_1, RDN_Fixing_2) VALUES
  (1, CURDATE(), '452.30_448.10',
   '412.5R398.1R390.0R385.7R388.2R401.9R455.3R512.8R540.1R498.6R430.2R380.4R350.9R342.7R360.3R410.8R488.9R590.2R655.4R630.7R560.1R495.3R452.6R420.9',
   '410.0R396.5R389.2R384.0R387.5R400.1R452.8R510.3R538.7R497.0R428.9R379.1R349.2R341.5R359.0R409.6R487.2R588.0R652.9R628.4R558.7R493.8R451.0R419.3',
   '415.1R400.3R391.8R387.0R389.9R403.2R457.9R515.0R542.6R500.2R431.8R381.9R352.4R344.1R362.0R412.3R490.5R592.6R657.8R633.0R562.4R497.1R454.2R422.5'),
  (2, CURDATE(), NULL,
   '412.5R398.1R390.0R385.7R388.2R401.9R455.3R512.8R540.1R498.6R430.2R380.4R350.9R342.7R360.3R410.8R488.9R590.2R655.4R630.7R560.1R495.3R452.6R420.9',
   '410.0R396.5R389.2R384.0R387.5R400.1R452.8R510.3R538.7R497.0R428.9R379.1R349.2R341.5R359.0R409.6R487.2R588.0R652.9R628.4R558.7R493.8R451.0R419.3',
   '415.1R400.3R391.8R387.0R389.9R403.2R457.9R515.0R542.6R500.2R431.8R381.9R352.4R344.1R362.0R412.3R490.5R592.6R657.8R633.0R562.4R497.1R454.2R422.5');
-- Settings texts as the demo controllers report them: demo0001 a Deye 3F with its HV block and
-- an expansion BMS block, demo0002 a plain Growatt, demo0003 a Felicity with its block.
UPDATE vt_parameters SET
  INV_Parameters = '010_020_040_..0000_0000_0000_0000_0000_0000_0000_0000_000048.0_44.0_56.4_54.0__060__100_0000000002_1000000000_54.0_0000DEYE_1_050_020_0000000000000000000000000_6_00000001_3_2_1_0_0A_1_1_06_T_08ED_1606_3C_50_FF38_0A0E_19_14_01F4_0203_02_64_0000_1817_0A_05_8000_1__DH1_000016801644119412C014500019001400000000000A0001_',
  BMS_Parameters = '28000_3650_3400_2800_3000_5760_5600_030_____________003_345_1_0___1_01_X401020304_EN1_'
  WHERE e_login = 'demo0001' AND COALESCE(INV_Parameters, '') = '';
UPDATE vt_parameters SET
  INV_Parameters = '010_020_040_..0000_0000_0000_0000_0000_0000_0000_0000_000048.0_44.0_56.4_54.0__060__100_0000000002_1000000000_54.0_0000GROW_1_050_020_0000000000000000000000000_3_00000001_3_2_1_0_0A_1_1_03_T_08ED_1606_3C_50_FF38_0A0E_19_14_01F4_0203_02_64_0000_1817_0A_05_8000_1_',
  BMS_Parameters = '28000_3650_3400_2800_3000_5760_5600_030_____________003_345_1_0___1_01_'
  WHERE e_login = 'demo0002' AND COALESCE(INV_Parameters, '') = '';
UPDATE vt_parameters SET
  INV_Parameters = '010_020_040_..0000_0000_0000_0000_0000_0000_0000_0000_000048.0_44.0_56.4_54.0__060__100_0000000002_1000000000_54.0_0000FELI_1_050_020_0000000000000000000000000_0_00000001_3_2_1_0_0A_1_1_19_T_08ED_1606_3C_50_FF38_0A0E_19_14_01F4_0203_02_64_0000_1817_0A_05_8000_1__FL1000100000234021C01CC01B801F403E804B000000000000A0001_',
  BMS_Parameters = '28000_3650_3400_2800_3000_5760_5600_030_____________003_345_1_0___1_01_'
  WHERE e_login = 'demo0003' AND COALESCE(INV_Parameters, '') = '';
-- Energy-management (NRG) settings as the demo controllers hold them: relays 1..3 and the
-- 0..10 V output switched by thresholds, the sun sensor (demo0001) or the meter (demo0002) as
-- data source. A text saved from the program is kept.
UPDATE vt_parameters SET vt_NRG = '0001_0002_0010_0000_0000_0000_0000_0000_0000_0000_0000_0100_0010_FFFF_FFFF_FFFF_01F4_05DC_0203_0320_003C_00F1_002D_0028_0064_09C4_012C_00FA_3_03E8_0000_0050_0014_020E_0100_0028_01E0_00FD_04B0_0BB8_0002_',
  Energy_Price_Source = 1
  WHERE e_login = 'demo0001' AND COALESCE(vt_NRG, '') = '';
UPDATE vt_parameters SET vt_NRG = '0008_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000_FFFF_FFFF_FFFF_0BB8_05DC_0203_0320_003C_00F1_002D_0028_0064_09C4_012C_00FA_4_03E8_0000_0050_0014_020E_0000_0028_01E0_00FD_04B0_0BB8_0002_',
  Energy_Price_Source = 2
  WHERE e_login = 'demo0002' AND COALESCE(vt_NRG, '') = '';
