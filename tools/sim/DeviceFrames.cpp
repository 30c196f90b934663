/*
 * Simulates a device's three links for tests and demos. TSerialSide buffers serial bytes, cuts
 * them into requests by their first bytes, and answers ping, identity, module-type, PIN,
 * credentials and network frames. TAccessPointSession answers four-byte tagged requests and asks
 * the caller to close on an unknown tag. TUploadModule checks CRC-protected upload frames,
 * assembles an image, then reports programming progress one step per ProgrammingStep call. A
 * credentials frame stores the SSID that the next network frame uses, and TSerialSide writes a
 * changed PIN back into the profile it holds by reference.
 */
#include "DeviceFrames.h"

namespace vantorel::sim {

namespace {

// Serial requests: first byte, second byte where it decides, length.
constexpr quint8 kPing0 = 0x80, kPing1 = 0x40;
constexpr quint8 kIdentity0 = 0x75, kIdentity1 = 0x0F;
constexpr quint8 kModuleType0 = 0x74, kModuleType1 = 0x15;
constexpr quint8 kCredentials = 0x82;  // second byte 1 (static) or 2 (automatic)
constexpr quint8 kPinSecond = 0x18;    // 82 18: the PIN change
constexpr quint8 kNetwork = 0x83;
constexpr int kCredentialsSize = 63;
constexpr int kPinSize = 15;
constexpr int kNetworkLongSize = 63;   // the wizard's
// The two network frame lengths share the same header. A 30-byte frame is taken only when the line
// goes quiet, because it may be the start of a 63-byte one.
constexpr int kNetworkShortSize = 30;  // the main window's

// Access point requests.
constexpr int kTagSize = 4;
// The 80 bytes include the four-byte SECO tag.
constexpr int kSecoSize = 80;

const QByteArray kAck = QByteArray::fromHex("aa01");
const QByteArray kRefused = QByteArray::fromHex("aa00");

// Reads the byte as unsigned, so comparisons with values such as 0x80 work even where char is
// signed.
quint8 At(const QByteArray &b, int i) { return quint8(b.at(i)); }

// Writes least significant byte first, so 0x12345678 becomes 78 56 34 12.
void PutLE32(QByteArray &b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = char(v >> (8 * i));
}

quint32 GetLE32(const QByteArray &b, int at)
{
    quint32 v = 0;
    // Builds the value from the highest byte down, mirroring PutLE32.
    for (int i = 3; i >= 0; --i) v = v << 8 | At(b, at + i);
    return v;
}

// A zero-filled text field.
QByteArray Field(const QByteArray &frame, int at, int width)
{
    // The field is cut at the first zero byte. For example, "Home\0\0…" gives "Home", and a field
    // with no zero is returned at full width.
    const QByteArray f = frame.mid(at, width);
    const qsizetype end = f.indexOf('\0');
    return end < 0 ? f : f.left(end);
}

}  // namespace

TDeviceProfile DefaultDeviceProfile()
{
    TDeviceProfile p;
    p.moduleType = "AT version:3.2.0.0(s-ec2dec2 - ESP32 - Jul 28 2023 07:05:28)\r\n"
                   "SDK version:v5.0.4-dirty\r\ncompile time(5b5d6a0e):Jul 28 2023 07:05:28\r\n"
                   "Bin version:v1.4.2(WROOM-32)";
    // Entries are name, authentication code and signal strength; one entry has an empty name.
    p.networks = {{"Dom_Kowalskich", 3, -48}, {"HomeNet", 4, -57}, {"", 3, -66},
                  {"Kawiarnia Open", 0, -74}, {"Biuro-5G", 7, -81}};
    return p;
}

QByteArray IdentityFrame(const TDeviceIdentity &id, bool accessPoint)
{
    QByteArray f(20, '\0');
    f[0] = char(accessPoint ? 0xC1 : 0x76);
    f[1] = char(accessPoint ? 0xB2 : 0x11);
    // The EID is stored big-endian in bytes 2–5. Bytes 11, 12 and 19 stay zero.
    for (int i = 0; i < 4; ++i) f[2 + i] = char(quint32(id.eid) >> (24 - 8 * i));
    f[6] = char(id.model);
    f[7] = char(id.firmware & 0xFF);
    // wifiFirmware is stored as 24 bits, big-endian, in bytes 8–10. The firmware's low byte
    // appears at both 7 and 18, and its high byte at 17.
    for (int i = 0; i < 3; ++i) f[8 + i] = char(id.wifiFirmware >> (16 - 8 * i));
    f.replace(13, 3, "FWV");
    f[16] = 1;
    f[17] = char(id.firmware >> 8);
    f[18] = char(id.firmware & 0xFF);
    return f;
}

// Each network is a length byte, the SSID, the authentication byte and the RSSI as a signed byte.
// For one network "AB", auth 3, RSSI −48, the reply is a1 a2 00 05 01 06 02 41 42 03 d0.
QByteArray ScanReply(const QList<TSeenNetwork> &networks)
{
    QByteArray payload;
    for (const TSeenNetwork &n : networks) {
        payload += char(n.ssid.size());
        payload += n.ssid;
        payload += char(n.auth);
        payload += char(qint8(n.rssi));
    }
    QByteArray reply = QByteArray::fromHex("a1a2");
    reply += char(payload.size() >> 8);
    reply += char(payload.size() & 0xFF);
    reply += char(networks.size());
    reply += char(6);
    return reply + payload;
}

QByteArray ModuleTypeReply(const QByteArray &text)
{
    QByteArray reply;
    // The text goes out in 30-byte pieces, each in a 34-byte frame that carries the whole text's
    // length, not the piece's. A 70-byte text gives three frames holding 30, 30 and 10 bytes, the
    // last one zero-padded.
    for (qsizetype at = 0; at < text.size(); at += 30) {
        QByteArray frame(34, '\0');
        frame[0] = char(0x75);
        frame[1] = char(0x11);
        frame[2] = char(text.size() >> 8);
        frame[3] = char(text.size() & 0xFF);
        const QByteArray part = text.mid(at, 30);
        frame.replace(4, part.size(), part);
        reply += frame;
    }
    return reply;
}

quint32 Crc32(const QByteArray &bytes)
{
    if (bytes.isEmpty()) return 0;
    quint32 crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        crc ^= quint8(c);
        // This is the reflected CRC-32 with polynomial 0xEDB88320. The mask 0u − (crc & 1) is all
        // ones when the low bit is set, so the polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

// ---------------------------------------------------------------------------------------------

TSerialSide::TSerialSide(TDeviceProfile &profile, TEventSink events)
    : profile_(profile), events_(std::move(events))
{
}

// Appends the bytes, then drains only frames whose length is certain. A short network frame waits
// for Quiet.
QByteArray TSerialSide::Receive(const QByteArray &bytes)
{
    buffer_ += bytes;
    return Drain(false);
}

QByteArray TSerialSide::Quiet() { return Drain(true); }

// True while the buffer holds a network frame of 30–62 bytes, which could be complete or partial.
// The caller should call Quiet after a pause.
bool TSerialSide::WaitsForQuiet() const
{
    return !buffer_.isEmpty() && At(buffer_, 0) == kNetwork && buffer_.size() >= kNetworkShortSize
        && buffer_.size() < kNetworkLongSize;
}

// Sizes work as follows: −1 drops one byte and resynchronises, and 0 waits. For example, 80 40 75
// answers the ping with "MN" and keeps 75 until its second byte arrives.
QByteArray TSerialSide::Drain(bool quiet)
{
    QByteArray replies;
    while (!buffer_.isEmpty()) {
        const quint8 first = At(buffer_, 0);
        const int second = buffer_.size() > 1 ? At(buffer_, 1) : -1;
        int size = 0;  // 0: wait for more bytes
        if (first == kPing0 || first == kIdentity0 || first == kModuleType0) {
            if (second < 0) break;
            const bool known = (first == kPing0 && second == kPing1)
                || (first == kIdentity0 && second == kIdentity1)
                || (first == kModuleType0 && second == kModuleType1);
            size = known ? 2 : -1;
        } else if (first == kCredentials) {
            if (second < 0) break;
            // 82 18 is a 15-byte PIN frame and 82 01 or 82 02 is a 63-byte credentials frame. Any
            // other second byte discards the 82.
            size = second == kPinSecond ? kPinSize : (second == 1 || second == 2) ? kCredentialsSize : -1;
        } else if (first == kNetwork) {
            if (buffer_.size() >= kNetworkLongSize) size = kNetworkLongSize;
            else if (quiet && buffer_.size() >= kNetworkShortSize) size = kNetworkShortSize;
        } else {
            size = -1;
        }
        if (size < 0) {
            buffer_.remove(0, 1);  // not a request start: look for the next one
            continue;
        }
        // An incomplete frame stays in the buffer for the next Receive or Quiet.
        if (size == 0 || buffer_.size() < size) break;
        replies += Answer(buffer_.left(size));
        buffer_.remove(0, size);
    }
    return replies;
}

QByteArray TSerialSide::Answer(const QByteArray &frame)
{
    const quint8 first = At(frame, 0);
    if (first == kPing0) return QByteArrayLiteral("MN");
    if (first == kIdentity0) return IdentityFrame(profile_.identity, false);
    if (first == kModuleType0) {
        events_({{"device", "usb"}, {"request", "module type"}});
        return ModuleTypeReply(profile_.moduleType);
    }
    if (first == kCredentials && At(frame, 1) == kPinSecond) {
        QByteArray oldPin, newPin, repeated;
        bool digits = true;
        for (int i = 0; i < 4; ++i) {
            // Each of the three 4-digit groups (bytes 2, 6 and 10) holds values 0–9 that are
            // turned into ASCII digits.
            digits = digits && At(frame, 2 + i) <= 9 && At(frame, 6 + i) <= 9 && At(frame, 10 + i) <= 9;
            oldPin += char('0' + At(frame, 2 + i));
            newPin += char('0' + At(frame, 6 + i));
            repeated += char('0' + At(frame, 10 + i));
        }
        // The PIN changes only if every byte is a digit, the old PIN matches, and the new PIN
        // equals its repeat.
        const bool changed = digits && oldPin == profile_.pin && newPin == repeated;
        if (changed) profile_.pin = newPin;
        events_({{"device", "usb"}, {"request", "pin"}, {"changed", changed}});
        return QByteArray::fromHex(changed ? "ac02" : "ac03");
    }
    if (first == kCredentials) {
        // The SSID from bytes 2–31 is kept for the following network frame. An empty SSID is
        // refused at once.
        pendingSsid_ = Field(frame, 2, 30);
        return pendingSsid_.isEmpty() ? kRefused : kAck;
    }
    // The network frame: automatic addressing, or a static address as text.
    const bool dynamic = At(frame, 1) == 2;
    const bool known = dynamic || At(frame, 1) == 1;
    // A network frame is refused when its second byte is neither 1 nor 2, or when no SSID is
    // pending.
    const bool accepted = known && !pendingSsid_.isEmpty();
    QJsonObject event{{"device", "usb"}, {"request", "wifi"}, {"ssid", QString::fromUtf8(pendingSsid_)},
                      {"accepted", accepted}, {"addressing", dynamic ? "automatic" : "static"}};
    if (!dynamic) event["ip"] = QString::fromLatin1(Field(frame, 2, 18));
    events_(event);
    // Clearing the SSID means each network frame needs its own preceding credentials frame.
    pendingSsid_.clear();
    return accepted ? kAck : kRefused;
}

// ---------------------------------------------------------------------------------------------

TAccessPointSession::TAccessPointSession(const TDeviceProfile &profile, TEventSink events)
    : profile_(profile), events_(std::move(events))
{
}

QByteArray TAccessPointSession::Receive(const QByteArray &bytes, bool &close)
{
    close = false;
    buffer_ += bytes;
    QByteArray replies;
    // Works only on whole tags. Replies gathered before an unknown tag are still returned along
    // with `close`.
    while (buffer_.size() >= kTagSize) {
        const QByteArray tag = buffer_.left(kTagSize);
        if (tag == "EIQE") {
            replies += IdentityFrame(profile_.identity, true);
            buffer_.remove(0, kTagSize);
        } else if (tag == "NET2") {
            events_({{"device", "access point"}, {"request", "scan"}, {"networks", int(profile_.networks.size())}});
            replies += ScanReply(profile_.networks);
            buffer_.remove(0, kTagSize);
        } else if (tag == "SECO") {
            // An incomplete SECO frame waits in the buffer for more bytes.
            if (buffer_.size() < kSecoSize) break;
            const QByteArray frame = buffer_.left(kSecoSize);
            buffer_.remove(0, kSecoSize);
            // The SSID is in bytes 4–33, the static IPv4 octets are in 63–66, and byte 71 equal to
            // 1 selects automatic addressing.
            const QByteArray ssid = Field(frame, 4, 30);
            const bool dynamic = At(frame, 71) == 1;
            QJsonObject event{{"device", "access point"}, {"request", "wifi"}, {"ssid", QString::fromUtf8(ssid)},
                              {"accepted", !ssid.isEmpty()}, {"addressing", dynamic ? "automatic" : "static"}};
            if (!dynamic)
                event["ip"] = QStringLiteral("%1.%2.%3.%4").arg(At(frame, 63)).arg(At(frame, 64)).arg(At(frame, 65)).arg(At(frame, 66));
            events_(event);
            replies += ssid.isEmpty() ? kRefused : kAck;
        } else {
            close = true;
            buffer_.clear();
            break;
        }
    }
    return replies;
}

// ---------------------------------------------------------------------------------------------

TUploadModule::TUploadModule(TEventSink events) : events_(std::move(events)) {}

QByteArray TUploadModule::Greeting() { return QByteArrayLiteral("VTR-UPLOAD-2\r\n"); }

// The acknowledgement has the tag, session, next expected offset and status, then the CRC-32 of
// those 16 bytes, all little-endian.
QByteArray TUploadModule::Ack(quint32 session, quint32 next, quint32 status)
{
    QByteArray a(20, '\0');
    a.replace(0, 4, "U2AK");
    PutLE32(a, 4, session);
    PutLE32(a, 8, next);
    PutLE32(a, 12, status);
    PutLE32(a, 16, Crc32(a.left(16)));
    return a;
}

QByteArray TUploadModule::Frame(const QByteArray &f, bool &finished)
{
    // Status codes of the acknowledgement: 0 good, 5 refused while programming, 7 a broken frame.
    finished = false;
    // The session is read first so that even a rejected frame's acknowledgement echoes it.
    const quint32 session = GetLE32(f, 4);
    if (f.size() != kFrameSize || !f.startsWith("U2BL") || Crc32(f.left(272)) != GetLE32(f, 272))
        return Ack(session, quint32(image_.size()), 7);
    if (programming_) return Ack(session, quint32(image_.size()), 5);
    // In a start frame `offset` is the total image length; in a data frame it is the block's
    // position. The count is at bytes 12–13, the command at byte 14 and the data from byte 16.
    const quint32 offset = GetLE32(f, 8);
    const int count = At(f, 12) | (At(f, 13) << 8);
    switch (At(f, 14)) {
    case 1:  // start; the same session again asks where the module stands
        // A new session, or session 0, resets the image. A repeated start with the current nonzero
        // session keeps it, and the acknowledgement tells the sender where to resume.
        if (session != session_ || session == 0) {
            session_ = session;
            total_ = offset;
            image_.clear();
            state_ = 0;
            percent_ = 0;
        }
        return Ack(session, quint32(image_.size()), 0);
    case 2:
        // Out-of-order, empty, oversized or overrunning blocks are ignored, but still acknowledged
        // with the current length. For example, with 512 bytes held, a 256-byte block at 512
        // brings the image to 768, and a resend at 512 is ignored with next = 768.
        if (session == session_ && offset == quint32(image_.size()) && count >= 1 && count <= 256
            && offset + quint32(count) <= total_)
            image_ += f.mid(16, count);
        return Ack(session, quint32(image_.size()), 0);
    case 3: {
        // An incomplete image is acknowledged without finishing.
        if (session != session_ || quint32(image_.size()) != total_) return Ack(session, quint32(image_.size()), 0);
        finished = true;
        programming_ = true;
        state_ = 2;
        percent_ = 0;
        events_({{"device", "upload"}, {"bytes", int(image_.size())},
                 {"crc32", QString::number(Crc32(image_), 16).rightJustified(8, '0')}});
        // From here programming_ makes every frame answer status 5 until ProgrammingStep reaches
        // 100%.
        return Ack(session, quint32(image_.size()), 0) + QByteArray::fromHex("aa46");
    }
    default:
        return Ack(session, quint32(image_.size()), 7);
    }
}

QByteArray TUploadModule::ProgrammingStep()
{
    if (!programming_) return {};
    // Each call adds 10%, so ten calls finish programming. Every frame is a0 77, the percent, then
    // 1 only on the last frame.
    percent_ = qMin(100, percent_ + 10);
    QByteArray frame = QByteArray::fromHex("a077");
    frame += char(percent_);
    if (percent_ < 100) {
        frame += char(0);
        return frame;
    }
    programming_ = false;
    state_ = 3;
    events_({{"device", "upload"}, {"programmed", true}});
    frame += char(1);
    return frame;
}

QByteArray TUploadModule::Status(const QByteArray &q) const
{
    // A malformed query gets an empty reply. Percent and state are reported only for the current
    // nonzero session: state 0 after a start, 2 while programming, 3 when done.
    if (q.size() != kStatusQuerySize || !q.startsWith("U2ST") || Crc32(q.left(8)) != GetLE32(q, 8)) return {};
    const quint32 session = GetLE32(q, 4);
    const bool ours = session == session_ && session != 0;
    QByteArray r(20, '\0');
    r.replace(0, 4, "U2ST");
    PutLE32(r, 4, session);
    PutLE32(r, 8, ours ? quint32(percent_) : 0);
    PutLE32(r, 12, ours ? quint32(state_) : 0);
    PutLE32(r, 16, Crc32(r.left(16)));
    return r;
}

}  // namespace vantorel::sim
