// A request to the location picker's local server, as any local program may send it. The first
// byte chooses: the rest as the whole request, or as the query of a "/select" from the server's
// own page. Only a complete head within the limit, from the server's own page, is answered with
// anything but a refusal; only a "/select" with two plain numbers hands a point over, and only
// while a window waits for one.
#include "charts/LocationMap.h"
#include "FuzzInput.h"

#include <QLocale>
#include <cmath>

using namespace vantorel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    constexpr quint16 Port = 18765;
    if (size == 0) return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QByteArray received =
        data[0] & 1 ? "GET /select?" + rest + " HTTP/1.1\r\nHost: 127.0.0.1:18765\r\n\r\n" : rest;

    const std::optional<TMapAnswer> waiting = AnswerMapRequest(received, Port, true);
    const std::optional<TMapAnswer> idle = AnswerMapRequest(received, Port, false);
    FUZZ_CHECK(waiting.has_value() == idle.has_value());
    const qsizetype end = received.indexOf("\r\n\r\n");
    if (!waiting) {
        FUZZ_CHECK(end < 0 && received.size() < MapRequestHeadLimit);
        return 0;
    }
    FUZZ_CHECK((waiting->status == 431) == (end < 0 || end + 4 > MapRequestHeadLimit));
    FUZZ_CHECK(!idle->selection);
    if (waiting->status == 200) {
        FUZZ_CHECK(received.startsWith("GET /"));
        FUZZ_CHECK(received.contains("127.0.0.1:18765") || received.contains("localhost:18765"));
    }
    if (waiting->selection) {
        const TMapSelection &s = *waiting->selection;
        FUZZ_CHECK(waiting->status == 200);
        FUZZ_CHECK(std::isfinite(s.Latitude) && std::isfinite(s.Longitude));
        // The point goes into the page's address and the page reads it back the same.
        const QUrlQuery page(MapPageUrl(Port, s.Latitude, s.Longitude, s.Timezone, s.Name));
        FUZZ_CHECK(QLocale::c().toDouble(page.queryItemValue(QStringLiteral("lat"))) == s.Latitude);
        FUZZ_CHECK(QLocale::c().toDouble(page.queryItemValue(QStringLiteral("lon"))) == s.Longitude);
        FUZZ_CHECK(page.queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded) == s.Name);
        FUZZ_CHECK(page.queryItemValue(QStringLiteral("tz"), QUrl::FullyDecoded) == s.Timezone);
    }
    return 0;
}
