// Rows of the server's price table: the hourly texts the day chart and the AI plan read, and the
// current price the NRG tab shows. Every text is the server's, whatever wrote it there.
#include "FuzzInput.h"
#include "charts/PriceRow.h"
#include "charts/Prices.h"
#include "settings/NrgTabRules.h"

using namespace vantorel;

namespace {

// Every part between "R"s counts, so a non-empty text gives one value more than it has marks.
void CheckHourlyList(const QString &text)
{
    const QVector<double> values = ParseHourlyList(text);
    FUZZ_CHECK(values.size() == (text.isEmpty() ? 0 : text.count(QLatin1Char('R')) + 1));
    for (double v : values) FUZZ_CHECK(std::isfinite(v));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2) return 0;
    const int source = data[0] % 6;             // 0..4 and one no radio button has
    const int hourIndex = int(data[1] % 28) - 2;  // also outside 0..23
    const QStringList texts = QString::fromUtf8(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2))
                                  .split(QLatin1Char('\n'));
    TPriceRow row;
    row.EPrice = texts.value(0);
    row.Average = texts.value(1);
    row.Fixing1 = texts.value(2);
    row.Fixing2 = texts.value(3);

    for (const QString *t : {&row.Average, &row.Fixing1, &row.Fixing2}) CheckHourlyList(*t);
    FUZZ_CHECK(std::isfinite(ParseLocaleNumber(row.EPrice)));

    const std::optional<THourlyPrices> prices = SelectHourlyPrices(row, source);
    const bool averageFull = ParseHourlyList(row.Average).size() >= 24;
    if (!prices) FUZZ_CHECK(!averageFull);
    if (prices) {
        for (double p : *prices) FUZZ_CHECK(std::isfinite(p));
        FUZZ_CHECK(PriceStepPoints(*prices).size() == 48);
    }

    for (TPriceReadResult read : {prLoaded, prNoData}) {
        const TMarketPriceView view = MarketPriceView(read, row, source, hourIndex);
        if (read != prLoaded || !row.EPrice.contains(QLatin1Char('_'))) {
            FUZZ_CHECK(view.text == QStringLiteral("--") && !view.colour);
            FUZZ_CHECK(view.result == (read == prLoaded ? prNoData : read));
        } else {
            FUZZ_CHECK(view.result == prLoaded && view.colour);
            FUZZ_CHECK(view.text.endsWith(QStringLiteral(" zł/kWh")));
        }
    }
    return 0;
}
