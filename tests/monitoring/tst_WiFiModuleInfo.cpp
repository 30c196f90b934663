// ctest-labels: unit
#include "monitoring/WiFiModuleInfo.h"

#include <QTest>

using namespace vantorel;

// Checks the Wi-Fi module helpers against fixed expectations: reading a flash size in MB from a
// "_WFMB=" tag in text, bounding a size, turning a packed version number into dotted text, and
// appending the size to a version. Each `_data` slot builds a table of rows, and the slot of the
// same name without `_data` runs once per row, taking the row's columns with QFETCH.
class TestWiFiModuleInfo : public QObject {
    Q_OBJECT
private slots:
    void parseFlashMB_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("mb");
        // The digits must end at an underscore or at the end of the text; anything else, even a
        // blank, gives 0.
        QTest::newRow("then _") << "abc_WFMB=8_" << 8;
        QTest::newRow("at the end") << "abc_WFMB=8" << 8;
        QTest::newRow("then a letter") << "abc_WFMB=8a" << 0;
        QTest::newRow("then a blank") << "abc_WFMB=8 " << 0;
        // Sizes above 65535 give 0, so 65535 is the largest accepted value.
        QTest::newRow("99999") << "abc_WFMB=99999_" << 0;
        QTest::newRow("65535") << "abc_WFMB=65535_" << 65535;
        QTest::newRow("65536") << "abc_WFMB=65536" << 0;
        // Leading zeros do not count toward the bound, so 22 digits can still read as 16.
        QTest::newRow("very long") << "_WFMB=0000000000000000000016_" << 16;
        // A digit run too long for 64 bits must give 0, not a wrapped value.
        QTest::newRow("overflowing") << "_WFMB=18446744073709551632_" << 0;
        QTest::newRow("zero") << "_WFMB=0_" << 0;
        QTest::newRow("no digit") << "_WFMB=_" << 0;
        QTest::newRow("sign") << "_WFMB=-4_" << 0;
        // The tag must have an underscore before it; a bare "WFMB=" at the start does not count.
        QTest::newRow("no tag") << "WFMB=4_" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("first tag counts") << "_WFMB=4_WFMB=8_" << 4;
    }
    void parseFlashMB()
    {
        QFETCH(QString, text);
        QFETCH(int, mb);
        QCOMPARE(ParseFlashMB(text), mb);
    }

    void validFlashMB()
    {
        QCOMPARE(ValidFlashMB(0), 0);
        QCOMPARE(ValidFlashMB(1), 1);
        QCOMPARE(ValidFlashMB(65535), 65535);
        QCOMPARE(ValidFlashMB(65536), 0);
        QCOMPARE(ValidFlashMB(-4), 0);
    }

    void versionText_data()
    {
        QTest::addColumn<uint>("packed");
        QTest::addColumn<QString>("text");
        // When all three low bytes are the characters '0' to '9', each is shown as its digit.
        QTest::newRow("digit characters") << 0x313233u << "1.2.3";
        QTest::newRow("numbers") << 0x010203u << "1.2.3";
        // One byte outside '0' to '9' makes every byte show as a plain number, so 0x31 shows as
        // 49.
        QTest::newRow("mixed") << 0x310203u << "49.2.3";
        QTest::newRow("character 0 and 9") << 0x303039u << "0.0.9";
        QTest::newRow("large bytes") << 0xFF0A00u << "255.10.0";
        QTest::newRow("upper byte ignored") << 0x7F010203u << "1.2.3";
        QTest::newRow("zero") << 0u << "0.0.0";
    }
    void versionText()
    {
        QFETCH(uint, packed);
        QFETCH(QString, text);
        QCOMPARE(WiFiVersionText(packed), text);
    }

    void versionWithFlash_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("mb");
        QTest::addColumn<QString>("text");
        QTest::newRow("appended") << "1.2.3" << 4 << "1.2.3 (4MB)";
        // The size is appended only to a known version, meaning neither empty nor "0.0.0", and
        // only when the size is between 1 and 65535.
        QTest::newRow("unknown version") << "0.0.0" << 4 << "0.0.0";
        QTest::newRow("empty version") << "" << 4 << "";
        QTest::newRow("no size") << "1.2.3" << 0 << "1.2.3";
        QTest::newRow("size out of range") << "1.2.3" << 70000 << "1.2.3";
        QTest::newRow("largest size") << "1.2.3" << 65535 << "1.2.3 (65535MB)";
    }
    void versionWithFlash()
    {
        QFETCH(QString, version);
        QFETCH(int, mb);
        QFETCH(QString, text);
        QCOMPARE(WiFiVersionWithFlash(version, mb), text);
    }
};

QTEST_APPLESS_MAIN(TestWiFiModuleInfo)
#include "tst_WiFiModuleInfo.moc"
