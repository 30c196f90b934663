/*
 * Makes one scripted controller with two paths, a pty serial device and a loopback access point.
 * Both are given the same identity frame, differing only in its first two bytes. Replies are built
 * byte by byte here. Frames that depend on typed values come from the setup protocol's own
 * builders, so only the exact frames the code under test would send are answered.
 */
#include "support/FakeSetupController.h"

#include "setup/WizardProtocol.h"

namespace vantorel::test {

FakeSetupController::FakeSetupController(const TWizardIdentity &identity)
{
    // The ping is answered from construction, before any identity is set.
    usb_.Answer(UsbPingRequest(), UsbPingReply());
    SetIdentity(identity);
}

QByteArray FakeSetupController::IdentityFrame(const TWizardIdentity &id, bool accessPoint)
{
    // byte 00 01 02..05 06 07 08..10 11 12 13..15 16 17..18 19
    //      hd hd EID    md fw wifi   -- -- F W V  1  ext    0
    QByteArray f(20, '\0');
    f[0] = char(accessPoint ? 0xC1 : 0x76);
    f[1] = char(accessPoint ? 0xB2 : 0x11);
    // EID goes most significant byte first; 4242 (0x1092) gives 00 00 10 92 in bytes 2 to 5.
    for (int i = 0; i < 4; ++i) f[2 + i] = char(quint32(id.EID) >> (24 - 8 * i));
    f[6] = char(id.Model);
    f[7] = char(id.Firmware);
    // Only the low 24 bits of WiFiFirmware are sent, most significant first; 3 gives 00 00 03.
    for (int i = 0; i < 3; ++i) f[8 + i] = char(quint32(id.WiFiFirmware) >> (16 - 8 * i));
    return f;
}

void FakeSetupController::SetIdentity(const TWizardIdentity &identity)
{
    usb_.Answer(UsbIdentityRequest(), IdentityFrame(identity, false));
    ap_.Answer(AccessPointIdentityRequest(), IdentityFrame(identity, true));
}

void FakeSetupController::AcceptWizardWifi(const QString &ssid, const QString &password)
{
    // One acknowledgement is used for all three Wi-Fi frames.
    const QByteArray ack = QByteArray::fromHex("aa01");
    usb_.Answer(BuildUsbCredentialsFrame(ssid, password), ack);
    usb_.Answer(BuildUsbNetworkFrame(), ack);
    ap_.Answer(BuildAccessPointFrame(ssid, password), ack);
}

void FakeSetupController::AnswerScan(const QList<QPair<QString, int>> &networks)
{
    QByteArray payload;
    // Each record is a length byte, the UTF-8 name, the auth byte and a fixed byte of -60; Home
    // with auth 3 gives 04 H o m e 03 C4.
    for (const auto &[ssid, auth] : networks) {
        const QByteArray name = ssid.toUtf8();
        payload += char(name.size());
        payload += name;
        payload += char(auth);
        payload += char(-60);
    }
    QByteArray header = QByteArray::fromHex("a1a2");
    // The header carries the payload size as two bytes, high first, then the network count; one
    // seven-byte record gives a1 a2 00 07 01 06.
    header += char(payload.size() >> 8);
    header += char(payload.size() & 0xFF);
    header += char(networks.size());
    header += char(6);
    ap_.Answer("NET2", header + payload);
}

void FakeSetupController::AnswerModuleType(const QString &text)
{
    const QByteArray bytes = text.toLatin1();
    QByteArray reply;
    // The text is cut into 30-byte pieces, each zero-padded in its own frame with the full text
    // length in bytes 2 and 3. A 45-byte text gives two frames carrying 00 2D, the second with 15
    // bytes of text. An empty text gives an empty reply.
    for (int at = 0; at < bytes.size(); at += 30) {
        QByteArray frame(34, '\0');
        frame[0] = char(0x75);
        frame[1] = char(0x11);
        frame[2] = char(bytes.size() >> 8);
        frame[3] = char(bytes.size() & 0xFF);
        const QByteArray part = bytes.mid(at, 30);
        frame.replace(4, part.size(), part);
        reply += frame;
    }
    usb_.Answer(QByteArray::fromHex("7415"), reply);
}

}  // namespace vantorel::test
