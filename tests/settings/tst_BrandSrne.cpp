// ctest-labels: unit
#include "settings/BrandOptionBlocks.h"

#include <QTest>

using namespace vantorel;

namespace {

// The expected charging list: 0 to 250 A in steps of 10 (26 items), with "2" appended last.
QStringList SrneCurrents()
{
    QStringList out;
    for (int a = 0; a <= 250; a += 10) out << QString::number(a);
    out << "2";
    return out;
}

}  // namespace

class TestBrandSrne : public QObject {
    Q_OBJECT
private slots:
    void read_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ready");
        // "ab_SR2_0001000101310e10X": marker at 3..7, words at 8..23, one more character at 24.
        QTest::newRow("lower case, no closing underscore")
            << "ab_SR2_0001000101310e10X" << true;
        // At least one character must follow the 16 digits; its value does not matter, as the "X"
        // row shows.
        QTest::newRow("ends right after the words") << "ab_SR2_0001000101310e10" << false;
        // Output priority 10 (000A) and charger priority 4 are out of range.
        QTest::newRow("output priority 10") << "ab_SR2_000A000101310e10_" << false;
        QTest::newRow("charger priority 4") << "ab_SR2_0001000401310e10_" << false;
        // 0E11 is 3601 tenths, i.e. 360.1 A, which is rejected, while 0E10 (3600) passes in the
        // first row.
        QTest::newRow("charging 360.1 A") << "ab_SR2_000100010E110e10_" << false;
        QTest::newRow("not hexadecimal") << "ab_SR2_0001000G01310e10_" << false;
        QTest::newRow("blank in a word") << "ab_SR2_0001 00101310e10_" << false;
        // Only the first marker is parsed. Its "zzzz" fails, and the valid block after it is not
        // tried.
        QTest::newRow("first occurrence counts")
            << "_SR2_zzzz_SR2_0001000101310e10_" << false;
        // `_SR1` is not the marker, so nothing is found.
        QTest::newRow("no marker") << "ab_SR1_0001000101310e10_" << false;
    }
    void read()
    {
        QFETCH(QString, text);
        QFETCH(bool, ready);
        TBrandState s;
        s.FSrneReady = true;  // an earlier read never survives a new one
        // The SRNE reader takes no context, only the text and the state.
        const TBrandView view = ReadSrneOptions(text, s);
        QCOMPARE(s.FSrneReady, ready);
        // A ready read always comes with a filled view, and a failed read with an empty one.
        QCOMPARE(view.IsEmpty(), !ready);
    }

    void readFillsCodeLists()
    {
        TBrandState s;
        // codes 1 and 1, currents 305 and 3600 tenths
        const TBrandView view = ReadSrneOptions(QString("ab_SR2_0001000101310e10X"), s);
        // Mode code 1 is a named item, selected at index 1 with its code kept.
        QCOMPARE(view.mode->Texts(), QStringList({"SOL - Solar first", "UTI - Utility first",
                                                  "SBU - Solar / Battery / Utility"}));
        QCOMPARE(view.mode->SelectedItemCode(), 1);
        QCOMPARE(view.mode->index, 1);
        // Priority code 1 has no named item, so "Code 1" is appended and selected with code 1.
        QCOMPARE(view.priority->Texts(), QStringList({"SNU - PV + Utility", "OSO - PV only", "Code 1"}));
        QCOMPARE(view.priority->index, 2);
        QCOMPARE(view.priority->SelectedItemCode(), 1);
        // 305 tenths selects the item "30" in the charging list.
        QCOMPARE(view.chargingCurrent->Texts(), SrneCurrents());
        QCOMPARE(view.chargingCurrent->SelectedText(), QString("30"));
        // The utility list has 28 items, and 3600 tenths selects "360".
        QCOMPARE(view.utilityCurrent->items.size(), 28);
        QCOMPARE(view.utilityCurrent->SelectedText(), QString("360"));
    }

    // Priority code 0 appends a third "PV first" item. Codes 2 and 3 select SNU and OSO at indexes
    // 0 and 1. Mode code 7 has no name and becomes "Code 7".
    void fillCodeLists_data()
    {
        QTest::addColumn<int>("modeCode");
        QTest::addColumn<int>("priorityCode");
        QTest::addColumn<QString>("modeText");
        QTest::addColumn<QStringList>("priorityTexts");
        QTest::addColumn<int>("prioritySelected");
        const QStringList two{"SNU - PV + Utility", "OSO - PV only"};
        QTest::newRow("PV first only with code 0")
            << 2 << 0 << "SBU - Solar / Battery / Utility"
            << (two + QStringList{"PV first - PV priority"}) << 2;
        QTest::newRow("SNU") << 0 << 2 << "SOL - Solar first" << two << 0;
        QTest::newRow("OSO") << 0 << 3 << "SOL - Solar first" << two << 1;
        QTest::newRow("unlisted mode code") << 7 << 3 << "Code 7" << two << 1;
    }
    void fillCodeLists()
    {
        QFETCH(int, modeCode);
        QFETCH(int, priorityCode);
        QFETCH(QString, modeText);
        QFETCH(QStringList, priorityTexts);
        QFETCH(int, prioritySelected);
        // Both lists start with an "old" item, to show that FillSrneCodeLists replaces the items
        // instead of adding to them.
        TChoiceList mode = TChoiceList::Of({"old"}, 0);
        TChoiceList priority = TChoiceList::Of({"old"}, 0);
        FillSrneCodeLists(mode, priority, modeCode, priorityCode);
        QCOMPARE(mode.SelectedText(), modeText);
        QCOMPARE(mode.SelectedItemCode(), modeCode);
        QCOMPARE(priority.Texts(), priorityTexts);
        QCOMPARE(priority.index, prioritySelected);
        // Whatever the index, the selected item carries the original priority code.
        QCOMPARE(priority.SelectedItemCode(), priorityCode);
    }
};

QTEST_APPLESS_MAIN(TestBrandSrne)
#include "tst_BrandSrne.moc"
