// Address and port texts: the router address and gateway of the Wi-Fi set-up and the direct-mode
// controller addresses and ports, pre-filled from the settings file that any earlier run or the
// user may have written. The frames keep their sizes, an address goes into a frame only as the
// four numbers it reads as, and the login's check agrees with what the frames and the port read.
#include "FuzzInput.h"
#include "common/LocalSettings.h"
#include "monitoring/PinFormLogin.h"
#include "setup/MainWifiFrames.h"

#include <stdexcept>

using namespace vantorel;

namespace {

std::optional<std::array<quint8, 4>> TryParseIPv4(const QString &text)
{
    try {
        return ParseIPv4(text);
    } catch (const std::invalid_argument &) {
        return std::nullopt;
    }
}

QString Dotted(const std::array<quint8, 4> &a)
{
    return QStringLiteral("%1.%2.%3.%4").arg(a[0]).arg(a[1]).arg(a[2]).arg(a[3]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    const QStringList texts = fuzz::TextFrom(data + 1, size - 1, data[0] & 1).split(QLatin1Char('\n'));
    const QString ip = texts.value(0);
    const QString gateway = texts.value(1);
    const QString port = texts.value(2);
    const bool staticIp = data[0] & 2;

    const std::optional<std::array<quint8, 4>> address = TryParseIPv4(ip);
    if (address) FUZZ_CHECK(TryParseIPv4(Dotted(*address)) == address);
    const std::optional<std::array<quint8, 4>> gate = TryParseIPv4(gateway);

    FUZZ_CHECK(BuildMainUsbNetworkFrame(ip, gateway, staticIp).size() == kMainUsbNetworkFrameSize);
    try {
        const QByteArray frame = BuildMainAccessPointFrame(QStringLiteral("net"), QStringLiteral("password"), ip,
                                                           gateway, !staticIp, true);
        FUZZ_CHECK(address && gate && frame.size() == 80);
        for (int i = 0; i < 4; ++i) {
            FUZZ_CHECK(quint8(frame[63 + i]) == (*address)[size_t(i)]);
            FUZZ_CHECK(quint8(frame[67 + i]) == (*gate)[size_t(i)]);
        }
    } catch (const std::invalid_argument &) {
        FUZZ_CHECK(!address || !gate);
    }

    const qint32 portNumber = PortFromText(port);
    if (!CheckDirectTarget(ip, port)) {
        FUZZ_CHECK(address.has_value());
        FUZZ_CHECK(portNumber >= 1 && portNumber <= 65535);
    }
    return 0;
}
