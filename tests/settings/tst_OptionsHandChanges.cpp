// ctest-labels: gui
// The user's own choice of the inverter protocol or the battery voltage after a read: a save then
// either refuses, naming a field, or sends a text whose every field has its slot's width and what
// the slot holds; nothing made up goes in place of a value the new choice cannot use, and the way
// back to the choice read shows the values read again.
#include "settings/InverterProtocols.h"
#include "support/DemoDatabase.h"

#include "OptionsTabFixture.h"
#include "SettingsTestTexts.h"

#include <QLabel>

using namespace vantorel;
using namespace vantorel::test;

namespace {

// What a field of the write text may be: its width, its characters and, for hours and SOC items,
// its largest value. Taken from the read text's slots: a voltage's four characters, two hex
// digits for a tariff current or the bus address, an hour 00..23.
struct TSlot {
    int min;
    int max;
    const char *chars;
    int largest = -1;  // -1: any the characters make
};

constexpr const char *Dec = "0123456789";
constexpr const char *Hex = "0123456789ABCDEF";
constexpr const char *Bit = "01";

const TSlot kSlots[49] = {
    {1, 1, Hex},        {1, 1, Hex},        {3, 3, Dec},      {3, 3, Dec},       {4, 4, Hex},   // 1..5
    {4, 4, Hex},        {4, 4, Hex},        {4, 4, "0123456789,."}, {4, 4, "0123456789,."},  // 6..9
    {1, 1, Bit},        {3, 3, Dec},        {2, 3, "0123456789,"},                            // 10..12
    {1, 1, Bit},        {2, 2, Dec, 23},    {2, 2, Dec, 23},  {2, 3, "0123456789,"},         // 13..16
    {1, 1, Bit},        {2, 2, Dec, 23},    {2, 2, Dec, 23},  {2, 3, "0123456789,"},         // 17..20
    {1, 1, Hex},        {1, 1, "0"},        {1, 1, "012"},    {1, 1, Bit},       {1, 1, "13"},  // 21..25
    {1, 1, Bit},        {1, 1, Bit},        {2, 2, Hex, 254}, {1, 1, Bit},       {1, 1, Bit},   // 26..30
    {2, 2, Hex, 26},    {5, 5, "T0123456789ABCDEF"},                                          // 31, 32
    {4, 4, Hex},        {2, 2, Hex},        {1, 1, Hex, 10},  {4, 4, Hex},                    // 33..36
    {4, 4, Hex},        {2, 2, Hex},        {1, 1, Hex, 10},  {4, 4, Hex},                    // 37..40
    {4, 4, Hex},        {2, 2, Hex},        {1, 1, Hex, 10},  {4, 4, Hex},                    // 41..44
    {4, 4, Hex},        {2, 2, Hex},        {1, 1, Hex, 10},  {4, 4, Hex},                    // 45..48
    {1, 1, Bit},                                                                               // 49
};

// Why a field of `text` does not fit its slot; empty when every one fits.
QString Misfit(const QString &text)
{
    const QStringList fields = text.split(QLatin1Char('_'));
    if (fields.size() < 50) return QStringLiteral("fewer than 49 fields");
    for (int n = 0; n < 49; ++n) {
        const QString &f = fields[n];
        const TSlot &slot = kSlots[n];
        const QString why = QStringLiteral("field %1 \"%2\"").arg(n + 1).arg(f);
        if (f.size() < slot.min || f.size() > slot.max) return why + QStringLiteral(": width");
        for (QChar c : f) {
            if (!QString::fromLatin1(slot.chars).contains(c)) return why + QStringLiteral(": character");
        }
        const bool hex = QString::fromLatin1(slot.chars).contains(QLatin1Char('F'));
        if (slot.largest >= 0 && f.toInt(nullptr, hex ? 16 : 10) > slot.largest) return why + QStringLiteral(": value");
    }
    // The window words carry two hours.
    for (int n : {33, 37, 41, 45}) {
        const int word = fields[n - 1].toInt(nullptr, 16);
        if ((word >> 8) > 23 || (word & 0xFF) > 23) return QStringLiteral("field %1: hours").arg(n);
    }
    // What follows is a brand's block or its empty marker, or nothing.
    const QString brand = fields.mid(49).join(QLatin1Char('_'));
    static const QRegularExpression block(
        QStringLiteral("^(|_(JS|FL|FX|SN|SX|HY)0_|_(JS4|FL2|FX2|SN2|SX2|HY2|DHW1_)([0-9A-F]{4})+_)$"));
    if (!block.match(brand).hasMatch()) return QStringLiteral("brand part \"%1\"").arg(brand);
    return {};
}

// A refusal names a field, or the brand settings it lacks.
bool NamesAField(const TBiText &refusal)
{
    static const QRegularExpression named(QStringLiteral(
        "^(Choose a value: .+|.+ Must be Between .+|.+ Value ERROR|.+ must .+|.+ settings were not read .+|Select Volt/Must mode "
        "and charge priority first\\.|.+: the inverter has no time-of-use windows|.+ read only|Inverter Address "
        "and Port: .+)"));
    return !refusal.pl.isEmpty() && named.match(refusal.en).hasMatch();
}

}  // namespace

class TestOptionsHandChanges : public QObject, private TOptionsTabFixture {
    Q_OBJECT

    // What the inverter save sends, or its refusal.
    std::pair<QString, TBiText> Save()
    {
        const TPreparedText text = SaveInverter();
        return {text.text, text.refusal};
    }

private slots:
    void init()
    {
        ShowDemoAccount();
        OpenTab();
    }

    void cleanup() { CloseTab(); }

    // Every protocol and battery voltage chosen by hand after each demo controller's read.
    void eachChoiceRefusesNamingAFieldOrFitsItsSlots_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<int>("protocol");
        QTest::addColumn<int>("voltage");
        const QHash<QString, TDemoTexts> demo = DemoTexts();
        for (const char *login : {"demo0001", "demo0002", "demo0003"}) {
            for (int protocol = 0; protocol < InverterProtocolCount; ++protocol) {
                for (int voltage = 0; voltage < 4; ++voltage) {
                    QTest::addRow("%s, %s, voltage %d", login, qPrintable(InverterProtocolCaption(protocol)), voltage)
                        << demo.value(QLatin1String(login)).inverterRead << protocol << voltage;
                }
            }
        }
    }
    void eachChoiceRefusesNamingAFieldOrFitsItsSlots()
    {
        QFETCH(QString, read);
        QFETCH(int, protocol);
        QFETCH(int, voltage);
        tab_->ApplyInverterParameters(1, read);
        QCOMPARE(tab_->FInvOptionsLogin, QStringLiteral("demo0001"));
        Pick("ComboINVProtocol", protocol);
        Pick("Combo_INV_Voltage", voltage);
        const auto [text, refusal] = Save();
        if (text.isEmpty()) QVERIFY2(NamesAField(refusal), qPrintable(refusal.en));
        else QVERIFY2(Misfit(text).isEmpty(), qPrintable(Misfit(text) + QLatin1Char(' ') + text));
    }

    // The Deye HV controller (576,0 / 570,0 / 450,0 V) switched to GROWATT 5x with mode UTI and
    // priority SNU: none of the three voltages fits GROWATT's four digits, and the save names each.
    void deyeHvVoltagesUnderGrowattAreRefused()
    {
        tab_->ApplyInverterParameters(1, DemoTexts().value("demo0001").inverterRead);
        QCOMPARE(tab_->EditChargeVoltage->text(), QStringLiteral("576,0"));
        Pick("ComboINVProtocol", IP::GROW);
        Pick("ComboMode", 2);
        Pick("ComboPriority", 1);
        QCOMPARE(Shown("ComboMode"), QStringLiteral("UTI"));
        const auto [text, refusal] = Save();
        QCOMPARE(text, QString());
        QCOMPARE(refusal.en, QStringLiteral("Charge Voltage Must be Between 12.0V - 99.99V\r\n"
                                            "Float Voltage Must be Between 12.0V - 99.99V\r\n"
                                            "Cut-OFF Voltage Must be Between 8.0V - 99.99V"));
        QCOMPARE(refusal.pl, QStringLiteral("Napiecie Ładowania Musi być z zakresu 12.0V - 99.99V\r\n"
                                            "Napięcie Utrzymania Musi byc z zakresu 12.0V - 99.99V\r\n"
                                            "Napiecie Odciecia Baterii musi byc z zakresu 8.0V - 99.99V"));
    }

    // FoxEss H3 chosen by hand: its settings come with its block, which the controller has not
    // reported; the page says so, and the save sends every other setting as read, the charge
    // windows 22..06 and 06..07 still on.
    void foxEssChosenByHandKeepsTheOtherSettings()
    {
        tab_->ApplyInverterParameters(1, DemoTexts().value("demo0002").inverterRead);
        Pick("ComboINVProtocol", IP::FOXH);
        const auto [text, refusal] = Save();
        QCOMPARE(text, QStringLiteral("0_0_000_000_0000_0000_0000_00.0_00.0_0_000_00_1_22_06_60_1_06_07_02_0_0_2_1_3_1_1_0A_"
                                      "1_1_13_T08ED_1606_3C_8_FF38_0A0E_19_2_01F4_0607_02_A_0000_1113_0A_1_8000_1__FX0_"));
        auto *pending = tab_->findChild<QLabel *>(QStringLiteral("LabelBrandPending"));
        QVERIFY(pending);
        QVERIFY(pending->isVisibleTo(tab_.get()));
        QVERIFY2(pending->text().contains(QStringLiteral("FoxEss H3")), qPrintable(pending->text()));
        Pick("ComboINVProtocol", IP::GROW);
        QVERIFY(!pending->isVisibleTo(tab_.get()));
    }

    // HV to 48 V on the Deye HV controller: the return lists show no voltage of their own choosing,
    // the save names the battery voltage; back to HV, the values read are shown and saved again.
    void deyeHvToFortyEightVoltsAndBack()
    {
        const TDemoTexts demo = DemoTexts().value("demo0001");
        tab_->ApplyInverterParameters(1, demo.inverterRead);
        QCOMPARE(Shown("ComboLowReturn"), QStringLiteral("480,0"));
        QCOMPARE(Shown("ComboFullReturn"), QStringLiteral("520,0"));
        Pick("Combo_INV_Voltage", 2);
        QCOMPARE(Shown("ComboLowReturn"), QString());
        QCOMPARE(Shown("ComboFullReturn"), QString());
        const auto [text, refusal] = Save();
        QCOMPARE(text, QString());
        QVERIFY2(refusal.en.startsWith(QStringLiteral("Nominal Inverter Voltage must be HV")), qPrintable(refusal.en));
        QVERIFY(refusal.pl.startsWith(QStringLiteral("Napiecie nominalne falownika musi byc HV")));
        Pick("Combo_INV_Voltage", 3);
        QCOMPARE(Shown("ComboLowReturn"), QStringLiteral("480,0"));
        QCOMPARE(Shown("ComboFullReturn"), QStringLiteral("520,0"));
        QCOMPARE(Save().first, demo.inverterWritten);
    }

    // Another protocol chosen and the read one again before saving: the values read are back,
    // the mode and priority that the other protocol's lists emptied among them.
    void backToTheReadProtocolShowsTheReadValues_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<int>("other");
        QTest::newRow("GROWATT 5x, MODBUS between") << "demo0002" << int(IP::MODB);
        QTest::newRow("GROWATT 5x, Hoymiles between") << "demo0002" << int(IP::HOYM);
        QTest::newRow("Deye HV, FoxEss H3 between") << "demo0001" << int(IP::FOXH);
        QTest::newRow("Felicity, SOLAX X1 between") << "demo0003" << int(IP::SLX1);
    }
    void backToTheReadProtocolShowsTheReadValues()
    {
        QFETCH(QString, login);
        QFETCH(int, other);
        const TDemoTexts demo = DemoTexts().value(login);
        tab_->ApplyInverterParameters(1, demo.inverterRead);
        const int read = tab_->ComboINVProtocol->currentIndex();
        const TInverterSettings shown = tab_->CollectInverterSettings();
        Pick("ComboINVProtocol", other);
        QVERIFY(tab_->CollectInverterSettings() != shown);
        Pick("ComboINVProtocol", read);
        QCOMPARE(tab_->CollectInverterSettings(), shown);
        QCOMPARE(Save().first, demo.inverterWritten);
    }

    // A brand block that cannot be built names the field that keeps it from being built, in both
    // languages, before the brand's own message.
    void brandRefusalsNameTheirField_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("control");  // an edit given `value`, a list its item `value`
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("field");    // the refusal's first line, in English
        QTest::addColumn<QString>("brand");    // the brand's message that follows it
        const QString deye = QStringLiteral("Deye HV: odczytaj parametry z nowego firmware. Prad 1..50 A; napiecia "
                                            "160..700 V; Cutoff <= Battery Low < Bulk.");
        QTest::newRow("Deye HV, charge voltage")
            << ReadText(IP::DEYE, kDeyeHvRead) << "EditChargeVoltage" << "150,0"
            << "Charge Voltage Must be Between 160,0 - 700,0 V" << deye;
        QTest::newRow("Deye HV, cut-off above the low return")
            << ReadText(IP::DEYE, kDeyeHvRead) << "EditCutOFF" << "490,0"
            << "Battery Low return Charging must be at least the Battery Cut Off Voltage (490,0 V)" << deye;
        QTest::newRow("Deye HV, 48 V") << ReadText(IP::DEYE, kDeyeHvRead) << "Combo_INV_Voltage" << "2"
                                       << "Nominal Inverter Voltage must be HV: the controller reports a Deye HV block"
                                       << deye;
        QTest::newRow("Felicity, off-grid cut-off")
            << ReadText(IP::FELI, kFelicityRead) << "EditCutOFF" << "39,9" << "Off-grid cut-off Must be Between 40,0 - 60,0 V"
            << "Felicity: wymagane firmware 7x+, aktualny odczyt adresu/portu i poprawne nastawy.";
        QTest::newRow("Felicity, charge voltage")
            << ReadText(IP::FELI, kFelicityRead) << "EditChargeVoltage" << "60,1" << "Charge Voltage Must be Between 40,0 - 60,0 V"
            << "Felicity: wymagane firmware 7x+, aktualny odczyt adresu/portu i poprawne nastawy.";
        QTest::newRow("JSD Solar, IFBAT value")
            << ReadText(IP::JSDS, kJsdRead) << "EditIFBAT" << "101" << "IFBAT Value Must be Between 0 - 100"
            << "JSD/SMS: wymagany aktualny odczyt dla tego adresu i portu. Dla baterii USER: odciecie 40-48 V, "
               "ladowanie 50-58 V, utrzymanie 48-60 V, powrot na siec 40-50 V, powrot na baterie 46-58 V; krok 0,1 V.";
        QTest::newRow("FoxEss H3, address")
            << ReadText(IP::FOXH, kFoxRead) << "Edit_Inv_Addr" << "12"
            << "Inverter Address and Port: the block was read for address 11 and port RS-485; read the settings again "
               "after changing them"
            << "FoxESS: odczytaj ustawienia po zmianie adresu/portu. Moc 1..10000 W, SOC 10..100%, czas 1..60 min.";
        QTest::newRow("SOLAX X3, no mode") << ReadText(IP::SOLX, kSolaxX3Read) << "ComboMode" << "-1"
                                           << "Choose a value: SOLAX X3 mode"
                                           << "SOLAX: odswiez nastawy. X1: 0..20 A; X3: 0..350 A.";
        QTest::newRow("Hoymiles, no buy SOC") << ReadText(IP::HOYM, kHoymRead) << "ComboPriority" << "-1"
                                              << "Buy target SOC [%] Must be Between 10 - 100 %"
                                              << "Hoymiles: odczytaj aktualne nastawy i sprawdz zakresy SOC oraz mocy.";
        QTest::newRow("Deye 3F with HV chosen, no block read")
            << ReadText(IP::DEYE, {}) << "Combo_INV_Voltage" << "3"
            << "The Deye HV settings were not read for this account: read the inverter settings" << deye;
    }
    void brandRefusalsNameTheirField()
    {
        QFETCH(QString, read);
        QFETCH(QString, control);
        QFETCH(QString, value);
        QFETCH(QString, field);
        QFETCH(QString, brand);
        tab_->ApplyInverterParameters(1, read);
        QCOMPARE(tab_->FInvOptionsLogin, QStringLiteral("demo0001"));
        QCOMPARE(Save().second, TBiText{});  // as read it goes out
        if (auto *edit = tab_->findChild<QLineEdit *>(control)) edit->setText(value);
        else Pick(control, value.toInt());
        const auto [text, refusal] = Save();
        QCOMPARE(text, QString());
        QCOMPARE(refusal.en, field + QLatin1Char('\n') + brand);
        QVERIFY(refusal.pl.endsWith(QLatin1Char('\n') + brand));
        QVERIFY(!refusal.pl.startsWith(field));  // the field named in Polish too
    }

    // A later text read only in part (its low return no number) leaves the voltages empty; the
    // way back to its protocol brings no values of the earlier read.
    void aReadInPartLeavesNoValuesToComeBackTo()
    {
        QString text = DemoTexts().value("demo0002").inverterRead;
        tab_->ApplyInverterParameters(1, text);
        QCOMPARE(tab_->EditChargeVoltage->text(), QStringLiteral("56,4"));
        text.replace(58, 4, QStringLiteral("4x.0"));  // the low return at V+45
        tab_->ApplyInverterParameters(1, text);
        QCOMPARE(tab_->EditChargeVoltage->text(), QString());
        Pick("ComboINVProtocol", IP::MODB);
        Pick("ComboINVProtocol", IP::GROW);
        QCOMPARE(tab_->EditChargeVoltage->text(), QString());
        QCOMPARE(Shown("ComboMode"), QString());
    }

    // The Deye HV block's own current list with the brand's 25 A added as read, not the common
    // fields' 100 A before it.
    void deyeHvCurrentListHoldsNoValueOfTheCommonFields()
    {
        tab_->ApplyInverterParameters(1, DemoTexts().value("demo0001").inverterRead);
        QStringList items;
        for (int i = 1; i <= 10; ++i) items << QString::number(i);
        for (int i = 12; i <= 50; i += 2) items << QString::number(i);
        items << QStringLiteral("25");
        auto *box = C<QComboBox>("ComboMaxChargingCurrent");
        QStringList shown;
        for (int i = 0; i < box->count(); ++i) shown << box->itemText(i);
        QCOMPARE(shown.join(","), items.join(","));
        QCOMPARE(box->currentText(), QStringLiteral("25"));
    }

    // Every voltage the page shows has the application's decimal comma and one decimal, whichever
    // battery voltage or brand filled it.
    void voltagesShowOneDecimalComma_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<int>("voltage");
        for (int voltage = 0; voltage < 3; ++voltage) QTest::addRow("GROWATT, voltage %d", voltage) << "demo0002" << voltage;
        QTest::newRow("Deye HV") << "demo0001" << 3;
        QTest::newRow("Felicity") << "demo0003" << 2;
    }
    void voltagesShowOneDecimalComma()
    {
        QFETCH(QString, login);
        QFETCH(int, voltage);
        C<QComboBox>("Combo_INV_Voltage")->setCurrentIndex(voltage);
        tab_->inv_volt_Change();
        tab_->ApplyInverterParameters(1, DemoTexts().value(login).inverterRead);
        static const QRegularExpression oneDecimal(QStringLiteral("^\\d+,\\d$"));
        for (const char *edit : {"EditChargeVoltage", "EditFloatVoltage", "EditCutOFF"})
            QVERIFY2(oneDecimal.match(C<QLineEdit>(edit)->text()).hasMatch(), qPrintable(C<QLineEdit>(edit)->text()));
        for (const char *list : {"ComboLowReturn", "ComboFullReturn"}) {
            auto *box = C<QComboBox>(list);
            for (int i = 0; i < box->count(); ++i)
                QVERIFY2(oneDecimal.match(box->itemText(i)).hasMatch(), qPrintable(box->itemText(i)));
        }
    }
};

QTEST_MAIN(TestOptionsHandChanges)
#include "tst_OptionsHandChanges.moc"
