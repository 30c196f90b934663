/*
 * Answers per-protocol capability questions from two bit masks and derives from them, together
 * with the login and device model, what the RDN tab enables and the captions it shows. It also
 * finds a relay already held by another box, with the message naming that box's action. It checks
 * a chosen installation location, keeping the previous time zone when none is given.
 */
#include "charts/RDNCapabilities.h"

#include "charts/PlanPackets.h"
#include "common/NumFmt.h"

#include <cmath>

namespace vantorel {

namespace {

// PI30-2400, MODBUS, GROWATT 5x, VOLT/MUST, PI18-2400, DEYE 3F, DEYE 1F, MODBUS2S, GROWATT 6x,
// GoodWE, SRNE, PI30-9600, Hoymiles, Sandisolar, JSD Solar, Felicity.
constexpr quint32 ControlMask = 0x120F7BF;
// DEYE 3F, DEYE 1F, GoodWE, Hoymiles, Felicity.
constexpr quint32 SaleMask = 0x10044A0;

// The range check keeps the shift below 32; shifting a 32-bit value by 32 or more is undefined.
bool InMask(quint32 mask, int protocol)
{
    return protocol >= 0 && protocol < 32 && (mask >> protocol) & 1u;
}

}  // namespace

bool SupportsRDNInverterControl(int protocol)
{
    return InMask(ControlMask, protocol);
}

bool SupportsRDNSale(int protocol)
{
    return InMask(SaleMask, protocol);
}

bool IsRDNBuyOnly(int protocol)
{
    return SupportsRDNInverterControl(protocol) && !SupportsRDNSale(protocol);
}

TRDNEnabling RDNControlsEnabling(bool isLoginOK, const QString &loadedLogin,
                                 const QString &currentLogin, int deviceModel, int protocol,
                                 bool srneReady)
{
    // The protocol with this index is also allowed control only once srneReady is true.
    constexpr int SrneProtocol = 12;
    TRDNEnabling e;
    e.ControlsEnabled = isLoginOK;
    // Needs a successful login, a non-empty loaded login equal to the current one (case-sensitive)
    // and a device model of at least 7.
    e.RelayMapActive = isLoginOK && !loadedLogin.isEmpty() && loadedLogin == currentLogin && deviceModel >= 7;
    const bool controlAllowed = SupportsRDNInverterControl(protocol) && (protocol != SrneProtocol || srneReady);
    // Inverter control also requires the active relay map, so it is off whenever the map is.
    e.InverterControlEnabled = e.RelayMapActive && controlAllowed;
    const bool buyOnly = IsRDNBuyOnly(protocol);
    // Sale depends only on the login and on buy-only, not on the relay map; ClearSale is set for a
    // buy-only protocol even without a login.
    e.SaleEnabled = isLoginOK && !buyOnly;
    e.ClearSale = buyOnly;
    e.RelayMapTitle = e.RelayMapActive
                          ? TBiText{QStringLiteral("PRZYPISANIE WYJSC RDN"), QStringLiteral("RDN OUTPUT MAPPING")}
                          : TBiText{QStringLiteral("PRZYPISANIE WYJSC RDN - FUNKCJA NIEAKTYWNA W TEJ WERSJI URZADZENIA"),
                                      QStringLiteral("RDN OUTPUT MAPPING - FUNCTION INACTIVE IN THIS DEVICE VERSION")};
    e.InverterControlCaption =
        buyOnly ? TBiText{QStringLiteral("Sterowanie falownikiem - tylko zakup (KW/KS)"),
                            QStringLiteral("Inverter control - buy only (KW/KS)")}
                : TBiText{QStringLiteral("Wykonuj sterowanie falownikiem (KW/KS/SW/SS)"),
                            QStringLiteral("Execute inverter control (KW/KS/SW/SS)")};
    return e;
}

int FindDuplicateRelay(const std::array<int, RelayBoxCount> &itemIndexes,
                       const std::array<QString, RelayBoxCount> &itemTexts, int sender)
{
    // An invalid sender, or one left at item 0, never reports a duplicate; other boxes at item 0
    // are skipped too, so several empty boxes never clash.
    if (sender < 0 || sender >= RelayBoxCount || itemIndexes[size_t(sender)] <= 0) return -1;
    for (int i = 0; i < RelayBoxCount; ++i) {
        if (i == sender || itemIndexes[size_t(i)] <= 0) continue;
        if (itemTexts[size_t(i)].compare(itemTexts[size_t(sender)], Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

TBiText DuplicateRelayMessage(const QString &itemText, int holderBox)
{
    // The box index is clamped to 0..7 and used as a PlanActions position, so box order must
    // follow action order; box 2 names "KS - kup szybko".
    const TPlanAction &action = PlanActions()[size_t(qBound(0, holderBox, RelayBoxCount - 1))];
    return {QStringLiteral("%1 jest juz przypisane do akcji %2. Wybor przywrocono na BRAK.")
                .arg(itemText, action.Name.pl),
            QStringLiteral("%1 is already assigned to action %2. Selection was reset to NONE.")
                .arg(itemText, action.Name.en)};
}

TRDNLocation SetRDNLocation(const TRDNLocation &previous, double latitude, double longitude,
                            const QString &name, const QString &timezone)
{
    // Coordinates within 1e-6 of zero count as unset.
    const bool atZero = std::fabs(latitude) < 1e-6 && std::fabs(longitude) < 1e-6;
    // Written so that a NaN coordinate also falls back.
    const bool onGlobe = latitude >= -90 && latitude <= 90 && longitude >= -180 && longitude <= 180;
    if (atZero || !onGlobe) return TRDNLocation{};
    // A given time zone replaces the previous one only when it is not blank, and is then stored
    // untrimmed.
    TRDNLocation location{latitude, longitude, name, previous.Timezone};
    if (!timezone.trimmed().isEmpty()) location.Timezone = timezone;
    return location;
}

QString RDNLocationCoordsText(const TRDNLocation &location)
{
    return NumFmt::Format(location.Latitude, 4) + QStringLiteral(", ") + NumFmt::Format(location.Longitude, 4);
}

}  // namespace vantorel
