// A request to the location picker's local server, as any local program may send it. The first
// byte chooses: the rest as the whole request, or as the query of a "/select" from the server's
// own page, with or without the run's token in front. Only a complete head within the limit,
// from the server's own page, is answered with anything but a refusal; a head with a bare line
// end is refused as soon as it shows, never waited on; only a "/select" with the token, two plain
// numbers, a name within its bound that shows as written and a time zone name in the zone
// database's form hands a point over, and only while a window waits for one.
#include "charts/LocationMap.h"
#include "FuzzInput.h"

#include <QLocale>
#include <cmath>

using namespace vantorel;

namespace {

// A line feed without a carriage return before it, or a carriage return with something else
// after it: such a head can never end.
bool BareLineEnd(QByteArrayView bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) return true;
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] != '\n') return true;
    }
    return false;
}

// Embeddings, overrides, isolates and the three directional marks.
bool ReordersText(QChar c)
{
    switch (c.direction()) {
    case QChar::DirLRE: case QChar::DirRLE: case QChar::DirLRO: case QChar::DirRLO: case QChar::DirPDF:
    case QChar::DirLRI: case QChar::DirRLI: case QChar::DirFSI: case QChar::DirPDI:
        return true;
    default:
        return c.unicode() == 0x200E || c.unicode() == 0x200F || c.unicode() == 0x061C;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    constexpr quint16 Port = 18765;
    // The token in the dictionary and the corpus.
    const QByteArray token("5c0f6a1e9b2d47c8a3e1f0b6d9c2e7a45c0f6a1e9b2d47c8a3e1f0b6d9c2e7a4");
    if (size == 0) return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QByteArray query = data[0] & 2 ? "token=" + token + '&' + rest : rest;
    const QByteArray received =
        data[0] & 1 ? "GET /select?" + query + " HTTP/1.1\r\nHost: 127.0.0.1:18765\r\n\r\n" : rest;

    const std::optional<TMapAnswer> waiting = AnswerMapRequest(received, {Port, token, true});
    const std::optional<TMapAnswer> idle = AnswerMapRequest(received, {Port, token, false});
    const QByteArray otherToken(64, 'a');
    const std::optional<TMapAnswer> otherRun = AnswerMapRequest(received, {Port, otherToken, true});
    FUZZ_CHECK(waiting.has_value() == idle.has_value());
    FUZZ_CHECK(waiting.has_value() == otherRun.has_value());
    const QByteArrayView within = QByteArrayView(received).first(qMin(received.size(), MapRequestHeadLimit));
    const qsizetype end = within.indexOf("\r\n\r\n");
    if (!waiting) {
        FUZZ_CHECK(end < 0 && received.size() < MapRequestHeadLimit);
        FUZZ_CHECK(!BareLineEnd(received));
        return 0;
    }
    if (waiting->status == 431) FUZZ_CHECK(end < 0);
    if (end >= 0) FUZZ_CHECK(waiting->status != 431);
    FUZZ_CHECK(!idle->selection);
    FUZZ_CHECK(!otherRun->selection || received.contains("token=" + otherToken));
    if (waiting->status == 200) {
        FUZZ_CHECK(received.startsWith("GET /"));
        FUZZ_CHECK(received.contains("127.0.0.1:18765") || received.contains("localhost:18765"));
        FUZZ_CHECK(!BareLineEnd(within.first(end + 4)));
    }
    if (waiting->selection) {
        const TMapSelection &s = *waiting->selection;
        FUZZ_CHECK(waiting->status == 200);
        FUZZ_CHECK(received.contains("token=" + token));
        FUZZ_CHECK(std::isfinite(s.Latitude) && std::isfinite(s.Longitude));
        FUZZ_CHECK(s.Name.size() <= MapNameLimit && s.Timezone.size() <= MapTimezoneLimit);
        for (const QString &text : {s.Name, s.Timezone}) {
            for (QChar c : text) FUZZ_CHECK(c.category() != QChar::Other_Control && c != QChar::LineSeparator);
            FUZZ_CHECK(text.isValidUtf16());
        }
        // The name shows in the order it was written; the zone is a zone database name.
        for (QChar c : s.Name) FUZZ_CHECK(!ReordersText(c));
        for (const QString &part : s.Timezone.split(QLatin1Char('/'))) {
            if (s.Timezone.isEmpty()) break;
            FUZZ_CHECK(!part.isEmpty() && part.at(0).isLetter() && part.at(0).unicode() < 128);
            for (QChar c : part) FUZZ_CHECK(c.unicode() < 128 && (c.isLetterOrNumber() || QStringLiteral("._+-").contains(c)));
        }
        // The point goes into the page's address and the page reads it back the same.
        const QUrlQuery page(MapPageUrl(Port, token, s.Latitude, s.Longitude, s.Timezone, s.Name));
        FUZZ_CHECK(page.queryItemValue(QStringLiteral("token")).toLatin1() == token);
        FUZZ_CHECK(QLocale::c().toDouble(page.queryItemValue(QStringLiteral("lat"))) == s.Latitude);
        FUZZ_CHECK(QLocale::c().toDouble(page.queryItemValue(QStringLiteral("lon"))) == s.Longitude);
        FUZZ_CHECK(page.queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded) == s.Name);
        FUZZ_CHECK(page.queryItemValue(QStringLiteral("tz"), QUrl::FullyDecoded) == s.Timezone);
    }
    return 0;
}
