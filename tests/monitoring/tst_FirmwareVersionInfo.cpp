// ctest-labels: unit
#include "monitoring/FirmwareVersionInfo.h"

#include <QTest>

using namespace vantorel;

class TestFirmwareVersionInfo : public QObject {
    Q_OBJECT
private slots:
    void versionText_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<QString>("text");
        // A number below 1000 keeps the minor in its last two digits, and one from 1000 up keeps
        // it in its last three. So 612 is 6.12, while 7123 is 7.123 and 1000 is 1.0.
        QTest::newRow("605") << 605 << 6 << 5 << "6.5";
        QTest::newRow("612") << 612 << 6 << 12 << "6.12";
        QTest::newRow("699") << 699 << 6 << 99 << "6.99";
        QTest::newRow("1000") << 1000 << 1 << 0 << "1.0";
        QTest::newRow("7100") << 7100 << 7 << 100 << "7.100";
        QTest::newRow("7123") << 7123 << 7 << 123 << "7.123";
        QTest::newRow("0") << 0 << 0 << 0 << "0.0";
    }
    void versionText()
    {
        QFETCH(int, number);
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(QString, text);
        QCOMPARE(VersionMajor(number), major);
        QCOMPARE(VersionMinor(number), minor);
        QCOMPARE(VersionText(number), text);
    }

    void composeVersion()
    {
        // A minor up to 99 is composed as major*100+minor, and one from 100 up as
        // major*1000+minor. So ComposeVersion(6, 100) gives 6100.
        QCOMPARE(ComposeVersion(6, 5), 605);
        QCOMPARE(ComposeVersion(6, 99), 699);
        QCOMPARE(ComposeVersion(6, 100), 6100);
        QCOMPARE(ComposeVersion(7, 255), 7255);
    }

    void versionAtLeast_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<bool>("atLeast");
        // Comparison goes by major first and then by minor value, not by the raw number: 7001 is
        // 7.1 and passes 6.99, while 605 is 6.5 and fails 6.12.
        QTest::newRow("612 >= 6.5") << 612 << 6 << 5 << true;
        QTest::newRow("605 >= 6.12") << 605 << 6 << 12 << false;
        QTest::newRow("7001 >= 6.99") << 7001 << 6 << 99 << true;
        QTest::newRow("equal") << 7300 << 7 << 300 << true;
        QTest::newRow("lower major") << 699 << 7 << 0 << false;
    }
    void versionAtLeast()
    {
        QFETCH(int, number);
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(bool, atLeast);
        QCOMPARE(VersionAtLeast(number, major, minor), atLeast);
    }

    void tryParseVersionText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("number");
        // The minor is read as a number, so 6.5 and 6.05 both give 605. In 6.500 the minor is 500,
        // which takes the thousands form, 6500.
        QTest::newRow("6.5") << "6.5" << true << 605;
        QTest::newRow("6.05") << "6.05" << true << 605;
        QTest::newRow("6.12") << "6.12" << true << 612;
        QTest::newRow("6.500") << "6.500" << true << 6500;
        QTest::newRow("9.999") << "9.999" << true << 9999;
        QTest::newRow("4.0") << "4.0" << true << 400;
        QTest::newRow("leading zero major") << "07.1" << true << 701;
        // The major must be one digit from 4 to 9, with a leading zero allowed. The minor takes
        // one to three ASCII digits, with exactly one point and no sign, blank or trailing text. A
        // twenty-digit major is refused.
        QTest::newRow("major below 4") << "3.9" << false << 0;
        QTest::newRow("major 10") << "10.1" << false << 0;
        QTest::newRow("ends in point") << "6." << false << 0;
        QTest::newRow("starts with point") << ".5" << false << 0;
        QTest::newRow("letter after") << "6.5a" << false << 0;
        QTest::newRow("four minor digits") << "6.1234" << false << 0;
        QTest::newRow("two points") << "6.1.2" << false << 0;
        QTest::newRow("no point") << "65" << false << 0;
        QTest::newRow("sign") << "+6.5" << false << 0;
        QTest::newRow("blank") << " 6.5" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("very long major") << "99999999999999999999.5" << false << 0;
        QTest::newRow("non-ASCII digit") << QString(QChar(0x0666)) + ".5" << false << 0;  // Arabic-Indic 6
    }
    void tryParseVersionText()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, number);
        // n starts at -1 so that each failing row proves a failed parse writes 0 instead of
        // leaving n unchanged.
        int n = -1;
        QCOMPARE(TryParseVersionText(text, n), ok);
        QCOMPARE(n, number);
    }

    void versionFromDeviceText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("raw16");
        QTest::addColumn<int>("version");
        // The 16-bit value holds the major in its high byte and the minor in its low byte:
        // 7*256+44 reads as 7.44, giving 744.
        const int v7_44 = 7 * 256 + 44;
        QTest::newRow("no tag") << "0000;1234" << v7_44 << 744;
        // The run after FW=, up to the next underscore or the end of the text, wins only when it
        // parses as a version and its major equals the 16-bit major. Otherwise the 16-bit value is
        // used.
        QTest::newRow("tag then _") << "xx_FW=7.300_WFMB=8_" << v7_44 << 7300;
        QTest::newRow("tag at the end") << "xx_FW=7.300" << v7_44 << 7300;
        QTest::newRow("other major") << "xx_FW=6.300_" << v7_44 << 744;
        QTest::newRow("run ends in a letter") << "xx_FW=7.300a_" << v7_44 << 744;
        QTest::newRow("run ends in a blank") << "xx_FW=7.300 " << v7_44 << 744;
        QTest::newRow("run not a version") << "xx_FW=7..3_" << v7_44 << 744;
        QTest::newRow("empty run") << "xx_FW=_" << v7_44 << 744;
        QTest::newRow("short minor agrees") << "_FW=7.44_" << v7_44 << 744;
        // From the 16 bits, a minor of 100 or more takes the thousands form: major 6 and minor 120
        // give 6120.
        QTest::newRow("minor 100 and up from 16 bits") << "" << (6 * 256 + 120) << 6120;
        QTest::newRow("zero") << "" << 0 << 0;
    }
    void versionFromDeviceText()
    {
        QFETCH(QString, text);
        QFETCH(int, raw16);
        QFETCH(int, version);
        QCOMPARE(VersionFromDeviceText(text, quint16(raw16)), version);
    }
};

QTEST_APPLESS_MAIN(TestFirmwareVersionInfo)
#include "tst_FirmwareVersionInfo.moc"
