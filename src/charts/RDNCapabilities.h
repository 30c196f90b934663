#pragma once
// What the inverter behind each protocol lets the planner do, the relay outputs that may serve
// only one plan action, and the installation's location.
#include "common/BiText.h"

#include <QString>
#include <array>

namespace vantorel {

// By the item index of the inverter protocol list; false for an index outside 0..31.
bool SupportsRDNInverterControl(int protocol);
bool SupportsRDNSale(int protocol);
// Control allowed, sale not.
bool IsRDNBuyOnly(int protocol);

inline constexpr int RelayBoxCount = 8;  // CW, KW, KS, MG, PV, BD, SW, SS

// The first other relay box holding the sender's relay (same item text, any case, both above
// item 0), or -1.
int FindDuplicateRelay(const std::array<int, RelayBoxCount> &itemIndexes,
                       const std::array<QString, RelayBoxCount> &itemTexts, int sender);
// The message naming the item and the action of the box that already holds it.
TBiText DuplicateRelayMessage(const QString &itemText, int holderBox);

// What the RDN tab enables and shows for the login, the loaded data and the inverter.
struct TRDNEnabling {
    bool ControlsEnabled = false;         // every edit, check box and button of the tab
    bool RelayMapActive = false;          // the eight relay boxes
    bool InverterControlEnabled = false;  // otherwise the check box is also cleared
    bool SaleEnabled = false;             // the sale and arbitrage check boxes
    bool ClearSale = false;               // buy-only inverter: sale and arbitrage are cleared
    TBiText RelayMapTitle;
    TBiText InverterControlCaption;
};
TRDNEnabling RDNControlsEnabling(bool isLoginOK, const QString &loadedLogin,
                                 const QString &currentLogin, int deviceModel, int protocol,
                                 bool srneReady);

struct TRDNLocation {
    double Latitude = 52.2297;
    double Longitude = 21.0122;
    QString Name = QStringLiteral("Warszawa");
    QString Timezone = QStringLiteral("Europe/Warsaw");

    bool operator==(const TRDNLocation &) const = default;
};

// The location after a choice: Warszawa for (0, 0) or coordinates off the globe; the time
// zone stays the previous one when none is given.
TRDNLocation SetRDNLocation(const TRDNLocation &previous, double latitude, double longitude,
                            const QString &name, const QString &timezone);
// "52,2297, 21,0122"
QString RDNLocationCoordsText(const TRDNLocation &location);

}  // namespace vantorel
