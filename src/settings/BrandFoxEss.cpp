// FoxESS H3: settings block "_FX1" (10 words), snapshot block "_FXR" (76 words, shown only),
// write block "_FX2" (7 words).
#include "settings/BrandOptionBlocks.h"

#include "common/DeviceTextFields.h"
#include "common/NumFmt.h"
#include "settings/BrandBlockParts.h"
#include "settings/InverterProtocols.h"

#include <algorithm>

namespace vantorel {

using namespace brand;

namespace {

// Word counts passed to ParseMarkerWords for "_FX1" and "_FXR"; the snapshot indexes in
// AppendSnapshot reach word 75, the last of the 76.
constexpr int FoxWords = 10;
constexpr int FoxSnapshotWords = 76;

// Word 2 of "_FX1".
constexpr int ModelUnknown = 0;
// Values of word 2: BuildFoxOptions accepts only Legacy or Full, FoxModeEnabled needs Full, and
// BrandBlockRequired tests the same 1 and 2 as literals.
constexpr int ModelLegacy = 1;
constexpr int ModelFull = 2;

// Checked before anything is stored. Word 0 holds the flags (bits 0..2), 5 the manual power in W,
// 6 the SOC limit, 7 the duration in minutes, 8 the bus address and 9 the port. Words 1 and 3 are
// not range-checked here.
bool FoxWordsValid(const QVector<quint16> &w)
{
    return w[0] <= 7 && w[2] <= 2 && w[4] <= 2 && w[5] <= 10000 && w[6] >= 10 && w[6] <= 100
        && w[7] >= 1 && w[7] <= 60 && w[8] >= 1 && w[8] <= 247 && w[9] <= 1;
}

QString Signed(quint16 word)
{
    return NumFmt::FormatInt(ToSigned16(word));
}

QString SignedTenths(quint16 word)
{
    return TenthsText(ToSigned16(word));
}

// Adds three consecutive signed words in qint64, so no 16-bit sum can overflow; words 100, -50 and
// 20 give "70".
QString PhaseSum(const QVector<quint16> &x, int first)
{
    return NumFmt::FormatInt(qint64(ToSigned16(x[first])) + ToSigned16(x[first + 1])
                             + ToSigned16(x[first + 2]));
}

// flags is word 0 of "_FX1": bit value 2 marks the live measurements as current and bit value 4
// the energy counters. Each half adds either its lines or a one-line notice.
void AppendSnapshot(QStringList &memo, quint16 flags, const QVector<quint16> &x)
{
    if (flags & 2) {
        memo << QStringLiteral("Snapshot from last successful inverter read:");
        memo << QStringLiteral("State: %1; BMS: %2; meter: %3").arg(x[41]).arg(x[42]).arg(x[43]);
        memo << QStringLiteral("Battery: %1 V; %2 A; %3 W; SOC %4%")
                    .arg(SignedTenths(x[34]), SignedTenths(x[35]), Signed(x[36]))
                    .arg(x[38]);
        memo << QStringLiteral("Temperatures: inverter %1; internal %2; battery %3 C")
                    .arg(SignedTenths(x[32]), SignedTenths(x[33]), SignedTenths(x[37]));
        memo << QStringLiteral("Power: inverter %1; meter %2; load %3; EPS %4 W")
                    .arg(PhaseSum(x, 12), PhaseSum(x, 26), PhaseSum(x, 29), PhaseSum(x, 22));
        // Fault words are x[44]..x[51], numbered 1..8.
        for (int n = 1; n <= 8; ++n) {
            memo << QStringLiteral("Fault %1: 0x%2").arg(n).arg(HexWord(x[43 + n]));
        }
    } else {
        memo << QStringLiteral("Live measurements unavailable/stale.");
    }
    if (flags & 4) {
        static const char *const names[8] = {"PV", "Battery charge", "Battery discharge", "Feed-in",
                                             "Consumption", "Output", "Input", "Load"};
        memo << QStringLiteral("Energy snapshot [kWh], total / today:");
        for (int k = 0; k < 8; ++k) {
            // Each counter takes three words from index 52: high and low halves of a 32-bit total,
            // then today's value, all in tenths of kWh. For k = 1 these are words 55, 56 and 57; a
            // high word of 1 and a low word of 0 give 65536 tenths, shown as 6553.6.
            const quint32 total = (quint32(x[52 + 3 * k]) << 16) | x[53 + 3 * k];
            const quint16 today = x[54 + 3 * k];
            memo << QStringLiteral("%1: %2 / %3")
                        .arg(QLatin1String(names[k]), TenthsText(total), TenthsText(today));
        }
    } else {
        memo << QStringLiteral("Energy counters unavailable.");
    }
}

}  // namespace

// Readiness is cleared first, so a failed parse leaves nothing writable. The memo is set to an
// empty list, so a failed read still clears earlier memo lines.
TBrandView ReadFoxOptions(QStringView data, const TBrandReadContext &ctx, TBrandState &state)
{
    TBrandView view;
    state.FFoxConfigReady = false;
    view.memo = QStringList();

    QVector<quint16> w;
    if (!ParseMarkerWords(data, u"_FX1", FoxWords, w)) {
        view.memo = QStringList{QStringLiteral("FoxESS: wymagane nowe firmware Vantorel i odczyt ustawien.")};
        return view;
    }
    if (!FoxWordsValid(w)) return view;

    // The whole block is kept even when bit 0 is clear; BuildFoxOptions reads the model, address
    // and port back from it but refuses while the ready flag is false.
    std::copy(w.begin(), w.end(), state.FFoxConfig.begin());
    state.FFoxConfigReady = (w[0] & 1) != 0;
    state.FFoxConfigLogin = ctx.optionsLogin.trimmed();

    TModePriorityLists lists = *ReadTextModeLists(u"FOXH", BrandProtocol::FoxH3);
    // Word 3 is the work-mode index and word 4 the battery-control index.
    lists.mode.SelectIndex(w[3]);
    lists.priority.SelectIndex(w[4]);
    view.mode = lists.mode;
    view.priority = lists.priority;
    // The charging-current, utility-current and charge-voltage controls carry the manual power,
    // SOC limit and duration; BuildFoxOptions reads the same three fields back.
    view.chargingCurrent =
        TChoiceList::Picking(IntRangeTexts(100, 10000, 100), NumFmt::FormatInt(w[5]));
    view.utilityCurrent = TChoiceList::Picking(IntRangeTexts(10, 100), NumFmt::FormatInt(w[6]));
    view.chargeVoltage = NumFmt::FormatInt(w[7]);

    QStringList memo;
    memo << QStringLiteral("FoxESS AIO-H3 | protocol %1").arg(w[1]);
    memo << QStringLiteral("Manual control only. Auto returns control to the inverter.");
    memo << QStringLiteral("Charge stops at SOC >= limit; discharge at SOC <= limit.");
    memo << QStringLiteral("Native timeout: 30 s; manual duration: 1..60 min.");
    // The full model (2) adds no line.
    if (w[2] == ModelUnknown) memo << QStringLiteral("Unknown protocol/model: read-only.");
    if (w[2] == ModelLegacy) memo << QStringLiteral("Legacy AIO: work-mode selection unavailable.");

    QVector<quint16> snapshot;
    // A missing or short "_FXR" block adds no lines at all, not even the "unavailable" notices.
    if (ParseMarkerWords(data, u"_FXR", FoxSnapshotWords, snapshot)) AppendSnapshot(memo, w[0], snapshot);
    view.memo = memo;
    return view;
}

bool FoxModeEnabled(const TBrandState &s, bool inverterChecked)
{
    // A work-mode word above 2 keeps ComboMode locked.
    return inverterChecked && s.FFoxConfigReady && s.FFoxConfig[2] == ModelFull && s.FFoxConfig[3] <= 2;
}

QString BuildFoxOptions(const TBrandState &s, const TBrandTabValues &v, TBiText *refusal)
{
    TRefusal no(refusal);
    const auto &r = s.FFoxConfig;
    // Checks run in order, and the first failure fills the refusal and returns the empty text.
    if (!s.FFoxConfigReady || !LoginMatches(s.FFoxConfigLogin, v.optionsLogin)) return no.Unread("FoxEss H3");
    if (!AddressMatches(v, r[8], r[9])) return no.Address(r[8], r[9]);
    if (r[2] != ModelLegacy && r[2] != ModelFull) {
        return no.Because({QStringLiteral("Model FoxESS nieznany: ustawienia tylko do odczytu"),
                           QStringLiteral("FoxESS model unknown: the settings are read only")});
    }

    // Sent instead of a mode index whenever ComboMode may not be changed.
    qint64 mode = 0xFFFF;  // the inverter keeps its work mode
    if (FoxModeEnabled(s, v.inverterChecked)) {
        if (v.modeIndex < 0 || v.modeIndex > 2) return no.Choose({QStringLiteral("Tryb pracy"), QStringLiteral("Work mode")});
        mode = v.modeIndex;
    }
    // With the inverter unchecked, control is forced to 0, the Auto index named in the message
    // below.
    const qint64 control = v.inverterChecked ? v.priorityIndex : 0;
    if (control < 0 || control > 2) {
        return no.Choose({QStringLiteral("Sterowanie baterią"), QStringLiteral("Battery control")});
    }
    const TBiText powerName{QStringLiteral("Moc wymuszenia [W]"), QStringLiteral("Manual power [W]")};
    const qint64 power = IntOr(v.chargingCurrentText);
    if (power < 0 || power > 10000) return no.Range(powerName, 0, 10000, 0, " W");
    // A zero power is allowed only together with Auto.
    if (power == 0 && control != 0) {
        return no.Because({QStringLiteral("%1 musi byc wieksza od 0, gdy sterowanie baterią nie jest Auto").arg(powerName.pl),
                           QStringLiteral("%1 must be above 0 unless battery control is Auto").arg(powerName.en)});
    }
    const qint64 soc = IntOr(v.utilityCurrentText);
    if (soc < 10 || soc > 100) return no.Range({QStringLiteral("Graniczny SOC [%]"), QStringLiteral("SOC limit [%]")}, 10, 100, 0, " %");
    const qint64 minutes = IntOr(v.chargeVoltageText);
    if (minutes < 1 || minutes > 60) {
        return no.Range({QStringLiteral("Czas wymuszenia [min]"), QStringLiteral("Manual duration [min]")}, 1, 60, 0, " min");
    }

    // Address and port are echoed from the read. For example, a kept mode, control 1, 3000 W, 80
    // %, 15 min, address 1 and port 1 give {65535, 1, 3000, 80, 15, 1, 1}.
    return WriteBlock(QStringLiteral("_FX2"), {mode, control, power, soc, minutes, r[8], r[9]});
}

TBiText FoxSaveMessage()
{
    return TBiText::Same(QStringLiteral(
        "FoxESS: odczytaj ustawienia po zmianie adresu/portu. Moc 1..10000 W, SOC 10..100%, czas "
        "1..60 min."));
}

}  // namespace vantorel
