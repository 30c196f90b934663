// ctest-labels: unit
#include "settings/BrandOptionBlocks.h"

#include "BrandTestBlocks.h"

#include <QTest>

using namespace vantorel;
using vantorel::test::Block;

namespace {

// version, mode, charge, float, on-grid cut-off, off-grid cut-off, off-grid restart, charging x10,
// discharging x10, battery type, battery control, address, port
const QVector<int> BaseWords{1, 1, 560, 540, 460, 440, 500, 505, 300, 0, 1, 1, 1};

// The marker here is _FL1 with no trailing underscore, and the header carries FELI.
QString FelicityText(const QVector<int> &words)
{
    return "010_.45.6_FELI_1_" + Block("_FL1", words) + "T_0000";
}

// ifbatCurrentText is not carried by the block. The read takes it from the context and hands it to
// the view's IFBAT current list.
TBrandReadContext Context()
{
    TBrandReadContext ctx;
    ctx.protocolIndex = 24;
    ctx.optionsLogin = "user";
    ctx.invAddrText = "1";
    ctx.portIndex = 1;
    ctx.ifbatCurrentText = "12";
    return ctx;
}

// Voltages typed without decimals ("56") stand for the read tenths (560), and "50,5" matches
// charging word 505. As buildAsRead's words show, lowReturnText carries the on-grid cut-off,
// cutOffText the off-grid cut-off, fullReturnText the off-grid restart and utilityCurrentText the
// discharging current. Firmware 7 is the lowest major version FelicityFirmwareSupported accepts.
TBrandTabValues AsRead()
{
    TBrandTabValues v;
    v.protocolIndex = 24;
    v.optionsLogin = "user";
    v.invAddrText = "1";
    v.portIndex = 1;
    v.inverterChecked = true;
    v.firmwareMajor = 7;
    v.modeIndex = 1;
    v.priorityIndex = 1;
    v.chargeVoltageText = "56";
    v.floatVoltageText = "54";
    v.lowReturnText = "46";
    v.cutOffText = "44";
    v.fullReturnText = "50";
    v.chargingCurrentText = "50,5";
    v.utilityCurrentText = "30";
    v.ifbatText = "20";
    v.ifbatCurrentText = "12";
    return v;
}

// Word 9 is the battery type. Build uses it to decide whether the voltages may differ from the
// read.
TBrandState ReadState(int batteryType = 0)
{
    QVector<int> w = BaseWords;
    w[9] = batteryType;
    TBrandState s;
    ReadFelicityOptions(FelicityText(w), Context(), s);
    return s;
}

}  // namespace

class TestBrandFelicity : public QObject {
    Q_OBJECT
private slots:
    // Each row replaces one word and states whether the block passes. Version 2, mode 3, charge
    // 39,9 V, restart 60,1 V, charging 0,9 A, discharging 200,1 A, battery type 5, control 3,
    // address 0 and port 2 fail. Restart 60,0 V and discharging 0 A pass at their edges.
    void validity_data()
    {
        QTest::addColumn<int>("word");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("valid");
        QTest::newRow("as made") << 0 << 1 << true;
        QTest::newRow("version 2") << 0 << 2 << false;
        QTest::newRow("mode 3") << 1 << 3 << false;
        QTest::newRow("charge 39.9 V") << 2 << 399 << false;
        QTest::newRow("restart 60.0 V") << 6 << 600 << true;
        QTest::newRow("restart 60.1 V") << 6 << 601 << false;
        QTest::newRow("charging 0.9 A") << 7 << 9 << false;
        QTest::newRow("discharging 0 A") << 8 << 0 << true;
        QTest::newRow("discharging 200.1 A") << 8 << 2001 << false;
        QTest::newRow("battery type 5") << 9 << 5 << false;
        QTest::newRow("control 3") << 10 << 3 << false;
        QTest::newRow("address 0") << 11 << 0 << false;
        QTest::newRow("port 2") << 12 << 2 << false;
    }
    // Checks that FelicityDataValid and the read's ready flag agree on every row.
    void validity()
    {
        QFETCH(int, word);
        QFETCH(int, value);
        QFETCH(bool, valid);
        QVector<int> w = BaseWords;
        w[word] = value;
        QCOMPARE(FelicityDataValid(FelicityText(w)), valid);
        TBrandState s;
        ReadFelicityOptions(FelicityText(w), Context(), s);
        QCOMPARE(s.FFelicityReady, valid);
    }

    // A rejected block returns an empty view and leaves the earlier state exactly as it was, ready
    // flag included. The comparison relies on TBrandState equality.
    void invalidBlockKeepsTheState()
    {
        TBrandState s = ReadState();
        const TBrandState before = s;
        QVector<int> w = BaseWords;
        w[0] = 2;
        QVERIFY(ReadFelicityOptions(FelicityText(w), Context(), s).IsEmpty());
        QCOMPARE(s, before);
    }

    void readFillsTheTab()
    {
        TBrandState s;
        const TBrandView view = ReadFelicityOptions(FelicityText(BaseWords), Context(), s);
        QVERIFY(s.FFelicityReady);
        QCOMPARE(view.mode->Texts(), QStringList({"General", "Backup", "Economic"}));
        QCOMPARE(view.mode->index, 1);
        QCOMPARE(view.priority->Texts(), QStringList({"AUTO", "BUY", "SELL"}));
        QCOMPARE(view.priority->index, 1);
        // Voltages with one decimal, as every voltage of the page.
        QCOMPARE(*view.chargeVoltage, QString("56,0"));
        QCOMPARE(*view.floatVoltage, QString("54,0"));
        QCOMPARE(*view.cutOff, QString("44,0"));
        // Cut-off and restart lists span 40,0 to 60,0 V in 0,1 V steps: 600 - 400 + 1 = 201 items,
        // and items[5] is 40,0 + 0,5.
        QCOMPARE(view.lowReturn->items.size(), 201);
        QCOMPARE(view.lowReturn->items[5].text, QString("40,5"));
        QCOMPARE(view.lowReturn->items.last().text, QString("60,0"));
        QCOMPARE(view.lowReturn->SelectedText(), QString("46,0"));
        QCOMPARE(view.fullReturn->SelectedText(), QString("50,0"));
        // 50.5 A is no item of "1".."200": added and selected.
        QCOMPARE(view.chargingCurrent->items.size(), 201);
        QCOMPARE(view.chargingCurrent->SelectedText(), QString("50,5"));
        // The "1".."200" charging list has 200 items, so the added 50,5 lands at index 200 and
        // makes 201 items.
        QCOMPARE(view.chargingCurrent->index, 200);
        QCOMPARE(view.utilityCurrent->items.size(), 200);
        QCOMPARE(view.utilityCurrent->SelectedText(), QString("30"));
        // The IFBAT current list has 99 items; the build rows accept 99 and refuse 100.
        QCOMPARE(view.ifbatCurrent->items.size(), 99);
        QCOMPARE(view.ifbatCurrent->SelectedText(), QString("12"));
    }

    // Each row's value goes in through the context and must come back as the selected text,
    // whether it is too large, zero, fractional or empty.
    void readKeepsIfbatCurrent_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        // The value read stays, also where the list lacks it: the save names the range.
        QTest::newRow("above the list") << "150" << "150";
        QTest::newRow("zero") << "0" << "0";
        QTest::newRow("not a number") << "5,5" << "5,5";
        QTest::newRow("none") << "" << "";
    }
    void readKeepsIfbatCurrent()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        TBrandReadContext ctx = Context();
        ctx.ifbatCurrentText = before;
        TBrandState s;
        QCOMPARE(ReadFelicityOptions(FelicityText(BaseWords), ctx, s).ifbatCurrent->SelectedText(), after);
    }

    // Worked words: 0x0230 = 560 (56,0 V), 0x01F9 = 505 (50,5 A), 0x012C = 300 (30 A), and the
    // control word 1 comes from priorityIndex. The second group of nine repeats words 1..9 as
    // read, ending with battery type 0.
    void buildAsRead()
    {
        // mode, charge, float, on-grid cut-off, off-grid cut-off, restart, charging, discharging,
        // control, read words 1..9, address, port
        QCOMPARE(BuildFelicityOptions(ReadState(), AsRead()),
                 QString("_FL2"
                         "0001" "0230" "021C" "01CC" "01B8" "01F4" "01F9" "012C" "0001"
                         "0001" "0230" "021C" "01CC" "01B8" "01F4" "01F9" "012C" "0000"
                         "0001" "0001"
                         "_"));
    }

    // Columns give the battery type for the read, the field to change, its text, and whether the
    // build yields a block.
    void build_data()
    {
        QTest::addColumn<int>("batteryType");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("ok");
        QTest::newRow("firmware 6.x") << 0 << "firmware" << "6" << false;
        QTest::newRow("firmware 8") << 0 << "firmware" << "8" << true;
        // With battery type 0 the charge voltage may change. With type 2 only the read voltages
        // are accepted, so changing the charge or restart voltage refuses the block.
        QTest::newRow("type 0: charge changed") << 0 << "charge" << "57,5" << true;
        QTest::newRow("type 2: charge changed") << 2 << "charge" << "57,5" << false;
        // An empty field matches no branch in build, so the values go out exactly as read.
        QTest::newRow("type 2: as read") << 2 << "" << "" << true;
        QTest::newRow("type 2: restart changed") << 2 << "full" << "50,1" << false;
        QTest::newRow("charge 39.9 V") << 0 << "charge" << "39,9" << false;
        QTest::newRow("cut-off 60.1 V") << 0 << "cutoff" << "60,1" << false;
        QTest::newRow("charging 1 A") << 0 << "charging" << "1" << true;
        QTest::newRow("charging 0.9 A") << 0 << "charging" << "0,9" << false;
        QTest::newRow("charging 200.1 A") << 0 << "charging" << "200,1" << false;
        QTest::newRow("discharging 0 A") << 0 << "utility" << "0" << true;
        QTest::newRow("discharging text") << 0 << "utility" << "abc" << false;
        // The IFBAT rows also switch ifbatChecked on, so the IFBAT current and level take part in
        // the check.
        QTest::newRow("IFBAT current 99") << 0 << "ifbatCurrent" << "99" << true;
        QTest::newRow("IFBAT current 100") << 0 << "ifbatCurrent" << "100" << false;
        QTest::newRow("IFBAT level 101") << 0 << "ifbat" << "101" << false;
        QTest::newRow("mode 3") << 0 << "mode" << "3" << false;
        QTest::newRow("control -1") << 0 << "priority" << "-1" << false;
        QTest::newRow("address changed") << 0 << "addr" << "2" << false;
        QTest::newRow("other login") << 0 << "login" << "someone" << false;
    }
    // Changes one field, builds against a state read with the row's battery type, and compares
    // only whether a block is produced.
    void build()
    {
        QFETCH(int, batteryType);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(bool, ok);
        TBrandTabValues v = AsRead();
        if (field == "firmware") v.firmwareMajor = value.toInt();
        else if (field == "charge") v.chargeVoltageText = value;
        else if (field == "full") v.fullReturnText = value;
        else if (field == "cutoff") v.cutOffText = value;
        else if (field == "charging") v.chargingCurrentText = value;
        else if (field == "utility") v.utilityCurrentText = value;
        else if (field == "ifbatCurrent") { v.ifbatChecked = true; v.ifbatCurrentText = value; }
        else if (field == "ifbat") { v.ifbatChecked = true; v.ifbatText = value; }
        else if (field == "mode") v.modeIndex = value.toInt();
        else if (field == "priority") v.priorityIndex = value.toInt();
        else if (field == "addr") v.invAddrText = value;
        else if (field == "login") v.optionsLogin = value;
        QCOMPARE(!BuildFelicityOptions(ReadState(batteryType), v).isEmpty(), ok);
    }

    // Firmware 6 is refused even with an empty state, and no block is written. The save shows the
    // message that requires firmware 7 or later, a current address and port read, and valid
    // settings.
    void oldFirmwareIsRefusedWithoutABlock()
    {
        QVERIFY(!FelicityFirmwareSupported(6));
        QVERIFY(FelicityFirmwareSupported(7));
        TBrandTabValues v = AsRead();
        v.firmwareMajor = 6;
        QCOMPARE(BuildFelicityOptions(TBrandState{}, v), QString());
        QCOMPARE(FelicitySaveMessage().pl,
                 QString("Felicity: wymagane firmware 7x+, aktualny odczyt adresu/portu i poprawne nastawy."));
    }
};

QTEST_APPLESS_MAIN(TestBrandFelicity)
#include "tst_BrandFelicity.moc"
