/*
 * Parses the controller's identity frame into EID, model and firmware numbers, and supplies the
 * fixed request and reply byte strings for the USB and access point paths.
 */
#include "setup/DeviceIdentity.h"

namespace vantorel {

namespace {

// Reads through quint8, so bytes of 0x80 and above come out as 128..255 rather than negative
// before they are shifted.
quint32 Byte(const QByteArray &bytes, int index) { return quint8(bytes.at(index)); }

}  // namespace

QByteArray UsbIdentityRequest() { return QByteArray("\x75\x0F", 2); }
QByteArray AccessPointIdentityRequest() { return QByteArrayLiteral("EIQE"); }
QByteArray UsbPingRequest() { return QByteArray("\x80\x40", 2); }
QByteArray UsbPingReply() { return QByteArrayLiteral("MN"); }

bool IsValidDeviceIdentity(qint32 eid, qint32 model)
{
    return eid != 0 && model >= 4 && model <= 10;
}

bool ParseIdentityFrame(const QByteArray &bytes, quint8 header0, quint8 header1,
                        TWizardIdentity &identity)
{
    identity = {};
    if (bytes.size() != kIdentityFrameSize) return false;
    if (Byte(bytes, 0) != header0 || Byte(bytes, 1) != header1) return false;

    // Filled into a local, so the caller's identity is written only once the frame proves valid.
    TWizardIdentity parsed;
    // Bytes 2..5 are read high byte first: 00 00 01 02 gives an EID of 258.
    parsed.EID = qint32((Byte(bytes, 2) << 24) | (Byte(bytes, 3) << 16) | (Byte(bytes, 4) << 8)
                        | Byte(bytes, 5));
    parsed.Model = qint32(Byte(bytes, 6));
    parsed.Firmware = qint32(Byte(bytes, 7));
    // The marker is "FWV" in bytes 13..15, 1 in byte 16 and 0 in byte 19. With it, bytes 17..18
    // hold the firmware: 01 2C gives 300 in place of byte 7, while 03 E8 gives 1000 and byte 7
    // stays.
    const bool extended = bytes.mid(13, 3) == "FWV" && Byte(bytes, 16) == 1 && Byte(bytes, 19) == 0;
    if (extended) {
        const quint32 wide = (Byte(bytes, 17) << 8) | Byte(bytes, 18);
        // Larger values are not firmware numbers; the one-byte field stays.
        if (wide <= 999) parsed.Firmware = qint32(wide);
    }
    // Bytes 8..10 are read high byte first: 01 02 03 gives 66051.
    parsed.WiFiFirmware = qint32((Byte(bytes, 8) << 16) | (Byte(bytes, 9) << 8) | Byte(bytes, 10));

    if (!IsValidDeviceIdentity(parsed.EID, parsed.Model)) return false;
    identity = parsed;
    return true;
}

bool IsAcknowledged(const QByteArray &reply)
{
    return reply.size() == 2 && quint8(reply.at(0)) == 0xAA && quint8(reply.at(1)) == 0x01;
}

}  // namespace vantorel
