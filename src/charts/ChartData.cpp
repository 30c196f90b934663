/*
 * Decodes the server's chart rows for up to three accounts into the chart model, where every row
 * text is a run of four-hex-digit cells. LoadChartRowStrings gives each checked account zero
 * texts, then copies its row texts, zeroes any text whose date differs from the shared reference
 * date, and pads the rest. Get_MYSQL_Chart_Data sums each cell over the checked accounts with
 * 32-bit wraparound, then fills the day series, the outage marks read from account 1's PV text,
 * and the day-of-month and month tables. It works on a copy and assigns it only at the end, so a
 * thrown CodecError leaves the caller's model as it was.
 */
#include "charts/ChartData.h"

#include "charts/CodecError.h"
#include "common/DeviceTextFields.h"
#include "common/NumFmt.h"

#include <cmath>

namespace vantorel {

namespace {

// Up to ten outage records are read, one for each slot of TOutage No_Power.
constexpr int MaxOutages = 10;
constexpr int OutageStart = 572;  // 0-based place of the first record, cell 143
// Record i starts at 572 + 7i: an 'N', then hour, minute and length, each as two hex digits.
constexpr int OutageRecordLength = 7;

// Cell k is characters 4k to 4k+3; past the end of the text the view is short or empty and parses
// as 0.
qint32 Cell(const QString &text, int k)
{
    return ParseChartHexValue(QStringView(text).mid(4 * k, 4));
}

// Sums wrap like 32-bit integers; overflow must not be undefined.
qint32 Wrap(qint64 sum)
{
    // Cuts the 64-bit sum to its low 32 bits, e.g. 2147483648 becomes -2147483648.
    return qint32(quint32(quint64(sum)));
}

// Points outside 0..143, or past the series' length, are dropped without error.
void SetPoint(QVector<double> &series, int x, double y)
{
    if (x >= 0 && x < DayCells && x < series.size()) series[x] = y;
}

// Keeps the left axis at least 200 above every value, e.g. 950 raises an axis of 800 to 1150 and
// leaves one of 1200 alone.
void RaiseAxis(double &axis, qint32 value)
{
    const double top = double(value) + 200;
    if (top > axis) axis = top;
}

// Needs exactly two hex digits at the given place; if the text ends first, the short field is
// rejected too.
int OutageByte(const QString &text, int at)
{
    quint32 v = 0;
    const QStringView field = QStringView(text).mid(at, 2);
    if (!ParseHexStrict(field, v) || field.size() != 2) {
        throw CodecError(QStringLiteral("'$%1' is not a valid integer value").arg(field));
    }
    return int(v);
}

}  // namespace

// Gives an account only when exactly one box is checked and that account is available, e.g. boxes
// {false, true, true} return 0 as soon as the third is seen.
int SelectedChartAccount(bool loginWindowExists, bool serverMode, bool loggedIn,
                         const std::array<bool, 3> &checkBoxes, const std::array<bool, 3> &available)
{
    if (!loginWindowExists || !serverMode || !loggedIn) return 0;
    int account = 0;
    for (int i = 0; i < 3; ++i) {
        if (!checkBoxes[size_t(i)]) continue;
        if (account != 0) return 0;
        account = i + 1;
    }
    return account != 0 && available[size_t(account - 1)] ? account : 0;
}

// Trims, then drops one leading '$' and then one "0x"/"0X", so "$0x1F" gives 31; digits above
// 7FFFFFFF come back negative, e.g. "FFFFFFFF" gives -1.
qint32 ParseChartHexValue(QStringView cell)
{
    QStringView t = cell.trimmed();
    if (t.startsWith(QLatin1Char('$'))) t = t.mid(1);
    if (t.size() >= 2 && t[0] == QLatin1Char('0') && (t[1] == QLatin1Char('x') || t[1] == QLatin1Char('X'))) {
        t = t.mid(2);
    }
    quint32 v = 0;
    if (!ParseHexStrict(t, v)) return 0;
    return qint32(v);
}

// Pads on the right only; a text already long enough is returned as is, never cut.
QString PadWithZeros(const QString &text, int length)
{
    if (text.size() >= length) return text;
    return text + QString(length - text.size(), QLatin1Char('0'));
}

// Grows each day series to 144 points with zeros; longer series are left as they are.
void PadChartSeries(TChartModel &model)
{
    for (QVector<double> &series : model.DaySeries) {
        while (series.size() < DayCells) series.append(0.0);
    }
}

void LoadChartReferenceDates(const TChartSnapshot &snapshot, TChartModel &model)
{
    const QDate day = snapshot.DayReference;
    // A day reference before 2000-01-01 counts as none, so the first known row date becomes the
    // reference.
    model.ChartDayReference = day.isValid() && day >= QDate(2000, 1, 1) ? day : QDate();
    model.ChartMonthReference = snapshot.MonthReference;
}

void AlignChartRowDate(const TChartDate &date, QString &text, QDate &reference, bool &unknown,
                       bool &omitted, int cells)
{
    // An unknown date only sets the flag; the text stays and is summed as it is.
    if (!date.Known) {
        unknown = true;
        return;
    }
    if (!reference.isValid()) reference = date.Value;
    if (date.Value != reference) {
        // The zeroed text is exactly 4 × cells long, so the padding that follows leaves it alone.
        text = QString(4 * cells, QLatin1Char('0'));
        omitted = true;
    }
}

bool LoadChartRowStrings(const TChartSnapshot &snapshot, const TChartDecodeInput &input,
                         int account, TChartModel &model, TChartRowStrings &s)
{
    const QString day(4 * DayCells, QLatin1Char('0'));
    const QString monthDays(4 * MonthDayCells, QLatin1Char('0'));
    const QString months(4 * MonthCells, QLatin1Char('0'));
    // Zero texts are set before any check, so an account with no row still takes part in the sums
    // as zeros.
    s = {day, day, day, day, monthDays, monthDays, months, months};
    if (account < 1 || account > 3) return false;
    const TChartRow &row = snapshot.Rows[size_t(account - 1)];
    if (!row.Found) return false;

    // PV2 is taken only for accounts with more than one string; for the others it stays zeros.
    const bool twoStrings = input.StringCounts[size_t(account - 1)] > 1;
    s.PV = row.PV;
    s.Out = row.OutPower;
    s.Sun = row.Sun;
    s.Days1 = row.Days1;
    s.Months1 = row.Months1;
    if (twoStrings) s.PV2 = row.PV2;
    // With both series codes the same, the second tables repeat the first instead of reading Days2
    // and Months2.
    const bool sameSeries = input.Series1 == input.Series2;
    s.Days2 = sameSeries ? row.Days1 : row.Days2;
    s.Months2 = sameSeries ? row.Months1 : row.Months2;

    // The write context is set only for the selected account, with exactly one row and unpadded
    // texts of 31 and 12 cells (124 and 48 characters).
    if (input.SelectedAccount == account && row.RowCount == 1 && s.Days1.size() == 124
        && s.Days2.size() == 124 && s.Months1.size() == 48 && s.Months2.size() == 48) {
        model.Write = {row.EID, input.Logins[size_t(account - 1)], input.SessionKey, account,
                       input.YearForChart, input.WeekDayToShow, input.Series1, input.Series2};
    }

    // All day texts of all accounts share ChartDayReference, so one account's text from another
    // day is zeroed.
    AlignChartRowDate(row.PVDate, s.PV, model.ChartDayReference, model.DayDateUnknown,
                      model.DayDatesOmitted, DayCells);
    AlignChartRowDate(row.OutDate, s.Out, model.ChartDayReference, model.DayDateUnknown,
                      model.DayDatesOmitted, DayCells);
    if (twoStrings) {
        AlignChartRowDate(row.PV2Date, s.PV2, model.ChartDayReference, model.DayDateUnknown,
                          model.DayDatesOmitted, DayCells);
    }
    AlignChartRowDate(row.SunDate, s.Sun, model.ChartDayReference, model.DayDateUnknown,
                      model.DayDatesOmitted, DayCells);
    AlignChartRowDate(row.MonthDate, s.Days1, model.ChartMonthReference, model.MonthDateUnknown,
                      model.MonthDatesOmitted, MonthDayCells);
    AlignChartRowDate(row.MonthDate, s.Days2, model.ChartMonthReference, model.MonthDateUnknown,
                      model.MonthDatesOmitted, MonthDayCells);

    for (QString *t : {&s.PV, &s.Out, &s.PV2, &s.Sun}) *t = PadWithZeros(*t, 4 * DayCells);
    s.Days1 = PadWithZeros(s.Days1, 4 * MonthDayCells);
    s.Days2 = PadWithZeros(s.Days2, 4 * MonthDayCells);
    s.Months1 = PadWithZeros(s.Months1, 4 * MonthCells);
    s.Months2 = PadWithZeros(s.Months2, 4 * MonthCells);
    return true;
}

TChartReadResult Get_MYSQL_Chart_Data(const TChartSnapshot &snapshot,
                                      const TChartDecodeInput &input, TChartModel &target)
{
    if (!input.ServerMode || !input.LoggedIn) return crSkipped;

    // Worked on a copy so that a damaged outage record leaves the charts as they were.
    TChartModel model = target;
    // Flags and the left axis restart on each decode; the reference dates come from the snapshot.
    PadChartSeries(model);
    model.DayDateUnknown = model.MonthDateUnknown = false;
    model.DayDatesOmitted = model.MonthDatesOmitted = false;
    model.LeftAxisMax = 200;
    LoadChartReferenceDates(snapshot, model);

    // Holds one entry for every checked account, found or not.
    QVector<TChartRowStrings> checked;
    bool anyFound = false;
    bool account1Checked = false;
    QString account1PV;
    for (int n = 1; n <= 3; ++n) {
        if (!input.Checked[size_t(n - 1)]) continue;
        TChartRowStrings s;
        // The call comes first so that the || does not skip it once a row has been found.
        anyFound = LoadChartRowStrings(snapshot, input, n, model, s) || anyFound;
        if (n == 1) {
            account1Checked = true;
            account1PV = s.PV;
        }
        checked.append(s);
    }

    auto sum = [&](QString TChartRowStrings::*text, int k) {
        qint64 total = 0;
        for (const TChartRowStrings &s : checked) total += Cell(s.*text, k);
        return Wrap(total);
    };

    auto &series = model.DaySeries;
    // Cell k is drawn at x = k + 1, so point 0 is fixed at 0 and cell 143 (x = 144) is not drawn.
    SetPoint(series[DaySeriesPV], 0, 0);
    for (int k = 0; k < DayCells; ++k) {
        const qint32 pv = sum(&TChartRowStrings::PV, k);
        qint32 pv2 = sum(&TChartRowStrings::PV2, k);
        const qint32 sun = sum(&TChartRowStrings::Sun, k);
        // A positive PV2 sum is drawn one higher, e.g. 500 as 501.
        if (pv2 > 0) pv2 = Wrap(qint64(pv2) + 1);
        SetPoint(series[DaySeriesPV], k + 1, pv);
        SetPoint(series[DaySeriesPV2], k + 1, pv2);
        SetPoint(series[DaySeriesSun], k + 1, sun);
        RaiseAxis(model.LeftAxisMax, pv);
        RaiseAxis(model.LeftAxisMax, pv2);
        RaiseAxis(model.LeftAxisMax, sun);
    }
    // Out cell k is drawn at x = k for cells 0..142; x = 0 is then overwritten with cell 1, and x
    // = 143 repeats cell 142.
    for (int k = 0; k < DayCells - 1; ++k) {
        const qint32 out = sum(&TChartRowStrings::Out, k);
        SetPoint(series[DaySeriesOut], k, out);
        if (k == 1) SetPoint(series[DaySeriesOut], 0, out);
        if (k == DayCells - 2) SetPoint(series[DaySeriesOut], DayCells - 1, out);
        RaiseAxis(model.LeftAxisMax, out);
    }

    const double last = qBound(-1.0, model.BottomAxisMax - 1, 1e6);  // NaN ends at -1
    // With the default bottom maximum of 144 this clears outage points 0..143.
    for (int x = 0; x <= int(NumFmt::RoundHalfEven(last)); ++x) SetPoint(series[DaySeriesOutage], x, 0);
    model.No_Power_Counter = 0;
    // Outages are read only from account 1's PV text, and only when account 1 is checked.
    if (account1Checked) {
        for (int i = 0; i < MaxOutages; ++i) {
            const int at = OutageStart + OutageRecordLength * i;
            // A record that does not fit in the text or does not start with 'N' is skipped, and
            // the later ones are still read.
            if (account1PV.size() < at + OutageRecordLength || account1PV[at] != QLatin1Char('N')) continue;
            TOutage o;
            o.Hour = OutageByte(account1PV, at + 1);
            o.Minute = OutageByte(account1PV, at + 3);
            // Length 25 gives 25 / 10 + 1 = 3 slots; hour 14 and minute 30 give x = 84 + 3 = 87,
            // so the mark rises at 87 and drops back at 90.
            o.Slots = qMax(1, OutageByte(account1PV, at + 5) / 10 + 1);
            const int x = qBound(0, o.Hour * 6 + o.Minute / 10, DayCells - 1);
            SetPoint(series[DaySeriesOutage], x, model.LeftAxisMax - 1);
            SetPoint(series[DaySeriesOutage], qBound(0, x + o.Slots, DayCells + 2), 0);
            // At most one record per pass of the ten-pass loop, so the counter stays within
            // No_Power's ten slots.
            model.No_Power[size_t(model.No_Power_Counter++)] = o;
        }
    }

    // A series code with no ChartSeries entry leaves its table columns unwritten.
    const bool code1 = ChartSeries(input.Series1) != nullptr;
    const bool code2 = ChartSeries(input.Series2) != nullptr;
    for (int d = 1; d <= MonthDayCells; ++d) {
        if (code1) model.Days_Data[size_t(d)][size_t(input.Series1)] = sum(&TChartRowStrings::Days1, d - 1);
        if (code2) model.Days_Data[size_t(d)][size_t(input.Series2)] = sum(&TChartRowStrings::Days2, d - 1);
    }
    // The month table is cleared first, so only the columns of valid codes hold values.
    model.Month_Data = {};
    for (int m = 1; m <= MonthCells; ++m) {
        if (code1) model.Month_Data[size_t(m)][size_t(input.Series1)] = sum(&TChartRowStrings::Months1, m - 1);
        if (code2) model.Month_Data[size_t(m)][size_t(input.Series2)] = sum(&TChartRowStrings::Months2, m - 1);
    }

    // An empty EID refuses the write-back once a month text was zeroed for a foreign date.
    if (model.MonthDatesOmitted) model.Write.EID.clear();
    target = model;
    // crNoData still stores the model, with its all-zero sums.
    return anyFound ? crLoaded : crNoData;
}

}  // namespace vantorel
