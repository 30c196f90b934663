/*
 * Turns the controller's raw Wi-Fi module values into display text: a flash size kept only within
 * 1..65535 MB, read from a "_WFMB=" tag, and a version packed into three bytes.
 */
#include "monitoring/WiFiModuleInfo.h"

namespace vantorel {

int ValidFlashMB(qint64 value)
{
    return value >= 1 && value <= 65535 ? int(value) : 0;
}

int ParseFlashMB(QStringView text)
{
    static constexpr QStringView tag = u"_WFMB=";
    const qsizetype at = text.indexOf(tag);
    if (at < 0) return 0;
    qsizetype i = at + tag.size();
    const qsizetype start = i;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u < '0' || u > '9') break;
        value = value * 10 + (u - '0');
        // Returns as soon as the digits pass 65535, so a long digit run never overflows;
        // "_WFMB=70000" gives 0 at its fifth digit.
        if (value > 65535) return 0;
    }
    if (i == start) return 0;
    // The number must end the text or be followed by '_': "_WFMB=16_x" and "_WFMB=16" give 16,
    // "_WFMB=16x" gives 0.
    if (i < text.size() && text[i] != QLatin1Char('_')) return 0;
    return ValidFlashMB(value);
}

QString WiFiVersionText(quint32 packed)
{
    int hi = (packed >> 16) & 0xFF;
    int mid = (packed >> 8) & 0xFF;
    int lo = packed & 0xFF;
    auto isDigitCode = [](int b) { return b >= '0' && b <= '9'; };
    // Converted only when all three bytes are digit codes: bytes '1','2','3' give "1.2.3", as do
    // bytes 1,2,3, but '1',2,3 give "49.2.3".
    if (isDigitCode(hi) && isDigitCode(mid) && isDigitCode(lo)) {
        hi -= '0';
        mid -= '0';
        lo -= '0';
    }
    return QStringLiteral("%1.%2.%3").arg(hi).arg(mid).arg(lo);
}

QString WiFiVersionWithFlash(const QString &version, qint64 flashMB)
{
    const int mb = ValidFlashMB(flashMB);
    // An empty or "0.0.0" version, or a size outside 1..65535, comes back unchanged.
    if (version.isEmpty() || version == u"0.0.0" || mb <= 0) return version;
    return version + QStringLiteral(" (%1MB)").arg(mb);
}

}  // namespace vantorel
