/*
 * Checks, builds, sends and decodes the PIN change. CheckPinChange gives a message for the form,
 * BuildPinChangeFrame throws on anything PutDigits cannot store, and ChangePin sends the frame and
 * has DecodePinReply map the two reply bytes, which PinReplyMessage turns into the user's text.
 */
#include "setup/PINCode.h"

#include "platform/SerialPort.h"

#include <stdexcept>

namespace vantorel {

namespace {

void PutDigits(QByteArray &frame, int offset, const QString &pin)
{
    if (pin.size() != 4) throw std::invalid_argument("Pin Must Be 4 Digits !!!");
    for (int i = 0; i < 4; ++i) {
        const QChar c = pin.at(i);
        if (c < u'0' || c > u'9')
            throw std::invalid_argument(
                QStringLiteral("'%1' is not a valid integer value").arg(c).toStdString());
        // The digit's value is stored, not its character: "1234" becomes 01 02 03 04.
        frame[offset + i] = char(c.unicode() - u'0');
    }
}

bool IsFourDigits(const QString &pin)
{
    if (pin.size() != 4) return false;
    for (QChar c : pin)
        if (c < u'0' || c > u'9') return false;
    return true;
}

}  // namespace

QString CheckPinChange(const QString &oldPin, const QString &newPin1, const QString &newPin2)
{
    // The equality check covers the second new PIN, so only the first one is checked for digits
    // below.
    if (newPin1.size() != 4) return QStringLiteral("New Pin Must Be 4 Digits !!!");
    if (newPin1 != newPin2) return QStringLiteral("New Pins Not Equal !!!");
    // Refused here rather than sending a frame the controller would read as another PIN.
    if (!IsFourDigits(oldPin)) return QStringLiteral("Old Pin Must Be 4 Digits !!!");
    if (!IsFourDigits(newPin1)) return QStringLiteral("New Pin Must Be 4 Digits !!!");
    return {};
}

QByteArray BuildPinChangeFrame(const QString &oldPin, const QString &newPin1,
                               const QString &newPin2)
{
    QByteArray frame(kPinFrameSize, '\0');
    frame[0] = char(0x82);
    frame[1] = char(0x18);
    PutDigits(frame, 2, oldPin);
    PutDigits(frame, 6, newPin1);
    // The new PIN goes in twice, once from each field, and byte 14 stays zero.
    PutDigits(frame, 10, newPin2);
    return frame;
}

TPinReply DecodePinReply(const QByteArray &reply)
{
    // Only an exact two-byte AC reply counts. AC with any other second byte, or any other length,
    // is NoAnswer.
    if (reply.size() == 2 && quint8(reply[0]) == 0xAC) {
        if (reply[1] == 0x02) return TPinReply::Changed;
        if (reply[1] == 0x03) return TPinReply::Refused;
    }
    return TPinReply::NoAnswer;
}

QString PinReplyMessage(TPinReply reply)
{
    switch (reply) {
    case TPinReply::Changed: return QStringLiteral("Pin Change OK..");
    case TPinReply::Refused: return QStringLiteral("Pin Change Error..");
    case TPinReply::NoAnswer: break;
    }
    return QStringLiteral("Connection Failed !!!!");
}

TPinReply ChangePin(ISerialPort &port, const QString &oldPin, const QString &newPin1,
                    const QString &newPin2)
{
    // This throws before the port is touched, so a bad PIN leaves the port's time-outs as they
    // were.
    const QByteArray frame = BuildPinChangeFrame(oldPin, newPin1, newPin2);
    port.SetTimeouts({90000, 9000, 500, 500, 500});
    QByteArray reply;
    // A failed purge or a short write skips the read, which leaves an empty reply that decodes as
    // NoAnswer.
    if (port.Purge() && port.Write(frame) == frame.size()) reply = port.Read(2);
    // The port is reset whatever the exchange gave.
    port.SetTimeouts(TSerialTimeouts::All(500));
    return DecodePinReply(reply);
}

}  // namespace vantorel
