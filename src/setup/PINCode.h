#pragma once
// The controller's PIN change over the USB link: a 15-byte frame 82 18, the old PIN, the new
// PIN twice (one byte per digit), 0; answered AC 02 (changed) or AC 03 (refused).
#include <QByteArray>
#include <QString>

namespace vantorel {

class ISerialPort;

enum class TPinReply { Changed, Refused, NoAnswer };

inline constexpr int kPinFrameSize = 15;

// Checks of the typed PINs before anything is sent; empty when they may be sent.
QString CheckPinChange(const QString &oldPin, const QString &newPin1, const QString &newPin2);

// The frame; throws std::invalid_argument when a PIN is not four digits.
QByteArray BuildPinChangeFrame(const QString &oldPin, const QString &newPin1,
                               const QString &newPin2);

TPinReply DecodePinReply(const QByteArray &reply);
// "Pin Change OK..", "Pin Change Error.." or "Connection Failed !!!!".
QString PinReplyMessage(TPinReply reply);

// Sends the frame under the PIN change's time-outs, makes one read of 2 bytes and leaves the
// port with 500 ms for all five time-outs.
TPinReply ChangePin(ISerialPort &port, const QString &oldPin, const QString &newPin1,
                    const QString &newPin2);

}  // namespace vantorel
