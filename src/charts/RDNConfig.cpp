/*
 * Reads and writes the configuration payload of packet type "01": hex fields at fixed offsets, an
 * optional relay section from offset 204 and an optional options tail at the very end.
 * ReadConfigPayload then ControlsFromConfig fill the editors. BuildConfigPayload rebuilds the
 * payload from the editors over the stored payload, which StoredConfigPayload must supply first,
 * copying through the fields no editor owns. ResetRDNConfigControls restores defaults but keeps
 * the relays and the protocol.
 */
#include "charts/RDNConfig.h"

#include "charts/CodecError.h"
#include "charts/PlanPackets.h"
#include "charts/Prices.h"
#include "charts/RDNCapabilities.h"
#include "charts/RDNPlanSnapshot.h"
#include "common/NumFmt.h"

namespace vantorel {

namespace {

const QString OptionsMarker = QStringLiteral("444F01");
const QString RelayMarker = QStringLiteral("524D01");
const QString SensorMarker = QStringLiteral("435701");
// The tail is the 6-character marker plus two 4-digit words.
constexpr int OptionsLength = 14;
// These counts bound the tariff and strategy read from a payload to -1..6 and -1..4.
constexpr int TariffCount = 7;
constexpr int StrategyCount = 5;

[[noreturn]] void Incomplete()
{
    throw CodecError(QStringLiteral("niekompletny pakiet konfiguracji"));
}

// The editor text is parsed, scaled, rounded half to even and limited to 0..65535; "10,5" at scale
// 100 writes 1050.
QString Word(const QString &editText, int scale)
{
    return HexWordClamped(ParseDecimalText(editText), scale);
}

QString Int16(const QString &editText)
{
    // Signed tenths: "-12,3" writes -123.
    return HexInt16Clamped(ParseDecimalText(editText), 10);
}

}  // namespace

TOptionsSplit SplitOptionsTail(const QString &text)
{
    // A tail is recognised only when the last 14 characters begin with the marker, in any case;
    // otherwise the whole text is Rest.
    if (text.size() >= OptionsLength
        && QStringView(text).right(OptionsLength).startsWith(OptionsMarker, Qt::CaseInsensitive)) {
        return {text.left(text.size() - OptionsLength), text.right(OptionsLength)};
    }
    return {text, QString()};
}

QString AppendOptionsTail(const QString &text, int distribution, int distributionOperator)
{
    // Any existing tail is dropped first, so repeated calls leave one tail; the values are limited
    // to 0..2 and 1..6.
    return SplitOptionsTail(text).Rest + OptionsMarker
           + HexWordClamped(qBound(0, distribution, 2), 1)
           + HexWordClamped(qBound(1, distributionOperator, 6), 1);
}

TOptionsTail ReadOptionsTail(const QString &payload)
{
    const QString tail = SplitOptionsTail(payload).Tail;
    TOptionsTail t;
    if (tail.isEmpty()) return t;
    // The marker fills 0..5, distribution is the word at 6 and the operator the word at 10.
    t.Distribution = qBound(0, HexWordAt(tail, 6), 2);
    t.DistributionOperator = qBound(1, HexWordAt(tail, 10), 6);
    return t;
}

QString StripRelaySection(const QString &text)
{
    QString rest = text;
    // The section needs at least 22 characters: the 6-character marker and eight 2-digit codes.
    // After it come an optional control flag and an optional 8-character sensor part.
    if (rest.size() > 21 && rest.startsWith(RelayMarker, Qt::CaseInsensitive)) {
        rest.remove(0, 22);
        // The control flag is removed only when it is "00" or "01".
        if (rest.startsWith(QStringLiteral("00")) || rest.startsWith(QStringLiteral("01"))) rest.remove(0, 2);
        if (rest.size() > 7 && rest.startsWith(SensorMarker, Qt::CaseInsensitive)) rest.remove(0, 8);
    }
    return rest;
}

TRelaySection ApplyRelaySection(const QString &payload)
{
    TRelaySection r;
    const QStringView p(payload);
    // More than 225 characters means the payload reaches 204 + 22; the codes are read at 210..225.
    if (payload.size() > 225 && p.mid(204, 6).compare(RelayMarker, Qt::CaseInsensitive) == 0) {
        for (int i = 0; i < 8; ++i) {
            const int code = HexByteAt(payload, 210 + 2 * i);
            bool taken = false;
            for (int j = 0; j < i; ++j) taken = taken || r.Codes[size_t(j)] == code;
            // A code already held by an earlier box is skipped, as is anything outside 1..11,
            // except RelayAnalogue in box 0; a skipped box keeps TRelaySection's default.
            if ((code >= 1 && code <= 11 && !taken) || (code == RelayAnalogue && i == 0)) {
                r.Codes[size_t(i)] = code;
            }
        }
    }
    const QStringView control = p.mid(226, 2);
    // The flag sits at 226..227; a payload too short to hold it counts as on, and any value but
    // "00" counts as on.
    r.InverterControl = payload.size() <= 227 || control != u"00";
    if (p.mid(228, 6).compare(SensorMarker, Qt::CaseInsensitive) == 0) {
        // The sensor marker sits at 228..233 and its value at 234..235; a missing value or one
        // outside 1..3 becomes 1.
        const int sensor = payload.size() >= 236 ? HexByteAt(payload, 234) : 1;
        r.Sensor = sensor >= 1 && sensor <= 3 ? sensor : 1;
    }
    return r;
}

// Writes 32 characters: marker, eight codes, flag, sensor marker, sensor. Invalid codes are
// written as 0, but duplicates are not removed here.
QString BuildRelaySection(const TRelaySection &relays, int protocol)
{
    QString s = RelayMarker;
    for (int i = 0; i < 8; ++i) {
        const int code = relays.Codes[size_t(i)];
        const bool valid = (code >= 0 && code <= 11) || (code == RelayAnalogue && i == 0);
        s += HexByte(valid ? code : 0);
    }
    // Control is written on only when the protocol supports it.
    s += relays.InverterControl && SupportsRDNInverterControl(protocol) ? QStringLiteral("01")
                                                                        : QStringLiteral("00");
    s += SensorMarker;
    s += relays.Sensor == 2 ? QStringLiteral("02") : relays.Sensor == 3 ? QStringLiteral("03")
                                                                        : QStringLiteral("01");
    return s;
}

int RelayComboCode(const QString &itemText, bool allowAnalogue)
{
    const QString t = itemText.trimmed().toUpper();
    if (allowAnalogue && t == QStringLiteral("0..10V")) return RelayAnalogue;
    if (t.startsWith(QStringLiteral("REL"))) {
        // "REL7" gives 7, "REL20" gives 11, and a suffix that is no number gives 0.
        return int(qBound(qint64(0), NumFmt::ParseInt(QStringView(t).mid(3)).value_or(0), qint64(11)));
    }
    return 0;
}

QString RelayItemText(int code, bool allowAnalogue)
{
    if (code == RelayAnalogue && allowAnalogue) return QStringLiteral("0..10V");
    if (code >= 1 && code <= 11) return QStringLiteral("REL%1").arg(code);
    return QStringLiteral("BRAK");
}

QStringList RelayComboItems(bool allowAnalogue)
{
    // Order is BRAK, then 0..10V when allowed, then REL1..REL11, so RELn sits at item n, or n+1
    // with the analogue item.
    QStringList items{QStringLiteral("BRAK")};
    if (allowAnalogue) items << QStringLiteral("0..10V");
    for (int n = 1; n <= 11; ++n) items << QStringLiteral("REL%1").arg(n);
    return items;
}

TRDNConfig ReadConfigPayload(const QString &payload)
{
    // Scales: capacity in hundredths, MinSOC, water temperature and prices in signed tenths,
    // latitude and longitude in signed ten-thousandths. The words at 8 and 40 are not read here.
    if (payload.size() < ConfigMinimumLength) Incomplete();
    TRDNConfig c;
    c.PVPower = HexWordAt(payload, 0);
    c.BatteryCapacity = HexWordAt(payload, 4) / 100.0;
    c.MinSOC = HexWordAt(payload, 12) / 10.0;
    c.ChargeMin = HexWordAt(payload, 16);
    c.ChargeMax = HexWordAt(payload, 20);
    c.SellMin = HexWordAt(payload, 24);
    c.SellMax = HexWordAt(payload, 28);
    c.HeaterPower = HexWordAt(payload, 32);
    c.BufferSize = HexWordAt(payload, 36);
    c.TargetWaterTemp = HexInt16At(payload, 44) / 10.0;
    c.MinPrice = HexInt16At(payload, 48) / 10.0;
    c.SalePrice = HexInt16At(payload, 52) / 10.0;
    c.Tariff = qBound(-1, HexWordAt(payload, 56), TariffCount - 1);
    c.Strategy = qBound(-1, HexWordAt(payload, 60), StrategyCount - 1);
    c.Switches = quint16(HexWordAt(payload, 64));
    c.Latitude = HexLongAt(payload, 68) / 10000.0;
    c.Longitude = HexLongAt(payload, 76) / 10000.0;
    // The buy prices at 196 and 200 exist only when the payload reaches offset 204.
    c.HasBuyPrices = payload.size() > 203;
    if (c.HasBuyPrices) {
        c.DontBuyAbove = HexInt16At(payload, 196) / 10.0;
        c.BuyBelow = HexInt16At(payload, 200) / 10.0;
    }
    c.Relays = ApplyRelaySection(payload);
    c.Options = ReadOptionsTail(payload);
    return c;
}

// Trailing zeros after the separator are dropped, and then the separator if nothing follows it, so
// 20.00 at 2 decimals becomes "20".
QString FormatUpTo(double value, int decimals)
{
    QString s = NumFmt::Format(value, decimals);
    if (s.contains(NumFmt::DecimalSeparator)) {
        while (s.endsWith(QLatin1Char('0'))) s.chop(1);
        if (s.endsWith(NumFmt::DecimalSeparator)) s.chop(1);
    }
    return s;
}

TRDNConfigControls ControlsFromConfig(const TRDNConfig &c, TRDNConfigControls shown)
{
    // Starts from the shown controls, so Protocol and anything not carried by the payload stay as
    // they are.
    TRDNConfigControls k = std::move(shown);
    k.PVPower = QString::number(c.PVPower);
    k.BatteryCapacity = FormatUpTo(c.BatteryCapacity, 2);
    k.MinSOC = FormatUpTo(c.MinSOC, 1);
    k.ChargeMin = QString::number(c.ChargeMin);
    k.ChargeMax = QString::number(c.ChargeMax);
    k.SellMin = QString::number(c.SellMin);
    k.SellMax = QString::number(c.SellMax);
    k.HeaterPower = QString::number(c.HeaterPower);
    k.BufferSize = QString::number(c.BufferSize);
    k.TargetWaterTemp = FormatUpTo(c.TargetWaterTemp, 1);
    k.MinPrice = FormatUpTo(c.MinPrice, 1);
    k.SalePrice = FormatUpTo(c.SalePrice, 1);
    if (c.HasBuyPrices) {
        k.DontBuyAbove = FormatUpTo(c.DontBuyAbove, 1);
        k.BuyBelow = FormatUpTo(c.BuyBelow, 1);
    }
    k.Tariff = c.Tariff;
    k.Strategy = c.Strategy;
    // Kept switches are left out of the check boxes; BuildConfigPayload takes them from the stored
    // payload instead.
    k.CheckedSwitches = c.Switches & quint16(~KeptSwitchMask);
    // Used only to validate the coordinates: (0, 0) or off-globe values become the default
    // location's coordinates. The name and time zone are discarded.
    const TRDNLocation location = SetRDNLocation(TRDNLocation{}, c.Latitude, c.Longitude,
                                                 QStringLiteral("Pozycja instalacji"), QStringLiteral("auto"));
    k.Latitude = location.Latitude;
    k.Longitude = location.Longitude;
    k.Relays = c.Relays;
    k.Distribution = c.Options.Distribution;
    k.DistributionOperator = c.Options.DistributionOperator;
    return k;
}

void ResetRDNConfigControls(TRDNConfigControls &k)
{
    // Saved before the reset and restored after it, since the reset would otherwise clear them.
    const TRelaySection relays = k.Relays;
    const int protocol = k.Protocol;
    k = TRDNConfigControls{};
    k.PVPower = QStringLiteral("5000");
    k.BatteryCapacity = QStringLiteral("10");
    k.MinSOC = QStringLiteral("20");
    k.ChargeMin = QStringLiteral("2300");
    k.ChargeMax = QStringLiteral("8000");
    k.SellMin = QStringLiteral("800");
    k.SellMax = QStringLiteral("6000");
    k.HeaterPower = QStringLiteral("2000");
    k.BufferSize = QStringLiteral("200");
    k.TargetWaterTemp = QStringLiteral("60");
    k.MinPrice = QStringLiteral("400");
    k.SalePrice = QStringLiteral("600");
    k.DontBuyAbove = QStringLiteral("400");
    k.BuyBelow = QStringLiteral("200");
    k.Tariff = 3;
    k.Strategy = 0;
    k.Distribution = 0;
    k.DistributionOperator = 1;
    k.Relays = relays;
    k.Protocol = protocol;
}

QString StoredConfigPayload(const QString &storedText)
{
    // A blank stored text yields a minimum-length run of '0' characters; otherwise a damaged
    // packet raises CodecError from UnpackPacket.
    const QString payload = storedText.trimmed().isEmpty()
                                ? QString(ConfigMinimumLength, QLatin1Char('0'))
                                : UnpackPacket(storedText, PacketType::Config);
    if (payload.size() < ConfigMinimumLength) Incomplete();
    return payload;
}

QString BuildConfigPayload(const QString &stored, const TRDNConfigControls &k)
{
    if (stored.size() < ConfigMinimumLength) Incomplete();
    // Kept bits come from the stored payload and editable bits from the check boxes. Sale and
    // arbitrage are added only for a protocol that is not buy-only, so a buy-only inverter never
    // gets them written.
    quint16 switches = quint16(HexWordAt(stored, 64)) & KeptSwitchMask;
    switches |= k.CheckedSwitches & (SwitchDontSale | SwitchDontBuyAbove | SwitchBuyBelow
                                     | SwitchEnableBattery | SwitchEnableHeater | SwitchEnablePVExport);
    if (!IsRDNBuyOnly(k.Protocol)) switches |= k.CheckedSwitches & (SwitchSale | SwitchEnableArbitrage);

    QString p;
    p.reserve(stored.size() + 64);
    p += Word(k.PVPower, 1);
    p += Word(k.BatteryCapacity, 100);
    // The output follows ReadConfigPayload's offsets: 0, 4, copied 8, 12, six words 16..36, copied
    // 40, 44/48/52, tariff 56, strategy 60, switches 64, latitude and longitude 68 and 76, copied
    // 84..195, 196, 200, relays 204.
    p += stored.mid(8, 4);
    p += Word(k.MinSOC, 10);
    for (const QString *edit : {&k.ChargeMin, &k.ChargeMax, &k.SellMin, &k.SellMax, &k.HeaterPower, &k.BufferSize}) {
        p += Word(*edit, 1);
    }
    p += stored.mid(40, 4);
    p += Int16(k.TargetWaterTemp) + Int16(k.MinPrice) + Int16(k.SalePrice);
    // A tariff or strategy of -1 is written as 0, the lowest value a word field holds.
    p += HexWordClamped(k.Tariff, 1) + HexWordClamped(k.Strategy, 1);
    p += HexWordClamped(switches, 1);
    p += HexInt32Clamped(k.Latitude, 10000) + HexInt32Clamped(k.Longitude, 10000);
    p += stored.mid(84, 112);
    p += Int16(k.DontBuyAbove) + Int16(k.BuyBelow);
    p += BuildRelaySection(k.Relays, k.Protocol);
    // The stored text after offset 204, with its old relay section stripped, goes through
    // AppendPlanSnapshot with a default TPlanSnapshot; AppendOptionsTail then replaces any tail at
    // the very end.
    const QString further = AppendPlanSnapshot(StripRelaySection(stored.mid(204)), TPlanSnapshot{});
    return AppendOptionsTail(p + further, k.Distribution, k.DistributionOperator);
}

int PriceSourceNumber(bool rce, bool fixing1, bool fixing2, bool pstryk)
{
    // The first checked flag wins, in the order RCE, Fixing1, Fixing2, Pstryk; none checked gives
    // PriceSourceNone.
    if (rce) return PriceSourceRCE;
    if (fixing1) return PriceSourceFixing1;
    if (fixing2) return PriceSourceFixing2;
    if (pstryk) return PriceSourcePstryk;
    return PriceSourceNone;
}

}  // namespace vantorel
