/*
 * Shared helpers behind the brand readers and builders: clearing every brand's ready flag, turning
 * typed text into tenths, and deciding whether a save appends a brand's write block or its empty
 * marker. In the brand namespace, WordsAtFirst and RangedMarkerWords pull fixed-width hex words
 * out of the read text, the text helpers format tenths and fill choice lists, and WriteBlock packs
 * a builder's values into a write block. TRefusal lets a builder record the reason for a refusal
 * and return the empty text in one statement, so every failed check ends the builder at once.
 */
#include "settings/BrandOptionBlocks.h"

#include "common/DeviceTextFields.h"
#include "common/NumFmt.h"
#include "settings/BrandBlockParts.h"

#include <cmath>

namespace vantorel {

void TBrandState::ClearAllReady()
{
    // Only the flags are reset; configs, logins and FNeoProtocol keep their values.
    FNeoReady = false;
    FDeyeHvReady = false;
    FHoymConfigReady = false;
    FSrneReady = false;
    FFoxConfigReady = false;
    FJsdReady = false;
    FFelicityReady = false;
}

// "54,5" gives 545. "54.55" gives 545.5 scaled, which is 0.5 from the nearest whole number, so the
// result is -1. The 0.000001 tolerance absorbs binary rounding, as in 0.1 * 10.
int TenthsFromText(QStringView text)
{
    const std::optional<double> v = NumFmt::Parse(text);
    if (!v || *v < 0 || *v > 1000) return -1;
    const double scaled = *v * 10;
    const double nearest = std::round(scaled);
    if (std::fabs(scaled - nearest) > 0.000001) return -1;
    return int(nearest);
}

bool TBrandView::IsEmpty() const
{
    // An engaged memo holding an empty list still counts as set, so such a view is not empty.
    return !mode && !priority && !chargingCurrent && !utilityCurrent && !lowReturn && !fullReturn
        && !ifbatCurrent && !tariff1Current && !tariff2Current && !invVoltageItem
        && !rebuildCurrentLists && !chargingCurrentPick && !utilityCurrentPick && !chargeVoltage
        && !floatVoltage && !cutOff && !memo;
}

bool BrandBlockRequired(const TBrandState &s, const TBrandTabValues &v)
{
    switch (v.protocolIndex) {
    case BrandProtocol::DeyeHv:
        // Deye HV voltage item 3 requires the block even when nothing was read, so the save then
        // depends on its builder.
        return v.invVoltageItem == 3 || s.FDeyeHvReady;
    case BrandProtocol::Felicity:
        return s.FFelicityReady && v.inverterChecked;
    case BrandProtocol::Jsd:
        return s.FJsdReady && v.inverterChecked;
    case BrandProtocol::FoxH3:
        // FoxESS needs model 1 or 2 but does not look at the inverter checkbox.
        return s.FFoxConfigReady && (s.FFoxConfig[2] == 1 || s.FFoxConfig[2] == 2);
    case BrandProtocol::SolaxX3:
    case BrandProtocol::SolaxX1:
        return s.FNeoReady && v.inverterChecked;
    case BrandProtocol::Hoymiles:
        return s.FHoymConfigReady;
    default:
        return false;
    }
}

bool BrandBlockReady(const TBrandState &s, int protocolIndex)
{
    switch (protocolIndex) {
    case BrandProtocol::DeyeHv: return s.FDeyeHvReady;
    case BrandProtocol::Felicity: return s.FFelicityReady;
    case BrandProtocol::Jsd: return s.FJsdReady;
    case BrandProtocol::FoxH3: return s.FFoxConfigReady;
    case BrandProtocol::SolaxX3:
    // Also compares FNeoProtocol, so an X1 read does not count as ready for X3.
    case BrandProtocol::SolaxX1: return s.FNeoReady && s.FNeoProtocol == protocolIndex;
    case BrandProtocol::Hoymiles: return s.FHoymConfigReady;
    default: return false;
    }
}

QString BrandEmptyMarker(int protocolIndex)
{
    // Deye HV and SRNE have no empty marker and get the empty text.
    switch (protocolIndex) {
    case BrandProtocol::Felicity: return QStringLiteral("_FL0_");
    case BrandProtocol::Jsd: return QStringLiteral("_JS0_");
    case BrandProtocol::FoxH3: return QStringLiteral("_FX0_");
    case BrandProtocol::SolaxX3: return QStringLiteral("_SN0_");
    case BrandProtocol::SolaxX1: return QStringLiteral("_SX0_");
    case BrandProtocol::Hoymiles: return QStringLiteral("_HY0_");
    default: return {};
    }
}

namespace brand {

qint64 IntOr(QStringView text, qint64 def)
{
    const std::optional<qint64> v = NumFmt::ParseInt(text);
    return v ? *v : def;
}

bool LoginMatches(const QString &stored, const QString &optionsLogin)
{
    return stored.trimmed() == optionsLogin.trimmed();
}

bool AddressMatches(const QString &invAddrText, int portIndex, int addrWord, int portWord)
{
    // The address text is compared as an integer and the port by index.
    return IntOr(invAddrText) == addrWord && portIndex == portWord;
}

bool AddressMatches(const TBrandTabValues &values, int addrWord, int portWord)
{
    return AddressMatches(values.invAddrText, values.portIndex, addrWord, portWord);
}

// Whole-number arithmetic: the return lists format thousands of these on every read.
QString TenthsText(qint64 tenths)
{
    const qint64 whole = tenths / 10;
    const qint64 rest = tenths % 10;
    // C++ division truncates toward zero: 545 gives 54.5 and -545 gives -54.5. For -5, whole is 0
    // and rest is -5, so "-0" is needed to give -0.5.
    QString s = (tenths < 0 && whole == 0) ? QStringLiteral("-0") : NumFmt::FormatInt(whole);
    return s + NumFmt::DecimalSeparator + QChar(u'0' + char16_t(rest < 0 ? -rest : rest));
}

QString ShortTenthsText(qint64 tenths)
{
    // 100 gives "10" and 105 gives "10.5".
    return tenths % 10 == 0 ? NumFmt::FormatInt(tenths / 10) : TenthsText(tenths);
}

QStringList IntRangeTexts(int from, int to, int step)
{
    QStringList out;
    // For example, (10, 120, 10) gives 12 texts, "10" to "120".
    for (int v = from; v <= to; v += step) out << NumFmt::FormatInt(v);
    return out;
}

QStringList TenthsRangeTexts(int fromTenths, int toTenths)
{
    QStringList out;
    out.reserve(toTenths - fromTenths + 1);
    for (int t = fromTenths; t <= toTenths; ++t) out << TenthsText(t);
    return out;
}

std::optional<QVector<quint16>> RangedMarkerWords(QStringView data, QStringView marker,
                                                  std::span<const TWordRange> ranges)
{
    QVector<quint16> w;
    if (!ParseMarkerWords(data, marker, int(ranges.size()), w)) return std::nullopt;
    for (qsizetype i = 0; i < w.size(); ++i) {
        // Any single word outside its range rejects the whole block.
        if (w[i] < ranges[size_t(i)].min || w[i] > ranges[size_t(i)].max) return std::nullopt;
    }
    return w;
}

std::optional<QVector<quint16>> WordsAtFirst(QStringView data, QStringView marker, int count,
                                             bool anyCase, bool needUnderscore)
{
    // Only the first occurrence of the marker is used. Each word is four hex digits with the high
    // digit first, so "0230" is 0x0230 = 560.
    const qsizetype at = data.indexOf(marker);
    if (at < 0) return std::nullopt;
    const qsizetype start = at + marker.size();
    const qsizetype end = start + 4 * qsizetype(count);  // the character after the words
    // At least one character must follow the words even when needUnderscore is false.
    if (end >= data.size()) return std::nullopt;
    if (needUnderscore && data[end] != QLatin1Char('_')) return std::nullopt;
    QVector<quint16> words(count);
    for (int i = 0; i < count; ++i) {
        quint16 w = 0;
        for (int k = 0; k < 4; ++k) {
            const char16_t c = data[start + 4 * i + k].unicode();
            int d = -1;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
            else if (anyCase && c >= 'a' && c <= 'f') d = c - 'a' + 10;
            if (d < 0) return std::nullopt;
            w = quint16((w << 4) | d);
        }
        words[i] = w;
    }
    return words;
}

QString WriteBlock(const QString &marker, const QVector<qint64> &values)
{
    QVector<quint16> words;
    words.reserve(values.size());
    for (qint64 v : values) {
        // One value outside 0..65535 makes the whole block empty, without filling any refusal.
        if (v < 0 || v > 0xFFFF) return {};
        words.push_back(quint16(v));
    }
    return BuildMarkerBlock(marker, words);
}

QString TRefusal::Because(const TBiText &why)
{
    // out_ may be null; the empty return lets a builder return this result directly.
    if (out_) *out_ = why;
    return {};
}

QString TRefusal::Range(const TBiText &field, double from, double to, int decimals, const char *unit)
{
    return Because(RangeRefusal(field, {from, to, decimals}, QString::fromUtf8(unit)));
}

QString TRefusal::Unread(const char *brand)
{
    const QString name = QString::fromUtf8(brand);
    return Because({QStringLiteral("Ustawienia %1 nie zostały odczytane dla tego konta: odczytaj ustawienia falownika").arg(name),
                    QStringLiteral("The %1 settings were not read for this account: read the inverter settings").arg(name)});
}

QString TRefusal::Choose(const TBiText &field)
{
    return Because(ChoiceRefusal(field));
}

QString TRefusal::Address(int addrWord, int portWord)
{
    // Port word 1 is named RS-485 and any other value RS-232.
    const QString port = portWord == 1 ? QStringLiteral("RS-485") : QStringLiteral("RS-232");
    return Because({QStringLiteral("Adres falownika i port: blok odczytano dla adresu %1 i portu %2; odczytaj "
                                   "ustawienia ponownie po ich zmianie")
                        .arg(addrWord)
                        .arg(port),
                    QStringLiteral("Inverter Address and Port: the block was read for address %1 and port %2; read "
                                   "the settings again after changing them")
                        .arg(addrWord)
                        .arg(port)});
}

}  // namespace brand
}  // namespace vantorel
