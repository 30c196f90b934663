// ctest-labels: unit
// The PIN change frame, its checks and reply, over a scripted serial port.
#include "setup/PINCode.h"
#include "support/ScriptedSerialPort.h"

#include <QtTest>
#include <stdexcept>

using namespace vantorel;
using vantorel::test::ScriptedSerialPort;

// Each slot is one test; a slot ending in _data feeds rows to the slot of the same name without
// that suffix, which QtTest runs once per row.
class tst_PINCode : public QObject {
    Q_OBJECT

private slots:
    void checks_data()
    {
        QTest::addColumn<QString>("oldPin");
        QTest::addColumn<QString>("new1");
        QTest::addColumn<QString>("new2");
        QTest::addColumn<QString>("message");
        // An empty message means the three PINs pass every check.
        QTest::newRow("good") << "1234" << "5678" << "5678" << "";
        QTest::newRow("new 3") << "1234" << "567" << "567" << "New Pin Must Be 4 Digits !!!";
        QTest::newRow("new 5") << "1234" << "56789" << "56789" << "New Pin Must Be 4 Digits !!!";
        // Both new PINs are four digits here, so only the equality check can fail.
        QTest::newRow("not equal") << "1234" << "5678" << "5679" << "New Pins Not Equal !!!";
        QTest::newRow("old 3") << "123" << "5678" << "5678" << "Old Pin Must Be 4 Digits !!!";
        // A letter breaks the length rule, so it gets the four-digit message rather than a message
        // of its own.
        QTest::newRow("old letter") << "12a4" << "5678" << "5678"
                                    << "Old Pin Must Be 4 Digits !!!";
        QTest::newRow("new letter") << "1234" << "56x8" << "56x8" << "New Pin Must Be 4 Digits !!!";
    }
    void checks()
    {
        QFETCH(QString, oldPin);
        QFETCH(QString, new1);
        QFETCH(QString, new2);
        QFETCH(QString, message);
        QCOMPARE(CheckPinChange(oldPin, new1, new2), message);
    }

    // The frame is 15 bytes: two header bytes, then three groups of four PIN digits, each digit
    // sent as its numeric value ('5' becomes 0x05), then a trailing zero.
    void frame()
    {
        // 82 18 | old 1 2 3 4 | new 5 6 7 8 | repeat 5 6 7 8 | 00
        QCOMPARE(BuildPinChangeFrame("1234", "5678", "5678").toHex(' '),
                 QByteArray::fromHex("821801020304050607080506070800").toHex(' '));
        QCOMPARE(BuildPinChangeFrame("0000", "9999", "9999").toHex(' '),
                 QByteArray::fromHex("821800000000090909090909090900").toHex(' '));
        // A malformed PIN makes the builder throw, whereas CheckPinChange returns a message for
        // it.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, BuildPinChangeFrame("123", "5678", "5678"));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, BuildPinChangeFrame("1234", "5a78", "5a78"));
    }

    void exchange_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("message");
        // Only AC 02 and AC 03 have messages of their own; any other code, a one-byte reply or
        // silence all read as a failed connection.
        QTest::newRow("changed") << QByteArray::fromHex("ac02") << "Pin Change OK..";
        QTest::newRow("refused") << QByteArray::fromHex("ac03") << "Pin Change Error..";
        QTest::newRow("AC 05") << QByteArray::fromHex("ac05") << "Connection Failed !!!!";
        QTest::newRow("one byte") << QByteArray::fromHex("ac") << "Connection Failed !!!!";
        QTest::newRow("silent") << QByteArray() << "Connection Failed !!!!";
    }
    void exchange()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, message);
        ScriptedSerialPort port;
        port.QueueReply(reply);
        // One exchange writes the frame once, reads once and sets the timeouts twice: first the
        // longer set shown below, then all five back to 500.
        QCOMPARE(PinReplyMessage(ChangePin(port, "1234", "5678", "5678")), message);
        QCOMPARE(port.writes.size(), 1);
        // 15 is the frame length traced in frame().
        QCOMPARE(port.writes[0].size(), 15);
        QCOMPARE(port.reads, 1);
        QCOMPARE(port.timeoutsSet,
                 (QList<TSerialTimeouts>{{90000, 9000, 500, 500, 500}, TSerialTimeouts::All(500)}));
    }

    void writeFailureGivesNoAnswerAndResetsTimeouts()
    {
        ScriptedSerialPort port;
        port.failWrite = true;
        // A failed write ends the exchange before any read, but the timeouts are still put back to
        // 500 each.
        QCOMPARE(ChangePin(port, "1234", "5678", "5678"), TPinReply::NoAnswer);
        QCOMPARE(port.reads, 0);
        QCOMPARE(port.Timeouts(), TSerialTimeouts::All(500));
    }
};

// QTEST_APPLESS_MAIN runs the slots without creating an application object.
QTEST_APPLESS_MAIN(tst_PINCode)
#include "tst_PINCode.moc"
