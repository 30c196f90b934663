/*
 * Turns a value typed into a chart bar into a stored cell, checks that an edit still belongs to
 * the read it came from, and writes the edited columns back to the server with the chart job's
 * command flag. The typed text is scaled by ChartEditScale and ScaledChartValue and stored into
 * the model by StoreChartValue. Before a write, CanWriteChart compares the read's context with the
 * page, and BuildChartWriteRequest encodes the day and month columns as hex text.
 * BeginChartWriteBack runs WriteChartBack in a save task and hands its outcome and error to the
 * completion callback, and ChartWriteOutcomeText turns that outcome into the status line.
 */
#include "charts/ChartWriteBack.h"

#include "common/NumFmt.h"
#include "monitoring/DbConnection.h"
#include "monitoring/LostSave.h"
#include "settings/CommandFlags.h"

#include <QSqlError>
#include <QVariant>
#include <cmath>

namespace vantorel {

namespace {

// The largest cell: ChartCellsText writes four hex digits per cell, and ScaledChartValue refuses
// anything above it.
constexpr qint64 CellMax = 0xFFFF;

// Codes 0 and 3 are the two voltage series in the series table; their day cells hold tenths.
bool IsVoltage(int code)
{
    return code == 0 || code == 3;
}

}  // namespace

int ChartEditScale(TChartBar bar, int seriesCode)
{
    // Monthly bars are always tenths and daily bars tenths for voltages and hundredths otherwise,
    // matching the divisors the view divides by. Example: 12.5 typed on a daily PV bar is stored
    // as 1250.
    if (bar == BarMonthly1 || bar == BarMonthly2) return 10;
    return IsVoltage(seriesCode) ? 10 : 100;
}

std::optional<qint32> ScaledChartValue(const QString &typed, int scale)
{
    const std::optional<double> value = NumFmt::Parse(typed);
    // Text that does not parse, is not finite or is above 1e9 in magnitude is refused before it is
    // scaled.
    if (!value || !std::isfinite(*value) || std::abs(*value) > 1e9) return std::nullopt;
    const qint64 stored = NumFmt::Scaled(*value, scale);
    // The scaled cell must fit 0..65535, so the typed value is capped at 655.35 with scale 100 and
    // at 6553.5 with scale 10.
    if (stored < 0 || stored > CellMax) return std::nullopt;
    return qint32(stored);
}

TBiText ChartValueRefusedText(int scale)
{
    // The limit shown is 65535 divided by the scale, with two decimals for scale 100 and one
    // otherwise.
    const QString top = NumFmt::Format(double(CellMax) / scale, scale == 100 ? 2 : 1);
    return {QStringLiteral("Wartość musi być liczbą od 0 do %1.").arg(top),
            QStringLiteral("The value must be a number from 0 to %1.").arg(top)};
}

bool StoreChartValue(TChartModel &model, TChartBar bar, int index, int series1, int series2, qint32 value)
{
    // The first bar of either chart edits series1 and the second edits series2. An unknown code,
    // or an index outside the used rows 1..MonthDayCells or 1..MonthCells, leaves the model
    // untouched and returns false.
    const int code = bar == BarDaily1 || bar == BarMonthly1 ? series1 : series2;
    if (!ChartSeries(code)) return false;
    if (bar == BarDaily1 || bar == BarDaily2) {
        if (index < 1 || index > MonthDayCells) return false;
        model.Days_Data[size_t(index)][size_t(code)] = value;
    } else {
        if (index < 1 || index > MonthCells) return false;
        model.Month_Data[size_t(index)][size_t(code)] = value;
    }
    return true;
}

bool CanWriteChart(const TChartWriteContext &c, const TChartWriteCheck &now)
{
    // Every field captured at read time must still match the page: a real account (not 0), its
    // login, the weekday, both series and the session, plus the year, which must also be the
    // current year. Any change after the read blocks the write, so data read for one selection is
    // never written to another.
    return !c.EID.isEmpty() && c.Account != 0 && now.SelectedAccount == c.Account && now.AccountLogin == c.Login
           && now.YearForChart == now.CurrentYear && now.YearForChart == c.Year && now.WeekDayToShow == c.Day
           && now.Series1 == c.Series1 && now.Series2 == c.Series2 && now.SessionKey == c.Session;
}

QString ChartCellsText(const QVector<qint32> &values)
{
    QString text;
    text.reserve(4 * values.size());
    for (qint32 v : values) {
        if (v < 0 || v > CellMax) return {};
        // Each cell becomes four zero-padded upper-case hex digits: 255 gives "00FF". One cell out
        // of range empties the whole text.
        text += QString::number(v, 16).toUpper().rightJustified(4, QLatin1Char('0'));
    }
    return text;
}

TChartWriteRequest BuildChartWriteRequest(const TChartModel &model, const TChartWriteContext &context)
{
    const TChartSeriesInfo *first = ChartSeries(context.Series1);
    const TChartSeriesInfo *second = ChartSeries(context.Series2);
    // An unknown series code gives an empty request, which WriteChartBack refuses because it has
    // no columns.
    if (!first || !second) return {};
    auto days = [&](int code) {
        QVector<qint32> v;
        for (int d = 1; d <= MonthDayCells; ++d) v.append(model.Days_Data[size_t(d)][size_t(code)]);
        return ChartCellsText(v);
    };
    auto months = [&](int code) {
        QVector<qint32> v;
        for (int m = 1; m <= MonthCells; ++m) v.append(model.Month_Data[size_t(m)][size_t(code)]);
        return ChartCellsText(v);
    };
    const QString year = ChartYearSuffix(context.Year);
    TChartWriteRequest r;
    r.Login = context.Login;
    r.EID = context.EID;
    r.Columns << QStringLiteral("Days_Chart_") + first->WriteSuffix;
    r.Texts << days(context.Series1);
    // Equal series codes give one days column and one months column instead of two of each.
    if (context.Series1 != context.Series2) {
        r.Columns << QStringLiteral("Days_Chart_") + second->WriteSuffix;
        r.Texts << days(context.Series2);
    }
    r.Columns << QStringLiteral("Months_Chart_") + first->WriteSuffix + year;
    r.Texts << months(context.Series1);
    if (context.Series1 != context.Series2) {
        r.Columns << QStringLiteral("Months_Chart_") + second->WriteSuffix + year;
        r.Texts << months(context.Series2);
    }
    for (const QString &text : r.Texts) {
        // An empty text means some cell was out of range; the whole request is dropped rather than
        // sending partial columns.
        if (text.isEmpty()) return {};
    }
    return r;
}

// The flag layout is shared with the settings writer; this is the chart job's own rule.
std::optional<QString> RaiseChartCommandFlag(const QString &command)
{
    // An empty string, one starting with four underscores or one shorter than three characters is
    // refused; the UPDATE in WriteChartBack places the same first two conditions on e_command.
    if (command.isEmpty() || command.startsWith(QLatin1String("____")) || command.size() < 3) return std::nullopt;
    return WithCommandFlag(command, TCommandJob::ChartWriteBack, QLatin1Char('1'));
}

namespace {

TSqlValues AccountValues(const TChartWriteRequest &request)
{
    // Every query here binds the account's login and EID under :login and :eid.
    return {{QStringLiteral(":login"), request.Login}, {QStringLiteral(":eid"), request.EID}};
}

// Whether the write landed: the account's chart row holds the texts it sent and the chart job's
// flag is raised. The texts there with the flag down tell nothing: they may have been there
// before, or the controller may have taken the flag since.
std::optional<bool> ChartWriteOnServer(ScopedConnection &check, const TChartWriteRequest &request)
{
    // The columns are read back in request order, so value i is compared with Texts[i]. A failed
    // query gives nullopt, and a missing row or any differing text gives false.
    const std::optional<TSqlRows> rows =
        check.Run(QStringLiteral("SELECT %1 FROM vt_chart WHERE BINARY e_login=:login AND EID=:eid")
                      .arg(request.Columns.join(QStringLiteral(", "))),
                  AccountValues(request));
    if (!rows) return std::nullopt;
    if (rows->rows.isEmpty()) return false;
    for (int i = 0; i < request.Texts.size(); ++i) {
        if (rows->rows.first().value(i).toString() != request.Texts[i]) return false;
    }
    const std::optional<TSqlRows> flag = check.Run(
        QStringLiteral("SELECT SUBSTRING(e_command,%1,1) FROM vt_parameters WHERE BINARY e_login=:login AND EID=:eid")
            .arg(CommandFlagPosition(TCommandJob::ChartWriteBack)),
        AccountValues(request));
    if (!flag || flag->rows.isEmpty() || flag->rows.first().value(0).toString() != QLatin1String("1")) return std::nullopt;
    return true;
}

}  // namespace

TChartWriteOutcome WriteChartBack(const TDatabaseConfig &config, ScopedConnection &connection,
                                  const TChartWriteRequest &request, QString *error)
{
    // Columns and texts pair by index; an empty or mismatched request fails before anything is
    // sent.
    if (request.Columns.isEmpty() || request.Columns.size() != request.Texts.size()) {
        if (error) *error = QStringLiteral("EChartWrite: Invalid chart data");
        return cwFailed;
    }

    // The chart texts and the raised flag in one statement: they land both or neither, and no
    // row lock outlives it. The flag is raised on the server's own value, so a change another
    // writer or the controller makes meanwhile is kept. Column names come only from the series
    // table; every value is bound.
    QStringList sets;
    // Example item: "c.Days_Chart_PV=:v0" for the first column of series 1.
    for (int i = 0; i < request.Columns.size(); ++i) sets << QStringLiteral("c.%1=:v%2").arg(request.Columns[i]).arg(i);
    const int at = CommandFlagPosition(TCommandJob::ChartWriteBack);
    TSqlValues values = AccountValues(request);
    for (int i = 0; i < request.Texts.size(); ++i) values.append({QStringLiteral(":v%1").arg(i), request.Texts[i]});
    values.append({QStringLiteral(":login2"), request.Login});
    values.append({QStringLiteral(":eid2"), request.EID});
    QSqlError failure;
    // INSERT(p.e_command,at,1,'1') replaces the single character at position at. A command string
    // too short to hold that position matches no row, so nothing is written and the flag string
    // keeps its length.
    const std::optional<TSqlRows> written = connection.Run(
        QStringLiteral("UPDATE vt_chart c, vt_parameters p SET %1, p.e_command=INSERT(p.e_command,%2,1,'1') "
                       "WHERE BINARY c.e_login=:login AND c.EID=:eid AND BINARY p.e_login=:login2 AND p.EID=:eid2 "
                       "AND p.e_command<>'' AND LEFT(p.e_command,4)<>'____' AND CHAR_LENGTH(p.e_command)>=%2")
            .arg(sets.join(QStringLiteral(", ")))
            .arg(at),
        values, &failure);
    if (!written) {
        if (error) *error = SqlErrorText(failure);
        // A check connection and ChartWriteOnServer decide whether the failed statement landed
        // anyway.
        switch (FateOfFailedWrite(config, connection, failure,
                                  [&](ScopedConnection &check) { return ChartWriteOnServer(check, request); })) {
        case TSaveFate::Saved:
            // Only the answer was lost: the texts and their flag landed together.
            if (error) error->clear();
            return cwWritten;
        // The outcome stays open: the write may or may not be on the server.
        case TSaveFate::Unknown: return cwSentUnconfirmed;
        case TSaveFate::NotSaved: break;
        }
        return cwFailed;
    }
    if (written->affected > 0) return cwWritten;  // matched rows: every connection has CLIENT_FOUND_ROWS

    // Nothing written: tell a flag string this job may not raise from a missing row.
    const std::optional<TSqlRows> flags = connection.Run(
        QStringLiteral("SELECT e_command FROM vt_parameters WHERE BINARY e_login=:login AND EID=:eid"),
        AccountValues(request), &failure);
    if (!flags) {
        if (error) *error = SqlErrorText(failure);
        return cwFailed;
    }
    if (!RaiseChartCommandFlag(flags->rows.isEmpty() ? QString() : flags->rows.first().value(0).toString()))
        return cwFlagRefused;
    return cwRowMissing;
}

TRequestRef BeginChartWriteBack(const TDatabaseConfig &source, QObject *receiver,
                                const TChartWriteRequest &request, TChartWriteCompleted completed)
{
    auto ref = std::make_shared<TRequest>();
    // The ref is created before the task starts. A failed open reports cwFailed with the open
    // error and skips the write; otherwise WriteChartBack's outcome and error are passed to
    // completed through the returned closure.
    RunSaveTask(source, receiver, ref, [source, request, completed](ScopedConnection &connection) {
        QString error;
        TChartWriteOutcome outcome = cwFailed;
        if (!connection.OpenForWrites()) {
            error = SqlErrorText(connection.OpenError());
        } else {
            outcome = WriteChartBack(source, connection, request, &error);
        }
        return std::function<void()>([completed, outcome, error] { completed(outcome, error); });
    });
    return ref;
}

TBiText ChartWritePleaseWaitText()
{
    return {QStringLiteral("Proszę Czekać !!!!"), QStringLiteral("Please Wait !!!!")};
}

TBiText ChartWriteOutcomeText(TChartWriteOutcome outcome, const QString &error)
{
    switch (outcome) {
    case cwWritten:
        return {QStringLiteral("Zaktualizowano Dane z Wykresów"), QStringLiteral("Chart Data Update. OK")};
    case cwFlagRefused:
        // This outcome shows the same text in both languages.
        return TBiText::Same(QStringLiteral("Send Chart Failed !!"));
    case cwRowMissing:
        return {QStringLiteral("Nie zapisano danych wykresu: brak wiersza konta na serwerze."),
                QStringLiteral("Chart data not written: the account's row is missing on the server.")};
    case cwSentUnconfirmed:
        return {QStringLiteral("Połączenie przerwane po wysłaniu zapisu; dane wykresu mogą już być na serwerze."),
                QStringLiteral("The connection was lost after the save was sent; the chart data may already be on "
                               "the server.")};
    case cwFailed:
        break;
    }
    // cwFailed falls through to here, and the error text is appended unchanged.
    return {QStringLiteral("Nie zapisano danych wykresu: ") + error,
            QStringLiteral("Chart data not written: ") + error};
}

}  // namespace vantorel
