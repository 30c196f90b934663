// ctest-labels: unit
#include "monitoring/ExpBMSCodec.h"

#include <QTest>

using namespace vantorel;

namespace {

// A data frame of module 3, typed by hand; byte offsets on the left.
const QString kData = QStringLiteral(
    "03" "02" "05" "10"  // 0 address 3 | 1 state 2 | 2 BMS type 5 | 3 sixteen cells
    "000A" "35"          // 4 age 10 s | 6 53 bytes follow
    // 7..37 cells, mV: 3312 3308 3315 3301 3320 3310 3309 3311 3305 3318 3312 3307 3314 3306 3313 3310
    "0CF0" "0CEC" "0CF3" "0CE5" "0CF8" "0CEE" "0CED" "0CEF"
    "0CE9" "0CF6" "0CF0" "0CEB" "0CF2" "0CEA" "0CF1" "0CEE"
    "0005" "14C0"                // 39 balancing | 41 pack 53.12 V
    "0BA5" "0000" "0B73" "0C09"  // 43 47 49 temps: 2981, none, 2931, 3081 (tenths of K)
    "FBE6" "036B" "3A98" "007B"  // 51 -10.50 A | 53 87.5 % | 55 150.00 Ah | 57 123 cycles
    "03");                       // 59 both switches on

// A status frame of module 2: absent, BMS type 3, sixteen cells, age 5 s, nothing follows.
const QString kStatus = QStringLiteral("02" "01" "03" "10" "0005" "00");

// The text with the byte at `offset` replaced by `hex` (two digits per byte).
QString PutByte(QString text, int offset, const QString &hex)
{
    // Each byte is two hex characters, so the byte at offset begins at character 2*offset. The
    // replacement spans hex.size() characters, so a four-digit hex overwrites two bytes, as the
    // age and current rows rely on.
    return text.replace(2 * offset, hex.size(), hex);
}

}  // namespace

class TestExpBMSCodec : public QObject {
    Q_OBJECT
private slots:
    void handMadeFrames()
    {
        // 120 characters are 60 bytes: the seven header bytes plus the 53 that byte 6 announces.
        // The status frame's 14 characters are its seven header bytes alone.
        QCOMPARE(kData.size(), 120);
        QCOMPARE(kStatus.size(), 14);
    }

    void dataFrame()
    {
        TExpBMSFrame f;
        // The second argument is the address the caller expects. Decoding fails when byte 0
        // differs from it, as the acceptance rows show.
        QVERIFY(DecodeExpBMSFrame(kData, 3, f));
        QCOMPARE(f.Address, 3);
        QCOMPARE(f.State, ExpStateData);
        QCOMPARE(f.BmsType, 5);
        QCOMPARE(f.CellCount, 16);
        QCOMPARE(f.DataAge, 10);
        // Cells are indexed from 1, and each millivolt word becomes volts: 3312 mV gives 3.312.
        QCOMPARE(f.Cells[1], 3.312f);
        QCOMPARE(f.Cells[4], 3.301f);
        QCOMPARE(f.Cells[16], 3.310f);
        QCOMPARE(f.BalanceBits, quint16(5));
        QCOMPARE(f.PackVoltage, 53.12f);
        // Temperatures arrive in tenths of kelvin and come out in degrees Celsius: 2981 is 298.1
        // K, less 273.1 gives 25.0. The zero word marked none still decodes, to -273.1.
        QCOMPARE(f.Temperatures[1], 25.0f);
        QCOMPARE(f.Temperatures[2], -273.1f);
        QCOMPARE(f.Temperatures[3], 20.0f);
        QCOMPARE(f.Temperatures[4], 35.0f);
        QCOMPARE(f.Current, -10.5f);
        QCOMPARE(f.SOC, 87.5f);
        QCOMPARE(f.RemainingCapacity, 150.0f);
        QCOMPARE(f.Cycles, quint16(123));
        QVERIFY(f.ChargeOn);
        QVERIFY(f.DischargeOn);
    }

    void statusFrame()
    {
        TExpBMSFrame f;
        // A field set before decoding does not survive: a status frame carries no cell or counter
        // data, and those fields come back as zero instead of keeping the 9.
        f.Cycles = 9;
        QVERIFY(DecodeExpBMSFrame(kStatus, 2, f));
        QCOMPARE(f.Address, 2);
        QCOMPARE(f.State, ExpStateAbsent);
        QCOMPARE(f.BmsType, 3);
        QCOMPARE(f.CellCount, 16);
        QCOMPARE(f.DataAge, 5);
        QCOMPARE(f.Cells[1], 0.0f);
        QCOMPARE(f.Cycles, quint16(0));
        QVERIFY(!f.ChargeOn);
    }

    void acceptance_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("ok");
        // For a status frame byte 6 must be 0, and state 0, 1, 3 or 4 passes while 2 and 5 fail;
        // BMS type and cell count may both be 0.
        QTest::newRow("status, byte 6 not 0") << PutByte(kStatus, 6, "01") << 2 << false;
        QTest::newRow("status, state 0") << PutByte(kStatus, 1, "00") << 2 << true;
        QTest::newRow("status, state 3") << PutByte(kStatus, 1, "03") << 2 << true;
        QTest::newRow("status, state 4") << PutByte(kStatus, 1, "04") << 2 << true;
        QTest::newRow("status, state 5") << PutByte(kStatus, 1, "05") << 2 << false;
        QTest::newRow("status frame with state 2") << PutByte(kStatus, 1, "02") << 2 << false;
        QTest::newRow("status, zero cells and type") << PutByte(PutByte(kStatus, 2, "00"), 3, "00") << 2 << true;
        // Byte 0 must equal the expected address: 5 is accepted, while 1 and 6 are refused even
        // when they are the address expected.
        QTest::newRow("address 3 while 2 expected") << kData << 2 << false;
        QTest::newRow("address 5") << PutByte(PutByte(kStatus, 0, "05"), 1, "03") << 5 << true;
        QTest::newRow("address 6") << PutByte(kStatus, 0, "06") << 6 << false;
        QTest::newRow("address 1") << PutByte(kStatus, 0, "01") << 1 << false;
        // For data frames, BMS type 12 passes while 13 and 0 fail, and 16 cells pass while 17 and
        // 0 fail.
        QTest::newRow("BMS type 12") << PutByte(kData, 2, "0C") << 3 << true;
        QTest::newRow("BMS type 13") << PutByte(kData, 2, "0D") << 3 << false;
        QTest::newRow("17 cells") << PutByte(kData, 3, "11") << 3 << false;
        // The age word must stay below 120 seconds: 119 passes, 120 fails, and 0x0100, 256
        // seconds, fails as well.
        QTest::newRow("data, age 119") << PutByte(kData, 4, "0077") << 3 << true;
        QTest::newRow("data, age 120") << PutByte(kData, 4, "0078") << 3 << false;
        QTest::newRow("data, age high byte") << PutByte(kData, 4, "0100") << 3 << false;
        QTest::newRow("data, no cells") << PutByte(kData, 3, "00") << 3 << false;
        QTest::newRow("data, BMS type 0") << PutByte(kData, 2, "00") << 3 << false;
        // Byte 6 of a data frame must be 53, and the switch byte at 59 passes with values 0 to 3
        // but fails with 4.
        QTest::newRow("data, byte 6 not 53") << PutByte(kData, 6, "34") << 3 << false;
        QTest::newRow("data, flags 4") << PutByte(kData, 59, "04") << 3 << false;
        QTest::newRow("data, flags 0") << PutByte(kData, 59, "00") << 3 << true;
        // The length must match the state: 120 characters fail with state 1 just as 14 fail with
        // state 2, and one character more or less fails too.
        QTest::newRow("120 characters with state 1") << PutByte(kData, 1, "01") << 3 << false;
        // Only upper-case hex digits are accepted.
        QTest::newRow("lower-case hex") << PutByte(kData, 7, "0cf0") << 3 << false;
        QTest::newRow("not hex") << PutByte(kData, 20, "G0") << 3 << false;
        QTest::newRow("13 characters") << kStatus.chopped(1) << 2 << false;
        QTest::newRow("15 characters") << kStatus + "0" << 2 << false;
        QTest::newRow("122 characters") << kData + "00" << 3 << false;
        QTest::newRow("empty") << QString() << 2 << false;
    }
    void acceptance()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QFETCH(bool, ok);
        TExpBMSFrame f;
        // Each row checks only the return value, so a failing frame's fields are not inspected.
        QCOMPARE(DecodeExpBMSFrame(text, expected, f), ok);
    }

    void switchesAndSigns_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("charge");
        QTest::addColumn<bool>("discharge");
        QTest::addColumn<float>("current");
        // Bit 0 of byte 59 is the charge switch and bit 1 the discharge switch.
        QTest::newRow("charge only") << PutByte(kData, 59, "01") << true << false << -10.5f;
        QTest::newRow("discharge only") << PutByte(kData, 59, "02") << false << true << -10.5f;
        // The current word is signed hundredths of an ampere: 0x0419 is 1049, giving 10.49 A.
        // 0x8000, the most negative 16-bit value, gives -327.68 A.
        QTest::newRow("positive current") << PutByte(kData, 51, "0419") << true << true << 10.49f;
        QTest::newRow("most negative current") << PutByte(kData, 51, "8000") << true << true << -327.68f;
    }
    void switchesAndSigns()
    {
        QFETCH(QString, text);
        QFETCH(bool, charge);
        QFETCH(bool, discharge);
        QFETCH(float, current);
        TExpBMSFrame f;
        QVERIFY(DecodeExpBMSFrame(text, 3, f));
        QCOMPARE(f.ChargeOn, charge);
        QCOMPARE(f.DischargeOn, discharge);
        QCOMPARE(f.Current, current);
    }

    void wordAt()
    {
        // ExpWordAt reads two bytes big-endian from the given start. A start with no second byte
        // after it, or a negative start, yields 0 instead of reading outside the array.
        const QByteArray bytes("\x12\x34\xAB", 3);
        QCOMPARE(ExpWordAt(bytes, 0), quint16(0x1234));
        QCOMPARE(ExpWordAt(bytes, 1), quint16(0x34AB));
        QCOMPARE(ExpWordAt(bytes, 2), quint16(0));
        QCOMPARE(ExpWordAt(bytes, -1), quint16(0));
    }
};

QTEST_APPLESS_MAIN(TestExpBMSCodec)
#include "tst_ExpBMSCodec.moc"
