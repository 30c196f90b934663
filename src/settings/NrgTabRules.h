#pragma once
// Display rules of the NRG tab that need no widget: the current market price label, the enabling
// of the 0..10 V output controls by the data source, the SSV minimum and the direction buttons.
#include "charts/PriceRow.h"
#include "monitoring/MyReadIsolation.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace vantorel {

// Items of ComboDataFrom.
enum TNrgDataFrom { nrgInverter = 0, nrgInverterAndBms = 1, nrgMeterLF = 2, nrgSunlightSensor = 3, nrgMeterDTSU = 4 };

// ComboDataFromChange: which 0..10 V controls the data source leaves usable.
struct TOut010Enabling {
    bool limitPairs = false;   // Edit010MaxCurrent, Edit010MinVoltage, their check boxes, ComboBox010DataFrom
    bool gridPair = false;     // Edit010MaxGridVoltage, CheckBox010MaxGridVoltage
    bool clearChecks = false;  // the three check boxes are cleared
};
TOut010Enabling Out010EnablingFor(int dataFromItem);

// TrackBar1Change: the SSV minimum is kept within 100..2800.
int LimitSsvMin(int value);
QString SsvMinText(int value);

// ">" and "<" swap; any other text stays.
QString ToggledDirection(const QString &text);

// The hour of the market day `now` falls in: hours elapsed since midnight in Warsaw, so the
// autumn day with 25 hours reads index 6 at 05:30 and the spring day with 23 reads 4.
int MarketHourIndex(const QDateTime &now);

inline const QString MarketPriceStage = QStringLiteral("market-price");

// What LabelEnergyPrice shows for one read of the current price row.
struct TMarketPriceView {
    QString text;                    // "--" or "0.412 zł/kWh"
    std::optional<quint32> colour;   // ARGB; none for "--" (the label keeps its colour)
    TPriceReadResult result = prNotRead;  // FMarketPriceResult
    QString logLine;                 // for the start-up log under "market-price"; empty for none
};
// `source` is the checked radio button (1 RCE, 2 Fixing I, 3 Fixing II, 4 Pstryk, 0 none).
TMarketPriceView MarketPriceView(TPriceReadResult read, const TPriceRow &row, int source, int hourIndex);

inline constexpr quint32 PriceHighColour = 0xFFFFFFFF;   // above 100 per MWh
inline constexpr quint32 PriceLowColour = 0xFFFFA500;    // above 0
inline constexpr quint32 PriceNegativeColour = 0xFFFF0000;

}  // namespace vantorel
