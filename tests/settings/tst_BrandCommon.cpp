// ctest-labels: unit
#include "settings/BrandBlockParts.h"
#include "settings/BrandOptionBlocks.h"
#include "settings/ChoiceList.h"

#include <QTest>

using namespace vantorel;

namespace {

// A list with codes 2 and 3 in its two items and nothing selected (-1), the shape the
// code-selection rows start from.
TChoiceList SrneLikePriority()
{
    return TChoiceList{{{"SNU - PV + Utility", 2}, {"OSO - PV only", 3}}, -1};
}

}  // namespace

class TestBrandCommon : public QObject {
    Q_OBJECT
private slots:
    // Rows for text to tenths: a comma or point separator, blanks around the number and a trailing
    // zero after one decimal ("50,50" → 505) are accepted, and 0..1000 inclusive is the range.
    // Anything else returns -1, so -1 serves as the failure value and a negative reading cannot be
    // returned.
    void tenthsFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("tenths");
        QTest::newRow("comma") << "54,5" << 545;
        QTest::newRow("point") << "54.5" << 545;
        QTest::newRow("blanks") << "  54,5 " << 545;
        QTest::newRow("whole") << "56" << 560;
        QTest::newRow("trailing zero") << "50,50" << 505;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("upper bound") << "1000" << 10000;
        QTest::newRow("above 1000") << "1000.1" << -1;
        QTest::newRow("two decimals") << "54.55" << -1;
        QTest::newRow("negative") << "-0,1" << -1;
        QTest::newRow("letters") << "5a" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("dash") << "--" << -1;
        QTest::newRow("exponent") << "1e2" << -1;
        QTest::newRow("two separators") << "1,2.3" << -1;
    }
    void tenthsFromText()
    {
        QFETCH(QString, text);
        QFETCH(int, tenths);
        QCOMPARE(TenthsFromText(text), tenths);
    }

    // Tenths shown in the "0.0" pattern and in shortest form.
    void tenthsTexts_data()
    {
        QTest::addColumn<int>("tenths");
        QTest::addColumn<QString>("oneDecimal");
        QTest::addColumn<QString>("shortest");
        QTest::newRow("54,5") << 545 << "54,5" << "54,5";
        QTest::newRow("whole") << 540 << "54,0" << "54";
        QTest::newRow("zero") << 0 << "0,0" << "0";
        QTest::newRow("below one") << 7 << "0,7" << "0,7";
        QTest::newRow("negative below one") << -5 << "-0,5" << "-0,5";
        QTest::newRow("negative") << -15 << "-1,5" << "-1,5";
        QTest::newRow("negative whole") << -20 << "-2,0" << "-2";
        QTest::newRow("Deye HV top") << 7000 << "700,0" << "700";
    }
    void tenthsTexts()
    {
        QFETCH(int, tenths);
        QFETCH(QString, oneDecimal);
        QFETCH(QString, shortest);
        QCOMPARE(brand::TenthsText(tenths), oneDecimal);
        QCOMPARE(brand::ShortTenthsText(tenths), shortest);
    }

    // A listed code selects its item; an unlisted code such as 1 or 9 is appended as "Code N" and
    // selected at index 2; 10 and negative codes leave the list unchanged and unselected.
    void selectItemByCode_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QStringList>("texts");
        const QStringList two{"SNU - PV + Utility", "OSO - PV only"};
        QTest::newRow("listed code") << 3 << 1 << two;
        QTest::newRow("unlisted code 1 is added") << 1 << 2 << (two + QStringList{"Code 1"});
        QTest::newRow("unlisted code 9 is added") << 9 << 2 << (two + QStringList{"Code 9"});
        QTest::newRow("code 10 selects nothing") << 10 << -1 << two;
        QTest::newRow("negative code selects nothing") << -5 << -1 << two;
    }
    void selectItemByCode()
    {
        QFETCH(int, code);
        QFETCH(int, selected);
        QFETCH(QStringList, texts);
        TChoiceList list = SrneLikePriority();
        list.index = 0;  // an earlier selection never survives
        list.SelectItemByCode(code);
        QCOMPARE(list.index, selected);
        QCOMPARE(list.Texts(), texts);
        // SelectedItemCode gives the selected item's code, or -1 when nothing is selected.
        QCOMPARE(list.SelectedItemCode(), selected < 0 ? -1 : code);
    }

    // A list built by Of has items without codes, so SelectedItemCode is -1 even with item 1
    // selected; with no selection the text is empty too.
    void selectedItemCodeWithoutCodes()
    {
        TChoiceList plain = TChoiceList::Of({"a", "b"}, 1);
        QCOMPARE(plain.SelectedItemCode(), -1);
        plain.index = -1;
        QCOMPARE(plain.SelectedItemCode(), -1);
        QCOMPARE(plain.SelectedText(), QString());
    }

    // SelectOrAdd selects a text already in the list without growing it, and appends and selects a
    // text it lacks.
    void selectOrAddText()
    {
        TChoiceList list = TChoiceList::Of({"45,0", "45,1"});
        list.SelectOrAdd("45,1");
        QCOMPARE(list.index, 1);
        QCOMPARE(list.items.size(), 2);
        list.SelectOrAdd("30,0");
        QCOMPARE(list.Texts(), QStringList({"45,0", "45,1", "30,0"}));
        QCOMPARE(list.index, 2);
    }

    // Rows by protocol index: JSD, Felicity and both SOLAX need the block only when it was read
    // and the inverter switch is on; Hoymiles needs it when read, whatever the switch; FoxESS
    // needs it when read and word 2 is 1 or 2, not 0; Deye HV needs it when read or when voltage
    // item 3 is chosen even unread; SRNE never. Deye HV and SRNE have an empty marker.
    void blockRequiredAndEmptyMarker_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<bool>("inverter");
        QTest::addColumn<int>("voltage");   // Combo_INV_Voltage item
        QTest::addColumn<int>("foxModel");  // word 2 of the FoxESS block
        QTest::addColumn<bool>("required");
        QTest::addColumn<QString>("marker");
        QTest::newRow("JSD ready") << 21 << true << true << 2 << 2 << true << "_JS0_";
        QTest::newRow("JSD inverter off") << 21 << true << false << 2 << 2 << false << "_JS0_";
        QTest::newRow("JSD not read") << 21 << false << true << 2 << 2 << false << "_JS0_";
        QTest::newRow("Felicity ready") << 24 << true << true << 2 << 2 << true << "_FL0_";
        QTest::newRow("Felicity inverter off") << 24 << true << false << 2 << 2 << false << "_FL0_";
        QTest::newRow("Felicity not read") << 24 << false << true << 2 << 2 << false << "_FL0_";
        QTest::newRow("SOLAX X3 ready") << 20 << true << true << 2 << 2 << true << "_SN0_";
        QTest::newRow("SOLAX X3 inverter off") << 20 << true << false << 2 << 2 << false << "_SN0_";
        QTest::newRow("SOLAX X1 ready") << 25 << true << true << 2 << 2 << true << "_SX0_";
        QTest::newRow("SOLAX X1 inverter off") << 25 << true << false << 2 << 2 << false << "_SX0_";
        QTest::newRow("Hoymiles ignores the inverter switch") << 14 << true << false << 2 << 2 << true << "_HY0_";
        QTest::newRow("Hoymiles not read") << 14 << false << true << 2 << 2 << false << "_HY0_";
        QTest::newRow("FoxESS ready, full model") << 18 << true << false << 2 << 2 << true << "_FX0_";
        QTest::newRow("FoxESS ready, legacy model") << 18 << true << true << 2 << 1 << true << "_FX0_";
        QTest::newRow("FoxESS ready, unknown model") << 18 << true << true << 2 << 0 << false << "_FX0_";
        QTest::newRow("FoxESS not read") << 18 << false << true << 2 << 2 << false << "_FX0_";
        QTest::newRow("Deye HV ready") << 5 << true << false << 2 << 2 << true << "";
        QTest::newRow("Deye HV battery, not read") << 5 << false << false << 3 << 2 << true << "";
        QTest::newRow("Deye 48 V, not read") << 5 << false << true << 2 << 2 << false << "";
        QTest::newRow("SRNE has no block") << 12 << true << true << 2 << 2 << false << "";
    }
    void blockRequiredAndEmptyMarker()
    {
        QFETCH(int, protocol);
        QFETCH(bool, ready);
        QFETCH(bool, inverter);
        QFETCH(int, voltage);
        QFETCH(int, foxModel);
        QFETCH(bool, required);
        QFETCH(QString, marker);
        TBrandState s;
        // Every ready flag takes the row's value, so the result depends only on the flag of the
        // protocol under test.
        s.FJsdReady = s.FFelicityReady = s.FNeoReady = s.FHoymConfigReady = s.FFoxConfigReady =
            s.FDeyeHvReady = s.FSrneReady = ready;
        s.FFoxConfig[2] = quint16(foxModel);
        TBrandTabValues v;
        v.protocolIndex = protocol;
        v.inverterChecked = inverter;
        v.invVoltageItem = voltage;
        QCOMPARE(BrandBlockRequired(s, v), required);
        QCOMPARE(BrandEmptyMarker(protocol), marker);
    }

    // ClearAllReady turns every ready flag off but keeps the read words; comparing with a fresh
    // state that has only the same word set shows nothing else differs.
    void clearAllReady()
    {
        TBrandState s;
        s.FJsdReady = s.FFelicityReady = s.FNeoReady = s.FHoymConfigReady = s.FFoxConfigReady =
            s.FDeyeHvReady = s.FSrneReady = true;
        s.FJsdConfig[0] = 3;
        s.ClearAllReady();
        TBrandState expected;
        expected.FJsdConfig[0] = 3;  // words stay until the next read
        QCOMPARE(s, expected);
    }
};

// No widgets are built, so the test runs without an application object.
QTEST_APPLESS_MAIN(TestBrandCommon)
#include "tst_BrandCommon.moc"
