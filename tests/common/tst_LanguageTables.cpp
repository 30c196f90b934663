// ctest-labels: unit
#include "common/LanguageTables.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace vantorel;

class TestLanguageTables : public QObject {
    Q_OBJECT
private slots:
    // LanguageState() is shared by all slots, and QTest runs cleanup after every test and data
    // row. Resetting the index to 0 there keeps one row's language from leaking into the next.
    void cleanup() { LanguageState().SetIndex(0); }

    // Only index 1 picks English. Index -1 (nothing chosen) and any other index fall back to
    // Polish, and IsEN() must agree with the choice L makes.
    void pickByLanguage_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no selection is Polish") << -1 << "Tak";
        QTest::newRow("Polski") << 0 << "Tak";
        QTest::newRow("English") << 1 << "Yes";
        QTest::newRow("unknown item is Polish") << 2 << "Tak";
    }
    void pickByLanguage()
    {
        QFETCH(int, index);
        QFETCH(QString, expected);
        LanguageState().SetIndex(index);
        QCOMPARE(L("Tak", "Yes"), expected);
        QCOMPARE(IsEN(), index == 1);
    }

    void designItemIsPolish()
    {
        // A newly built TLanguageState starts at index 0, the Polish item, apart from any state
        // the shared instance holds.
        QCOMPARE(TLanguageState().Index(), 0);
    }

    // SplitBilingual splits only at the first bar: the text before it is Polish, and everything
    // after it, later bars included, is English. Either side may be empty, and text with no bar
    // gives no value.
    void splitAtFirstBar_data()
    {
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("divided");
        QTest::addColumn<QString>("polish");
        QTest::addColumn<QString>("english");
        QTest::newRow("no bar") << "PLAN AI" << false << "" << "";
        QTest::newRow("one bar") << "JUTRO|TOMORROW" << true << "JUTRO" << "TOMORROW";
        QTest::newRow("two bars") << "A|B|C" << true << "A" << "B|C";
        QTest::newRow("bar first") << "|EN" << true << "" << "EN";
        QTest::newRow("bar last") << "PL|" << true << "PL" << "";
    }
    void splitAtFirstBar()
    {
        QFETCH(QString, hint);
        QFETCH(bool, divided);
        QFETCH(QString, polish);
        QFETCH(QString, english);
        const auto parts = SplitBilingual(hint);
        QCOMPARE(parts.has_value(), divided);
        if (parts) {
            QCOMPARE(parts->first, polish);
            QCOMPARE(parts->second, english);
        }
    }

    // The tables must hold 102 captions and 62 hints. Sets of their names keep those same sizes,
    // which proves that no name repeats.
    void tablesHoldEveryRowOnce()
    {
        QCOMPARE(CaptionTable().size(), std::size_t(102));
        QCOMPARE(HintTable().size(), std::size_t(62));
        QSet<QString> captions;
        for (const TBilingualRow &row : CaptionTable())
            captions.insert(row.Name());
        QCOMPARE(captions.size(), 102);
        QSet<QString> hints;
        for (const TBilingualRow &row : HintTable())
            hints.insert(row.Name());
        QCOMPARE(hints.size(), 62);
    }

    // Rows fix the stored texts character for character, trailing blanks included, so any change
    // to a table entry shows up here.
    void captionsAsGiven_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("polish");
        QTest::addColumn<QString>("english");
        QTest::newRow("first") << "LabelLanguage" << "Język" << "Language";
        QTest::newRow("data tab oddity") << "TabItemData" << "DANE" << "DATA1";
        QTest::newRow("typo kept") << "Label12" << "Obciązenie Wyj" << "AC Output Load";
        QTest::newRow("trailing blank") << "CheckBoxActiveSOC" << "Wyłącz akt. Balanser ponizej % SOC "
                                        << "Turn OFF below % SOC ";
        QTest::newRow("mesure") << "GroupBox10" << "Dane z pomiaru energii" << "Energy Mesure Data";
        QTest::newRow("update button") << "ButtonUpdate" << "Aktualizacja." << "ver Check";
        QTest::newRow("last") << "ButtonSaveOneDayChartClick" << "Zapisz Wykres - Dzien" << "Save One Day Chart";
    }
    void captionsAsGiven()
    {
        QFETCH(QString, name);
        QFETCH(QString, polish);
        QFETCH(QString, english);
        // The search is linear by name, the first match is compared, and a name not in the table
        // reaches QFAIL.
        for (const TBilingualRow &row : CaptionTable()) {
            if (row.Name() == name) {
                QCOMPARE(row.Polish(), polish);
                QCOMPARE(row.English(), english);
                return;
            }
        }
        QFAIL("row missing");
    }

    // BilingualHint joins a hint row's Polish and English texts with one bar, the form
    // SplitBilingual takes apart. A name found only in the caption table gives an empty string.
    void hintsJoinBothTexts()
    {
        QCOMPARE(BilingualHint(u"AIKpiExportLabel"), QStringLiteral("CWU pozostalo|Hot water remaining"));
        QCOMPARE(BilingualHint(u"CheckBoxRDNInverterControl"),
                 QStringLiteral("WYKONUJ STEROWANIE FALOWNIKIEM (KW/KS/SW/SS)|EXECUTE INVERTER CONTROL (KW/KS/SW/SS)"));
        QCOMPARE(BilingualHint(u"RDNRelayTextSS"), QStringLiteral("SPRZ. SZYBKO|SELL FAST"));
        QCOMPARE(BilingualHint(u"Label1"), QString());
    }

    // LabelConeText has 17 lines joined by CR LF, and its second line is empty. The regex finds no
    // LF after anything but CR, so splitting on "\r\n" leaves no stray line breaks in the English
    // text.
    void coneTextHasSeventeenLines()
    {
        const QStringList polish = LabelConeText(false).split("\r\n");
        QCOMPARE(polish.size(), 17);
        QCOMPARE(polish[0], QStringLiteral("Konfiguracja Wi-Fi została pomyślnie przesłana do urządzenia."));
        QCOMPARE(polish[1], QString());
        QCOMPARE(polish[5], QStringLiteral("   – świeci: urządzenie połączyło się z routerem Wi-Fi,"));
        QCOMPARE(polish[16], QStringLiteral("USB Rozłączono. !!!"));
        const QStringList english = LabelConeText(true).split("\r\n");
        QCOMPARE(english.size(), 17);
        QCOMPARE(english[14],
                 QStringLiteral("Internet availability depends on the router configuration (DHCP, DNS, firewall, etc.)."));
        QCOMPARE(english[16], QStringLiteral("USB Disconnected !!!"));
        QVERIFY(!LabelConeText(true).contains(QRegularExpression("[^\r]\n")));
    }
};

QTEST_APPLESS_MAIN(TestLanguageTables)
#include "tst_LanguageTables.moc"
