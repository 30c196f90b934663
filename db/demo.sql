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

-- The demo's day and time of day are the local ones of whoever builds it: scripts/demo-db.sh sets
-- @demo_now from its caller's clock, and no time zone goes to the server (a server refuses some
-- offsets, +14:00 among them). Loaded by hand, the server's own time stands in.
SET @demo_now = COALESCE(@demo_now, NOW());
SET @demo_today = DATE(@demo_now), @demo_minute = HOUR(@demo_now) * 60 + MINUTE(@demo_now);

-- History charts: generated when the demo starts, so the day texts carry this week's dates, the
-- day-of-month texts this month's, and the month texts run up to today in this year and fill
-- the years before. demo_cells(cells, kind, seed, upto) builds a text of four-digit cells with
-- zeros from cell `upto` on.
DROP FUNCTION IF EXISTS demo_cells;
DELIMITER //
CREATE FUNCTION demo_cells(cells INT, kind VARCHAR(8), seed INT, upto INT) RETURNS TEXT DETERMINISTIC
BEGIN
  DECLARE k INT DEFAULT 0;
  DECLARE v DOUBLE;
  DECLARE sun DOUBLE;
  DECLARE t TEXT DEFAULT '';
  WHILE k < cells DO
    SET sun = GREATEST(0, SIN(PI() * (k - 36) / 84)) * (0.75 + 0.25 * SIN(seed * 1.7 + k / 9));
    SET v = CASE kind
      WHEN 'pv' THEN 3200 * sun
      WHEN 'pv2' THEN 1900 * sun
      WHEN 'ss' THEN 1000 * sun
      WHEN 'out' THEN 450 + 200 * SIN(PI() * k / 72 + seed) + IF(k BETWEEN 108 AND 132, 900, 0)
      WHEN 'd0' THEN 2290 + MOD(k * 37 + seed * 11, 60)
      WHEN 'd1' THEN 900 + MOD(k * 53 + seed * 17, 2200)
      WHEN 'd2' THEN 1100 + MOD(k * 29 + seed * 5, 700)
      WHEN 'd3' THEN 515 + MOD(k * 7 + seed, 20)
      WHEN 'd4' THEN 700 + MOD(k * 41 + seed * 3, 800)
      WHEN 'd5' THEN 650 + MOD(k * 31 + seed * 7, 700)
      WHEN 'd6' THEN 200 + MOD(k * 23 + seed * 13, 1100)
      WHEN 'd7' THEN 300 + MOD(k * 19 + seed * 2, 600)
      WHEN 'm0' THEN 2300 + MOD(k * 3 + seed, 30)
      WHEN 'm1' THEN 2500 + 4500 * SIN(PI() * (k + 0.5) / 12) + MOD(seed * 37, 400)
      WHEN 'm2' THEN 3100 + 600 * COS(PI() * (k + 0.5) / 6) + MOD(seed * 13, 200)
      WHEN 'm3' THEN 520 + MOD(k + seed, 8)
      WHEN 'm4' THEN 1500 + 1800 * SIN(PI() * (k + 0.5) / 12) + MOD(seed * 7, 150)
      WHEN 'm5' THEN 1400 + 1600 * SIN(PI() * (k + 0.5) / 12) + MOD(seed * 5, 150)
      WHEN 'm6' THEN 600 + 2600 * SIN(PI() * (k + 0.5) / 12) + MOD(seed * 3, 100)
      ELSE 1800 + 900 * COS(PI() * (k + 0.5) / 6) + MOD(seed * 11, 100)
    END;
    IF k >= upto THEN SET v = 0; END IF;
    SET t = CONCAT(t, LPAD(HEX(LEAST(GREATEST(ROUND(v), 0), 65535)), 4, '0'));
    SET k = k + 1;
  END WHILE;
  RETURN t;
END//
DELIMITER ;

DELETE FROM vt_chart WHERE e_login IN ('demo0001', 'demo0002', 'demo0003');
INSERT INTO vt_chart (EID, e_login,
  One_Day_Chart1, One_Day_Chart1_Date, OD1, OD1_Date, PV21, PV21_Date, SS1, SS1_Date, One_Day_Chart2, One_Day_Chart2_Date, OD2, OD2_Date, PV22, PV22_Date, SS2, SS2_Date, One_Day_Chart3, One_Day_Chart3_Date, OD3, OD3_Date, PV23, PV23_Date, SS3, SS3_Date, One_Day_Chart4, One_Day_Chart4_Date, OD4, OD4_Date, PV24, PV24_Date, SS4, SS4_Date, One_Day_Chart5, One_Day_Chart5_Date, OD5, OD5_Date, PV25, PV25_Date, SS5, SS5_Date, One_Day_Chart6, One_Day_Chart6_Date, OD6, OD6_Date, PV26, PV26_Date, SS6, SS6_Date, One_Day_Chart7, One_Day_Chart7_Date, OD7, OD7_Date, PV27, PV27_Date, SS7, SS7_Date, Days_Chart_Period, Days_Chart_Grid, Days_Chart_PV, Days_Chart_OUT, Days_Chart_BATVOLT, Days_Chart_BATIN, Days_Chart_BATOUT, Days_Chart_TOGRID, Days_Chart_FROMGRID, Months_Chart_Grid, Months_Chart_Grid25, Months_Chart_Grid26, Months_Chart_Grid27, Months_Chart_PV, Months_Chart_PV25, Months_Chart_PV26, Months_Chart_PV27, Months_Chart_OUT, Months_Chart_OUT25, Months_Chart_OUT26, Months_Chart_OUT27, Months_Chart_BATVOLT, Months_Chart_BATVOLT25, Months_Chart_BATVOLT26, Months_Chart_BATVOLT27, Months_Chart_BATIN, Months_Chart_BATIN25, Months_Chart_BATIN26, Months_Chart_BATIN27, Months_Chart_BATOUT, Months_Chart_BATOUT25, Months_Chart_BATOUT26, Months_Chart_BATOUT27, Months_Chart_TOGRID, Months_Chart_TOGRID25, Months_Chart_TOGRID26, Months_Chart_TOGRID27, Months_Chart_FROMGRID, Months_Chart_FROMGRID25, Months_Chart_FROMGRID26, Months_Chart_FROMGRID27)
SELECT eid, login,
  demo_cells(144, 'pv', seed + 1, IF(WEEKDAY(@demo_today) = 0, FLOOR(@demo_minute / 10), 144)),
  @demo_today - INTERVAL ((WEEKDAY(@demo_today) - 0 + 7) % 7) DAY,
  demo_cells(144, 'out', seed + 1, IF(WEEKDAY(@demo_today) = 0, FLOOR(@demo_minute / 10), 144)),
  @demo_today - INTERVAL ((WEEKDAY(@demo_today) - 0 + 7) % 7) DAY,
  demo_cells(144, 'pv2', seed + 1, IF(WEEKDAY(@demo_today) = 0, FLOOR(@demo_minute / 10), 144)),
  @demo_today - INTERVAL ((WEEKDAY(@demo_today) - 0 + 7) % 7) DAY,
  demo_cells(144, 'ss', seed + 1, IF(WEEKDAY(@demo_today) = 0, FLOOR(@demo_minute / 10), 144)),
  @demo_today - INTERVAL ((WEEKDAY(@demo_today) - 0 + 7) % 7) DAY,
  demo_cells(144, 'pv', seed + 2, IF(WEEKDAY(@demo_today) = 1, FLOOR(@demo_minute / 10), 144)),
  @demo_today - INTERVAL ((WEEKDAY(@demo_today) - 1 + 7) % 7) DAY,
  demo_cells(144, 'out', seed + 2, IF(WEEKDAY(@demo_today) = 1, FLOOR(@demo_minute / 10), 144)),
  @demo_today - INTERVAL ((WEEKDAY(@demo_today) - 1 + 7) % 7) DAY,
  demo_cells(144, 'pv2', seed + 2, IF(WEEKDAY(@demo_today) = 1, FLOOR(@demo_minute / 10), 144)),
  @demo_today - INTERVAL ((WEEKDAY(@demo_today) - 1 + 7) % 7) DAY,
  demo_cells(144, 'ss', seed + 2, IF(WEEKDAY(@demo_today) = 1, FLOOR(@demo_minute / 10), 144)),
  @demo_today - INTERVAL ((WEEKDAY(@demo_today) - 1 + 7) % 7) DAY,
  demo_cells(144, 'pv', seed + 3, IF(WEEKDAY(@demo_today) = 2, FLOOR(@demo_minute / 10), 144)),
  @demo_today - INTERVAL ((WEEKDAY(@demo_today) - 2 + 7) % 7) DAY,
  demo_cells(144, 'out', seed + 3, IF(WEEKDAY(@demo_today) = 2, FLOOR(@demo_minute / 10), 144)),
  @demo_today - INTERVAL ((WEEKDAY(@demo_today) - 2 + 7) % 7) DAY,
  demo_cells(144, 'pv2', seed + 3, IF(WEEKDAY(@demo_today) = 2, FLOOR(@demo_minute / 10), 144)),
  @demo_today - INTERVAL ((WEEKDAY(@demo_today) - 2 + 7) % 7) DAY,
  demo_cells(144, 'ss', seed + 3, IF(WEEKDAY(@demo_today) = 2, FLOOR(@demo_minute / 10), 144)),
  @demo_today - INTERVAL ((WEEKDAY(@demo_today) - 2 + 7) % 7) DAY,
  demo_cells(144, 'pv', seed + 4, IF(WEEKDAY(@demo_today) = 3, FLOOR(@demo_minute / 10), 144)),
  @demo_today - INTERVAL ((WEEKDAY(@demo_today) - 3 + 7) % 7) DAY,
  demo_cells(144, 'out', seed + 4, IF(WEEKDAY(@demo_today) = 3, FLOOR(@demo_minute / 10), 144)),
  @demo_today - INTERVAL ((WEEKDAY(@demo_today) - 3 + 7) % 7) DAY,
  demo_cells(144, 'pv2', seed + 4, IF(WEEKDAY(@demo_today) = 3, FLOOR(@demo_minute / 10), 144)),
  @demo_today - INTERVAL ((WEEKDAY(@demo_today) - 3 + 7) % 7) DAY,
  demo_cells(144, 'ss', seed + 4, IF(WEEKDAY(@demo_today) = 3, FLOOR(@demo_minute / 10), 144)),
  @demo_today - INTERVAL ((WEEKDAY(@demo_today) - 3 + 7) % 7) DAY,
  demo_cells(144, 'pv', seed + 5, IF(WEEKDAY(@demo_today) = 4, FLOOR(@demo_minute / 10), 144)),
  @demo_today - INTERVAL ((WEEKDAY(@demo_today) - 4 + 7) % 7) DAY,
  demo_cells(144, 'out', seed + 5, IF(WEEKDAY(@demo_today) = 4, FLOOR(@demo_minute / 10), 144)),
  @demo_today - INTERVAL ((WEEKDAY(@demo_today) - 4 + 7) % 7) DAY,
  demo_cells(144, 'pv2', seed + 5, IF(WEEKDAY(@demo_today) = 4, FLOOR(@demo_minute / 10), 144)),
  @demo_today - INTERVAL ((WEEKDAY(@demo_today) - 4 + 7) % 7) DAY,
  demo_cells(144, 'ss', seed + 5, IF(WEEKDAY(@demo_today) = 4, FLOOR(@demo_minute / 10), 144)),
  @demo_today - INTERVAL ((WEEKDAY(@demo_today) - 4 + 7) % 7) DAY,
  demo_cells(144, 'pv', seed + 6, IF(WEEKDAY(@demo_today) = 5, FLOOR(@demo_minute / 10), 144)),
  @demo_today - INTERVAL ((WEEKDAY(@demo_today) - 5 + 7) % 7) DAY,
  demo_cells(144, 'out', seed + 6, IF(WEEKDAY(@demo_today) = 5, FLOOR(@demo_minute / 10), 144)),
  @demo_today - INTERVAL ((WEEKDAY(@demo_today) - 5 + 7) % 7) DAY,
  demo_cells(144, 'pv2', seed + 6, IF(WEEKDAY(@demo_today) = 5, FLOOR(@demo_minute / 10), 144)),
  @demo_today - INTERVAL ((WEEKDAY(@demo_today) - 5 + 7) % 7) DAY,
  demo_cells(144, 'ss', seed + 6, IF(WEEKDAY(@demo_today) = 5, FLOOR(@demo_minute / 10), 144)),
  @demo_today - INTERVAL ((WEEKDAY(@demo_today) - 5 + 7) % 7) DAY,
  demo_cells(144, 'pv', seed + 7, IF(WEEKDAY(@demo_today) = 6, FLOOR(@demo_minute / 10), 144)),
  @demo_today - INTERVAL ((WEEKDAY(@demo_today) - 6 + 7) % 7) DAY,
  demo_cells(144, 'out', seed + 7, IF(WEEKDAY(@demo_today) = 6, FLOOR(@demo_minute / 10), 144)),
  @demo_today - INTERVAL ((WEEKDAY(@demo_today) - 6 + 7) % 7) DAY,
  demo_cells(144, 'pv2', seed + 7, IF(WEEKDAY(@demo_today) = 6, FLOOR(@demo_minute / 10), 144)),
  @demo_today - INTERVAL ((WEEKDAY(@demo_today) - 6 + 7) % 7) DAY,
  demo_cells(144, 'ss', seed + 7, IF(WEEKDAY(@demo_today) = 6, FLOOR(@demo_minute / 10), 144)),
  @demo_today - INTERVAL ((WEEKDAY(@demo_today) - 6 + 7) % 7) DAY,
  @demo_today - INTERVAL (DAY(@demo_today) - 1) DAY,
  demo_cells(31, 'd0', seed, DAY(@demo_today)),
  demo_cells(31, 'd1', seed, DAY(@demo_today)),
  demo_cells(31, 'd2', seed, DAY(@demo_today)),
  demo_cells(31, 'd3', seed, DAY(@demo_today)),
  demo_cells(31, 'd4', seed, DAY(@demo_today)),
  demo_cells(31, 'd5', seed, DAY(@demo_today)),
  demo_cells(31, 'd6', seed, DAY(@demo_today)),
  demo_cells(31, 'd7', seed, DAY(@demo_today)),
  demo_cells(12, 'm0', seed + YEAR(@demo_today) - 2, IF(YEAR(@demo_today) - 2 < YEAR(@demo_today), 12, IF(YEAR(@demo_today) - 2 = YEAR(@demo_today), MONTH(@demo_today), 0))),
  demo_cells(12, 'm0', seed + 2025, IF(2025 < YEAR(@demo_today), 12, IF(2025 = YEAR(@demo_today), MONTH(@demo_today), 0))),
  demo_cells(12, 'm0', seed + 2026, IF(2026 < YEAR(@demo_today), 12, IF(2026 = YEAR(@demo_today), MONTH(@demo_today), 0))),
  demo_cells(12, 'm0', seed + 2027, IF(2027 < YEAR(@demo_today), 12, IF(2027 = YEAR(@demo_today), MONTH(@demo_today), 0))),
  demo_cells(12, 'm1', seed + YEAR(@demo_today) - 2, IF(YEAR(@demo_today) - 2 < YEAR(@demo_today), 12, IF(YEAR(@demo_today) - 2 = YEAR(@demo_today), MONTH(@demo_today), 0))),
  demo_cells(12, 'm1', seed + 2025, IF(2025 < YEAR(@demo_today), 12, IF(2025 = YEAR(@demo_today), MONTH(@demo_today), 0))),
  demo_cells(12, 'm1', seed + 2026, IF(2026 < YEAR(@demo_today), 12, IF(2026 = YEAR(@demo_today), MONTH(@demo_today), 0))),
  demo_cells(12, 'm1', seed + 2027, IF(2027 < YEAR(@demo_today), 12, IF(2027 = YEAR(@demo_today), MONTH(@demo_today), 0))),
  demo_cells(12, 'm2', seed + YEAR(@demo_today) - 2, IF(YEAR(@demo_today) - 2 < YEAR(@demo_today), 12, IF(YEAR(@demo_today) - 2 = YEAR(@demo_today), MONTH(@demo_today), 0))),
  demo_cells(12, 'm2', seed + 2025, IF(2025 < YEAR(@demo_today), 12, IF(2025 = YEAR(@demo_today), MONTH(@demo_today), 0))),
  demo_cells(12, 'm2', seed + 2026, IF(2026 < YEAR(@demo_today), 12, IF(2026 = YEAR(@demo_today), MONTH(@demo_today), 0))),
  demo_cells(12, 'm2', seed + 2027, IF(2027 < YEAR(@demo_today), 12, IF(2027 = YEAR(@demo_today), MONTH(@demo_today), 0))),
  demo_cells(12, 'm3', seed + YEAR(@demo_today) - 2, IF(YEAR(@demo_today) - 2 < YEAR(@demo_today), 12, IF(YEAR(@demo_today) - 2 = YEAR(@demo_today), MONTH(@demo_today), 0))),
  demo_cells(12, 'm3', seed + 2025, IF(2025 < YEAR(@demo_today), 12, IF(2025 = YEAR(@demo_today), MONTH(@demo_today), 0))),
  demo_cells(12, 'm3', seed + 2026, IF(2026 < YEAR(@demo_today), 12, IF(2026 = YEAR(@demo_today), MONTH(@demo_today), 0))),
  demo_cells(12, 'm3', seed + 2027, IF(2027 < YEAR(@demo_today), 12, IF(2027 = YEAR(@demo_today), MONTH(@demo_today), 0))),
  demo_cells(12, 'm4', seed + YEAR(@demo_today) - 2, IF(YEAR(@demo_today) - 2 < YEAR(@demo_today), 12, IF(YEAR(@demo_today) - 2 = YEAR(@demo_today), MONTH(@demo_today), 0))),
  demo_cells(12, 'm4', seed + 2025, IF(2025 < YEAR(@demo_today), 12, IF(2025 = YEAR(@demo_today), MONTH(@demo_today), 0))),
  demo_cells(12, 'm4', seed + 2026, IF(2026 < YEAR(@demo_today), 12, IF(2026 = YEAR(@demo_today), MONTH(@demo_today), 0))),
  demo_cells(12, 'm4', seed + 2027, IF(2027 < YEAR(@demo_today), 12, IF(2027 = YEAR(@demo_today), MONTH(@demo_today), 0))),
  demo_cells(12, 'm5', seed + YEAR(@demo_today) - 2, IF(YEAR(@demo_today) - 2 < YEAR(@demo_today), 12, IF(YEAR(@demo_today) - 2 = YEAR(@demo_today), MONTH(@demo_today), 0))),
  demo_cells(12, 'm5', seed + 2025, IF(2025 < YEAR(@demo_today), 12, IF(2025 = YEAR(@demo_today), MONTH(@demo_today), 0))),
  demo_cells(12, 'm5', seed + 2026, IF(2026 < YEAR(@demo_today), 12, IF(2026 = YEAR(@demo_today), MONTH(@demo_today), 0))),
  demo_cells(12, 'm5', seed + 2027, IF(2027 < YEAR(@demo_today), 12, IF(2027 = YEAR(@demo_today), MONTH(@demo_today), 0))),
  demo_cells(12, 'm6', seed + YEAR(@demo_today) - 2, IF(YEAR(@demo_today) - 2 < YEAR(@demo_today), 12, IF(YEAR(@demo_today) - 2 = YEAR(@demo_today), MONTH(@demo_today), 0))),
  demo_cells(12, 'm6', seed + 2025, IF(2025 < YEAR(@demo_today), 12, IF(2025 = YEAR(@demo_today), MONTH(@demo_today), 0))),
  demo_cells(12, 'm6', seed + 2026, IF(2026 < YEAR(@demo_today), 12, IF(2026 = YEAR(@demo_today), MONTH(@demo_today), 0))),
  demo_cells(12, 'm6', seed + 2027, IF(2027 < YEAR(@demo_today), 12, IF(2027 = YEAR(@demo_today), MONTH(@demo_today), 0))),
  demo_cells(12, 'm7', seed + YEAR(@demo_today) - 2, IF(YEAR(@demo_today) - 2 < YEAR(@demo_today), 12, IF(YEAR(@demo_today) - 2 = YEAR(@demo_today), MONTH(@demo_today), 0))),
  demo_cells(12, 'm7', seed + 2025, IF(2025 < YEAR(@demo_today), 12, IF(2025 = YEAR(@demo_today), MONTH(@demo_today), 0))),
  demo_cells(12, 'm7', seed + 2026, IF(2026 < YEAR(@demo_today), 12, IF(2026 = YEAR(@demo_today), MONTH(@demo_today), 0))),
  demo_cells(12, 'm7', seed + 2027, IF(2027 < YEAR(@demo_today), 12, IF(2027 = YEAR(@demo_today), MONTH(@demo_today), 0)))
FROM (SELECT 70001 AS eid, 'demo0001' AS login, 0 AS seed UNION ALL SELECT 70002, 'demo0002', 3
      UNION ALL SELECT 70003, 'demo0003', 6) AS demo;
DROP FUNCTION demo_cells;

-- Market prices: the current row (EP = 1; its Eprice is the RCE price, "_" and a fallback value)
-- and one row per day from a week ago to tomorrow, generated around today when the demo starts;
-- 24 hourly values in PLN/MWh each.
DROP FUNCTION IF EXISTS demo_prices;
DELIMITER //
CREATE FUNCTION demo_prices(day_offset INT, shift DOUBLE) RETURNS TEXT DETERMINISTIC
BEGIN
  DECLARE h INT DEFAULT 0;
  DECLARE t TEXT DEFAULT '';
  WHILE h < 24 DO
    SET t = CONCAT(t, IF(h = 0, '', 'R'), FORMAT(430 + shift + 9 * day_offset
        - 110 * SIN(PI() * (h - 6) / 12) * (h BETWEEN 7 AND 17)
        + 170 * EXP(-POW(h - 19, 2) / 4) + 60 * EXP(-POW(h - 8, 2) / 3), 1, 'en_US'));
    SET h = h + 1;
  END WHILE;
  RETURN REPLACE(t, ',', '');
END//
DELIMITER ;

DELETE FROM vt_price;
INSERT INTO vt_price (EP, Price_Date, Eprice, RDN_Avg, RDN_Fixing_1, RDN_Fixing_2)
  SELECT 1, @demo_today, '441.20_430.00', demo_prices(0, 0), demo_prices(0, -2.5), demo_prices(0, 4.1);
INSERT INTO vt_price (Price_Date, RDN_Avg, RDN_Fixing_1, RDN_Fixing_2)
  SELECT @demo_today + INTERVAL d.o DAY, demo_prices(d.o, 0), demo_prices(d.o, -2.5), demo_prices(d.o, 4.1)
  FROM (SELECT -7 AS o UNION ALL SELECT -6 UNION ALL SELECT -5 UNION ALL SELECT -4 UNION ALL SELECT -3
        UNION ALL SELECT -2 UNION ALL SELECT -1 UNION ALL SELECT 0 UNION ALL SELECT 1) AS d;
DROP FUNCTION demo_prices;

-- Settings texts as the demo controllers report them: demo0001 a Deye 3F with its HV block and
-- an expansion BMS block, demo0002 a plain Growatt, demo0003 a Felicity with its block.
UPDATE vt_parameters SET
  INV_Parameters = '010_020_040_..0000_0000_0000_0000_0000_0000_0000_0000_000048.0_44.0_56.4_54.0__060__100_0000000002_1000000000_54.0_0000DEYE_1_050_020_0000000000000000000000000_6_00000001_3_2_1_1_0A_1_1_06_T_08ED_1606_3C_50_FF38_0A0E_19_14_01F4_0607_02_64_0000_1113_0A_0A_8000_1__DH1_000016801644119412C014500019001400000000000A0001_',
  BMS_Parameters = '28000_3650_3400_2800_3000_5760_5600_030_____________003_345_1_0___1_01_X401020304_EN1_'
  WHERE e_login = 'demo0001' AND COALESCE(INV_Parameters, '') = '';
UPDATE vt_parameters SET
  INV_Parameters = '010_020_040_..0000_0000_0000_0000_0000_0000_0000_0000_000048.0_44.0_56.4_54.0__060__100_0000000002_1000000000_54.0_0000GROW_1_050_020_0000000000000000000000000_3_00000001_3_2_1_1_0A_1_1_03_T_08ED_1606_3C_50_FF38_0A0E_19_14_01F4_0607_02_64_0000_1113_0A_0A_8000_1_',
  BMS_Parameters = '28000_3650_3400_2800_3000_5760_5600_030_____________003_345_1_0___1_01_'
  WHERE e_login = 'demo0002' AND COALESCE(INV_Parameters, '') = '';
UPDATE vt_parameters SET
  INV_Parameters = '010_020_040_..0000_0000_0000_0000_0000_0000_0000_0000_000048.0_44.0_56.4_54.0__060__100_0000000002_1000000000_54.0_0000FELI_1_050_020_0000000000000000000000000_0_00000001_3_2_1_1_0A_1_1_19_T_08ED_1606_3C_50_FF38_0A0E_19_14_01F4_0607_02_64_0000_1113_0A_0A_8000_1__FL1000100000234021C01CC01B801F403E804B000000000000A0001_',
  BMS_Parameters = '28000_3650_3400_2800_3000_5760_5600_030_____________002_345_1_0___1_01_'
  WHERE e_login = 'demo0003' AND COALESCE(INV_Parameters, '') = '';
-- What each demo controller took last: the texts a save of the settings above sends.
UPDATE vt_parameters SET
  INV_Param_To_Write = '0_0_000_000_0000_0000_0000_00.0_00.0_1_050_20_1_22_06_60_1_06_07_02_6_0_2_1_3_1_1_0A_1_1_06_T08ED_1606_3C_8_FF38_0A0E_19_2_01F4_0607_02_A_0000_1113_0A_1_8000_1__DHW1_0003000200010019001416801644119412C01450_',
  BMS_Param_To_Write = '3650_3400_2800_3000_5760_5600_30_16_28000_1_0_345_1_1_01_X401020304_EN1_'
  WHERE e_login = 'demo0001' AND COALESCE(INV_Param_To_Write, '') = '';
UPDATE vt_parameters SET
  INV_Param_To_Write = '2_1_100_060_5640_5400_4400_48,0_54,0_1_050_20_1_22_06_60_1_06_07_02_3_0_2_1_3_1_1_0A_1_1_03_T08ED_1606_3C_8_FF38_0A0E_19_2_01F4_0607_02_A_0000_1113_0A_1_8000_1_',
  BMS_Param_To_Write = '3650_3400_2800_3000_5760_5600_30_16_28000_1_0_345_1_1_01_'
  WHERE e_login = 'demo0002' AND COALESCE(INV_Param_To_Write, '') = '';
UPDATE vt_parameters SET
  INV_Param_To_Write = '0_0_000_000_0000_0000_0000_00.0_00.0_1_050_20_1_22_06_60_1_06_07_02_0_0_2_1_3_1_1_0A_1_1_19_T08ED_1606_3C_8_FF38_0A0E_19_2_01F4_0607_02_A_0000_1113_0A_1_8000_1__FL200000234021C01CC01B801F403E804B0000000000234021C01CC01B801F403E804B00000000A0001_',
  BMS_Param_To_Write = '3650_3400_2800_3000_5760_5600_30_16_28000_1_0_345_1_1_01_'
  WHERE e_login = 'demo0003' AND COALESCE(INV_Param_To_Write, '') = '';
-- Energy-management (NRG) settings as the demo controllers hold them: relays 1..3 and the
-- 0..10 V output switched by thresholds, the sun sensor (demo0001), the meter (demo0002) or the
-- inverter and BMS (demo0003) as data source.
UPDATE vt_parameters SET vt_NRG = '8001_0002_0010_0000_0000_0000_0000_0000_0000_0000_0000_0100_0010_FFFF_FFFF_FFFF_01F4_05DC_0203_0320_003C_00F1_002D_0028_0064_09C4_012C_00FA_3_03E8_0000_0050_0014_020E_0100_0028_01E0_00FD_04B0_0BB8_0002_',
  Energy_Price_Source = 1
  WHERE e_login = 'demo0001' AND COALESCE(vt_NRG, '') = '';
UPDATE vt_parameters SET vt_NRG = '0008_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000_FFFF_FFFF_FFFF_0BB8_05DC_0203_0320_003C_00F1_002D_0028_0064_09C4_012C_00FA_4_03E8_0000_0050_0014_020E_0000_0028_01E0_00FD_04B0_0BB8_0002_',
  Energy_Price_Source = 2
  WHERE e_login = 'demo0002' AND COALESCE(vt_NRG, '') = '';
UPDATE vt_parameters SET vt_NRG = '0000_0004_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0070_FFFF_FFFF_FFFF_0BB8_05DC_0203_0320_003C_00F1_002D_0028_0064_09C4_012C_00FA_1_03E8_0000_0050_0014_020E_0000_0028_01E0_00FD_04B0_0BB8_0002_',
  Energy_Price_Source = 3
  WHERE e_login = 'demo0003' AND COALESCE(vt_NRG, '') = '';

-- The update server's version table: a newer application, two firmware files of family 7 and a
-- Wi-Fi module version; scripts/run.sh serves the files from a local FTP server.
INSERT INTO vt_version (ID, last_ver, ver_name, file_name, new_functions, ESP_ver, ESP_FileName,
                        ESP_details, Firm_ver7, Firm_File7) VALUES
  (1, 758, '7.58', 'installer/Vantorel-7.58-setup.exe',
   'Szybszy odczyt danych, nowe wykresy cen.', '1.4.2', 'esp/wifi-1.4.2.bin',
   'Stabilniejsze połączenie Wi-Fi', '7121', 'firmware/VT_7121.hex'),
  (2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, '7120', 'firmware/VT_7120.hex'),
  (3, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)
ON DUPLICATE KEY UPDATE last_ver = VALUES(last_ver);
