/*
 * Converts controller firmware versions between packed integers and "major.minor" text, using two
 * layouts chosen by size. It also takes the version from a device's "_FW=" text when that text
 * agrees with the 16-bit field.
 */
#include "monitoring/FirmwareVersionInfo.h"

#include <algorithm>

namespace vantorel {

namespace {

bool IsDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

}  // namespace

int VersionMajor(int number)
{
    // 612 gives major 6 and minor 12; 7123 gives 7 and 123.
    return number < 1000 ? number / 100 : number / 1000;
}

int VersionMinor(int number)
{
    return number < 1000 ? number % 100 : number % 1000;
}

int ComposeVersion(int major, int minor)
{
    // Minors of 100 or more switch to the thousands layout: (7, 123) gives 7123, (6, 12) gives
    // 612.
    return minor < 100 ? major * 100 + minor : major * 1000 + minor;
}

QString VersionText(int number)
{
    return QString::number(VersionMajor(number)) + QLatin1Char('.')
        + QString::number(VersionMinor(number));
}

bool TryParseVersionText(QStringView text, int &number)
{
    number = 0;
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    // The dot must exist and not come first, and one to three digits must follow it.
    if (dot <= 0) return false;
    const qsizetype after = text.size() - dot - 1;
    if (after < 1 || after > 3) return false;
    // The major is capped while reading so a long run of digits cannot overflow; anything
    // above 9 is refused below anyway.
    int major = 0;
    for (qsizetype i = 0; i < dot; ++i) {
        if (!IsDigit(text[i])) return false;
        major = std::min(major * 10 + (text[i].unicode() - '0'), 1000);
    }
    int minor = 0;
    for (qsizetype i = dot + 1; i < text.size(); ++i) {
        if (!IsDigit(text[i])) return false;
        minor = minor * 10 + (text[i].unicode() - '0');
    }
    // A minor of three digits is at most 999, so this check never fails after the length test.
    if (major < 4 || major > 9 || minor > 999) return false;
    number = ComposeVersion(major, minor);
    return true;
}

int VersionFromDeviceText(QStringView text, quint16 raw16)
{
    const int high = raw16 >> 8;
    // Raw 0x060C gives major 6, minor 12, so the fallback is 612.
    const int fallback = ComposeVersion(high, raw16 & 0xFF);
    static constexpr QStringView tag = u"_FW=";
    const qsizetype at = text.indexOf(tag);
    if (at < 0) return fallback;
    const qsizetype start = at + tag.size();
    qsizetype end = start;
    while (end < text.size() && (IsDigit(text[end]) || text[end] == QLatin1Char('.'))) ++end;
    // The digits must end the text or be followed by '_'.
    if (end < text.size() && text[end] != QLatin1Char('_')) return fallback;
    int parsed = 0;
    if (!TryParseVersionText(text.mid(start, end - start), parsed)) return fallback;
    // "_FW=7.300_" with a high byte of 7 gives 7300; with a high byte of 6 the fallback is kept.
    return VersionMajor(parsed) == high ? parsed : fallback;
}

bool VersionAtLeast(int number, int major, int minor)
{
    const int m = VersionMajor(number);
    return m > major || (m == major && VersionMinor(number) >= minor);
}

}  // namespace vantorel
