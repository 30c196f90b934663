#pragma once
// The controller's 20-byte identity frame, its validity rule and the acknowledgement of a
// configuration frame. Pure functions: they see only the bytes they are given.
#include <QByteArray>
#include <QtGlobal>

namespace vantorel {

// All four zero means no identity is known.
struct TWizardIdentity {
    qint32 EID = 0;
    qint32 Model = 0;
    qint32 Firmware = 0;
    qint32 WiFiFirmware = 0;

    bool IsKnown() const { return EID != 0 || Model != 0 || Firmware != 0 || WiFiFirmware != 0; }
    bool operator==(const TWizardIdentity &) const = default;
};

// Header bytes of the identity frame on each path.
inline constexpr quint8 kUsbIdentityHeader0 = 0x76;
inline constexpr quint8 kUsbIdentityHeader1 = 0x11;
inline constexpr quint8 kAccessPointIdentityHeader0 = 0xC1;
inline constexpr quint8 kAccessPointIdentityHeader1 = 0xB2;
inline constexpr int kIdentityFrameSize = 20;

// Requests and the ping reply.
QByteArray UsbIdentityRequest();          // 75 0F
QByteArray AccessPointIdentityRequest();  // "EIQE"
QByteArray UsbPingRequest();              // 80 40
QByteArray UsbPingReply();                // "MN"

// EID not 0 and model 4..10.
bool IsValidDeviceIdentity(qint32 eid, qint32 model);

// Accepts a frame of exactly 20 bytes whose first two bytes are the given header and whose
// identity is valid. A refused frame leaves all four values 0.
bool ParseIdentityFrame(const QByteArray &bytes, quint8 header0, quint8 header1,
                        TWizardIdentity &identity);

// Exactly AA 01.
bool IsAcknowledged(const QByteArray &reply);

// What the registration window shows of the identity the device link reads.
class IDeviceIdentityDisplay {
public:
    virtual ~IDeviceIdentityDisplay() = default;
    virtual void SetDeviceIdentity(qint32 eid, qint32 model) = 0;
    virtual void ClearDeviceIdentity() = 0;
};

}  // namespace vantorel
