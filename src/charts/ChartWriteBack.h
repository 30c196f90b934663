#pragma once
// Editing single bars of the daily and monthly charts and writing the two selected day-of-month
// and month texts of one account back to the server, raising the chart job in e_command.
#include "charts/ChartData.h"
#include "common/AppConfig.h"
#include "common/BiText.h"
#include "monitoring/AnrAsyncIO.h"

#include <QString>
#include <optional>

namespace vantorel {

class ScopedConnection;

// The four bars the edit window can change: daily series 0/1, monthly series 0/1.
enum TChartBar { BarDaily1, BarDaily2, BarMonthly1, BarMonthly2 };

// Value typed × scale = stored cell: 10 for voltages and every month, else 100.
int ChartEditScale(TChartBar bar, int seriesCode);
// The stored cell for a typed text, or nothing when it is no number or its scaled value does
// not fit a four-digit cell (0..65535).
std::optional<qint32> ScaledChartValue(const QString &typed, int scale);
TBiText ChartValueRefusedText(int scale);
// Stores the value in the table cell the bar stands for; false for a bad index or code.
bool StoreChartValue(TChartModel &model, TChartBar bar, int index, int series1, int series2, qint32 value);

// Whether "Set" may write the shown tables: they must be the decoded data of the current
// single-account selection, this year, this login and session.
struct TChartWriteCheck {
    int SelectedAccount = 0;
    QString AccountLogin;  // the login of the context's account as it stands now
    int YearForChart = 0;
    int CurrentYear = 0;   // rok
    int WeekDayToShow = 0;
    int Series1 = 0;
    int Series2 = 0;
    QString SessionKey;
};
bool CanWriteChart(const TChartWriteContext &context, const TChartWriteCheck &now);

// Cells as four upper-case hex digits; empty when a value does not fit 0..65535.
QString ChartCellsText(const QVector<qint32> &values);

// One write: columns come only from the series table, values are bound.
struct TChartWriteRequest {
    QString Login;
    QString EID;
    QStringList Columns;  // Days_Chart_<1>, [Days_Chart_<2>,] Months_Chart_<1><yy>, [Months_Chart_<2><yy>]
    QStringList Texts;    // 124 or 48 characters each, same order
};
// Empty request (no columns) when a cell does not fit or a code is unknown.
TChartWriteRequest BuildChartWriteRequest(const TChartModel &model, const TChartWriteContext &context);

// e_command with the chart job (character 3) raised, the other characters kept; nothing when the
// value is empty, starts with "____" or is too short to hold character 3.
std::optional<QString> RaiseChartCommandFlag(const QString &command);

// cwSentUnconfirmed: the link broke once the write had gone to the server, and the server does
// not show that it was not taken.
enum TChartWriteOutcome { cwWritten, cwFlagRefused, cwRowMissing, cwFailed, cwSentUnconfirmed };
// The chart texts and the raised flag in one statement on `connection` (open; made from
// `config`, which a broken write asks again). error is set for cwFailed and cwSentUnconfirmed.
TChartWriteOutcome WriteChartBack(const TDatabaseConfig &config, ScopedConnection &connection,
                                  const TChartWriteRequest &request, QString *error);

using TChartWriteCompleted = std::function<void(TChartWriteOutcome outcome, const QString &error)>;
TRequestRef BeginChartWriteBack(const TDatabaseConfig &source, QObject *receiver,
                                const TChartWriteRequest &request, TChartWriteCompleted completed);

TBiText ChartWritePleaseWaitText();
// The message for an outcome (with the error text for cwFailed).
TBiText ChartWriteOutcomeText(TChartWriteOutcome outcome, const QString &error);

}  // namespace vantorel
