// ctest-labels: unit
#include "setup/DeviceIdentity.h"

#include <QTest>

using namespace vantorel;

namespace {

// Frames are written byte by byte in hex under this ruler:
//   byte  00 01 02 03 04 05 06 07 08 09 10 11 12 13 14 15 16 17 18 19
//         hd hd EID-------- md fw wifi---- -- -- F  W  V  v  ext-- end
QByteArray Hex(const char *text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

}  // namespace

// Table-driven tests of identity-frame parsing, of the device validity rules and of the two-byte
// acknowledgement check; each case is a row of a _data slot, run through the slot of the same
// name.
class TestDeviceIdentity : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a frame, the link it arrives on, whether it is accepted, and the fields
    // expected afterwards; every refused row expects all four fields to read 0.
    void parse_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<bool>("accessPoint");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("eid");
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("firmware");
        QTest::addColumn<int>("wifiFirmware");

        //                                   00 01 02 03 04 05 06 07 08 09 10 11 12 13 14 15 16 17 18 19
        QTest::newRow("usb plain") << Hex("76 11 00 00 30 39 07 1B 01 02 03 00 00 00 00 00 00 00 00 00")
                                   << false << true << 12345 << 7 << 27 << 66051;
        // Header C1 B2 selects the access point link. Multi-byte fields are big-endian: EID 30 39
        // is 12345, wifi 00 00 05 is 5, and 01 02 03 in the usb row is 0x010203 = 66051.
        QTest::newRow("access point") << Hex("C1 B2 00 00 30 39 07 1B 00 00 05 00 00 00 00 00 00 00 00 00")
                                      << true << true << 12345 << 7 << 27 << 5;
        // Bytes 13–15 carry the ruler's F W V marker and byte 16 is version 01. The ext bytes 02
        // 15 are read as 533 and replace firmware byte 27, while wifi firmware stays 0.
        QTest::newRow("extended firmware") << Hex("76 11 00 00 30 39 07 1B 00 00 00 00 00 46 57 56 01 02 15 00")
                                           << false << true << 12345 << 7 << 533 << 0;
        // 03 E7 = 999 is taken. In the next row 03 E8 = 1000 is not, so extended values of 1000
        // and above leave the firmware at byte 7.
        QTest::newRow("extended 999") << Hex("76 11 00 00 30 39 07 1B 00 00 00 00 00 46 57 56 01 03 E7 00")
                                      << false << true << 12345 << 7 << 999 << 0;
        QTest::newRow("extended 1000 keeps byte") << Hex("76 11 00 00 30 39 07 1B 00 00 00 00 00 46 57 56 01 03 E8 00")
                                                  << false << true << 12345 << 7 << 27 << 0;
        // This row and the next two each break one condition of the extension: end byte, version
        // or marker letters. The frame is still accepted, with firmware from byte 7.
        QTest::newRow("end byte not 0") << Hex("76 11 00 00 30 39 07 1B 00 00 00 00 00 46 57 56 01 02 15 01")
                                        << false << true << 12345 << 7 << 27 << 0;
        QTest::newRow("marker version 2") << Hex("76 11 00 00 30 39 07 1B 00 00 00 00 00 46 57 56 02 02 15 00")
                                          << false << true << 12345 << 7 << 27 << 0;
        QTest::newRow("marker letters wrong") << Hex("76 11 00 00 30 39 07 1B 00 00 00 00 00 46 57 57 01 02 15 00")
                                              << false << true << 12345 << 7 << 27 << 0;
        // EID 80 00 00 01 is read as a signed 32-bit value, giving int(0x80000001), and being
        // negative does not refuse it; wifi FF FF FF gives 16777215.
        QTest::newRow("negative eid") << Hex("76 11 80 00 00 01 04 1B FF FF FF 00 00 00 00 00 00 00 00 00")
                                      << false << true << int(0x80000001) << 4 << 27 << 16777215;
        // Model 10 is the top of the accepted range; models 3 and 11 below are refused, as is EID
        // 0.
        QTest::newRow("model 10") << Hex("76 11 00 00 00 01 0A 00 00 00 00 00 00 00 00 00 00 00 00 00")
                                  << false << true << 1 << 10 << 0 << 0;
        QTest::newRow("model 3 refused") << Hex("76 11 00 00 30 39 03 1B 01 02 03 00 00 00 00 00 00 00 00 00")
                                         << false << false << 0 << 0 << 0 << 0;
        QTest::newRow("model 11 refused") << Hex("76 11 00 00 30 39 0B 1B 01 02 03 00 00 00 00 00 00 00 00 00")
                                          << false << false << 0 << 0 << 0 << 0;
        QTest::newRow("eid 0 refused") << Hex("76 11 00 00 00 00 07 1B 01 02 03 00 00 00 00 00 00 00 00 00")
                                       << false << false << 0 << 0 << 0 << 0;
        // Only frames of exactly 20 bytes are accepted; one byte fewer or more is refused.
        QTest::newRow("19 bytes refused") << Hex("76 11 00 00 30 39 07 1B 01 02 03 00 00 00 00 00 00 00 00")
                                          << false << false << 0 << 0 << 0 << 0;
        QTest::newRow("21 bytes refused") << Hex("76 11 00 00 30 39 07 1B 01 02 03 00 00 00 00 00 00 00 00 00 00")
                                          << false << false << 0 << 0 << 0 << 0;
        // Each header pair is tied to its link. A valid frame under the other link's header is
        // refused, as is a frame with one wrong header byte.
        QTest::newRow("usb header on access point") << Hex("76 11 00 00 30 39 07 1B 01 02 03 00 00 00 00 00 00 00 00 00")
                                                    << true << false << 0 << 0 << 0 << 0;
        QTest::newRow("access point header on usb") << Hex("C1 B2 00 00 30 39 07 1B 01 02 03 00 00 00 00 00 00 00 00 00")
                                                    << false << false << 0 << 0 << 0 << 0;
        QTest::newRow("second header byte wrong") << Hex("76 12 00 00 30 39 07 1B 01 02 03 00 00 00 00 00 00 00 00 00")
                                                  << false << false << 0 << 0 << 0 << 0;
        QTest::newRow("empty") << QByteArray() << false << false << 0 << 0 << 0 << 0;
    }
    void parse()
    {
        QFETCH(QByteArray, frame);
        QFETCH(bool, accessPoint);
        QFETCH(bool, accepted);
        // Seeding every field with 9 lets the refused rows prove that parsing clears the output to
        // zeros instead of leaving it untouched.
        TWizardIdentity identity{9, 9, 9, 9};  // stale values must not survive
        const bool ok = accessPoint
                            ? ParseIdentityFrame(frame, kAccessPointIdentityHeader0,
                                                 kAccessPointIdentityHeader1, identity)
                            : ParseIdentityFrame(frame, kUsbIdentityHeader0, kUsbIdentityHeader1,
                                                 identity);
        QCOMPARE(ok, accepted);
        QTEST(int(identity.EID), "eid");
        QTEST(int(identity.Model), "model");
        QTEST(int(identity.Firmware), "firmware");
        QTEST(int(identity.WiFiFirmware), "wifiFirmware");
        // IsKnown must agree with the parse result, so a cleared identity counts as unknown.
        QCOMPARE(identity.IsKnown(), accepted);
    }

    // Models 4 to 10 are valid. EID 0 is refused while a negative EID passes, so the EID check is
    // not a sign test.
    void validity_data()
    {
        QTest::addColumn<int>("eid");
        QTest::addColumn<int>("model");
        QTest::addColumn<bool>("valid");
        QTest::newRow("model 4") << 1 << 4 << true;
        QTest::newRow("model 10") << 1 << 10 << true;
        QTest::newRow("model 3") << 1 << 3 << false;
        QTest::newRow("model 11") << 1 << 11 << false;
        QTest::newRow("eid 0") << 0 << 7 << false;
        QTest::newRow("negative eid") << -5 << 7 << true;
    }
    void validity()
    {
        QFETCH(int, eid);
        QFETCH(int, model);
        QTEST(IsValidDeviceIdentity(eid, model), "valid");
    }

    // Only the exact two bytes AA 01 acknowledge; a trailing byte, a missing byte, a wrong second
    // byte or the reversed order all fail.
    void acknowledgement_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("acknowledged");
        QTest::newRow("AA 01") << Hex("AA 01") << true;
        QTest::newRow("AA 01 00") << Hex("AA 01 00") << false;
        QTest::newRow("AA") << Hex("AA") << false;
        QTest::newRow("AA 00") << Hex("AA 00") << false;
        QTest::newRow("01 AA") << Hex("01 AA") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void acknowledgement()
    {
        QFETCH(QByteArray, reply);
        QTEST(IsAcknowledged(reply), "acknowledged");
    }
};

// No application object is created, since these tests only call parsing functions.
QTEST_APPLESS_MAIN(TestDeviceIdentity)
#include "tst_DeviceIdentity.moc"
