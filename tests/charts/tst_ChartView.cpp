// ctest-labels: unit
#include "charts/ChartView.h"

#include <QTest>

using namespace vantorel;

// Registering these types lets QTest carry them in the data columns of buttons and resultTexts.
Q_DECLARE_METATYPE(TChartReadResult)
Q_DECLARE_METATYPE(TChartButtons)

class tst_ChartView : public QObject {
    Q_OBJECT
private slots:
    void sevenDaysBackReturnToToday()
    {
        // Today a Saturday (6): "<" walks back through the week and wraps to today.
        TDayPosition p{0, 6};
        // Positions are {offset from today, weekday}. Each step back lowers the offset by one and
        // wraps the weekday from 1 to 7, and the step after -6 returns to {0, 6}, so the walk
        // covers exactly seven days.
        const QList<TDayPosition> expected = {{-1, 5}, {-2, 4}, {-3, 3}, {-4, 2}, {-5, 1}, {-6, 7}, {0, 6}};
        for (const TDayPosition &step : expected) {
            p = DayBack(p);
            QCOMPARE(p, step);
        }
    }

    void forwardFromTodayShowsSixDaysAgo()
    {
        // Forward from today wraps to the oldest day, six back, and forward from yesterday returns
        // to today.
        QCOMPARE(DayForward({0, 6}), (TDayPosition{-6, 7}));
        QCOMPARE(DayForward({-6, 7}), (TDayPosition{-5, 1}));
        QCOMPARE(DayForward({-1, 5}), (TDayPosition{0, 6}));
    }

    void dayOffsetOfAWeekday_data()
    {
        QTest::addColumn<int>("today");
        QTest::addColumn<int>("weekDay");
        QTest::addColumn<int>("offset");
        QTest::newRow("same day") << 6 << 6 << 0;
        QTest::newRow("two days before") << 6 << 4 << -2;
        // All expected offsets lie between 0 and -6: Sunday (7) seen on a Tuesday (2) is two days
        // back, and the day after today is six days back, not one ahead.
        QTest::newRow("across the week start") << 2 << 7 << -2;
        QTest::newRow("the day after is six back") << 3 << 4 << -6;
    }
    void dayOffsetOfAWeekday()
    {
        QFETCH(int, today);
        QFETCH(int, weekDay);
        QFETCH(int, offset);
        // 12 Dec 2026 is a Saturday, so 12 - 6 + today is a date whose weekday is today, and
        // adding the offset must land on weekDay.
        QCOMPARE(DayOffsetForWeekDay(today, weekDay), offset);
        // The offset leads back to the same weekday.
        QCOMPARE(QDate(2026, 12, 12 - 6 + today).addDays(offset).dayOfWeek(), weekDay);
    }

    void buttons_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("year");
        QTest::addColumn<bool>("canWrite");
        QTest::addColumn<TChartButtons>("expected");
        // With no single account (0), only the last flag is set. 2024, two years before 2026,
        // clears the third flag, and 2026 clears the fourth. In every row the last flag follows
        // canWrite.
        QTest::newRow("no single account (two checked)") << 0 << 2025 << true << TChartButtons{false, false, false, false, true};
        QTest::newRow("middle year") << 1 << 2025 << false << TChartButtons{true, true, true, true, false};
        QTest::newRow("first year: no back") << 2 << 2024 << false << TChartButtons{true, true, false, true, false};
        QTest::newRow("this year: no forward") << 3 << 2026 << true << TChartButtons{true, true, true, false, true};
    }
    void buttons()
    {
        QFETCH(int, selected);
        QFETCH(int, year);
        QFETCH(bool, canWrite);
        QFETCH(TChartButtons, expected);
        // 2026 is passed as the current year for every row.
        QCOMPARE(ChartButtonStates(selected, year, 2026, canWrite), expected);
    }

    void scaling_data()
    {
        QTest::addColumn<int>("code1");
        QTest::addColumn<int>("code2");
        QTest::addColumn<qint32>("day1");
        QTest::addColumn<qint32>("day2");
        QTest::addColumn<double>("shown1");
        QTest::addColumn<double>("shown2");
        QTest::addColumn<double>("axis");
        // Codes 1 and 2 are scaled as hundredths and codes 0 and 3 as tenths: 12345 becomes
        // 123.45, 2305 becomes 230.5 and 520 becomes 52.0.
        QTest::newRow("energy hundredths") << 1 << 2 << 12345 << 500 << 123.45 << 5.0 << 123.45;
        QTest::newRow("voltage tenths") << 0 << 3 << 2305 << 520 << 230.5 << 52.0 << 230.5;
        // A mixed pair: the axis fits the larger scaled bar, the voltage is not clipped.
        QTest::newRow("voltage beside energy") << 0 << 1 << 2305 << 4000 << 230.5 << 40.0 << 230.5;
        // 40000 hundredths is 400.0, above 230.5, so here the energy bar sets the axis.
        QTest::newRow("energy beside voltage") << 0 << 1 << 2305 << 40000 << 230.5 << 400.0 << 400.0;
    }
    void scaling()
    {
        QFETCH(int, code1);
        QFETCH(int, code2);
        QFETCH(qint32, day1);
        QFETCH(qint32, day2);
        QFETCH(double, shown1);
        QFETCH(double, shown2);
        QFETCH(double, axis);
        // The table starts zeroed and only day 12 is filled, so index 11 must stay 0.0, which
        // shows each value lands at its own day index.
        TDaysData days{};
        days[12][size_t(code1)] = day1;
        days[12][size_t(code2)] = day2;
        const TBarChartView view = DailyChartView(days, code1, code2);
        // There are 32 values per series, so day numbers index them directly.
        QCOMPARE(view.Values[0].size(), 32);
        QCOMPARE(view.Values[0][12], shown1);
        QCOMPARE(view.Values[1][12], shown2);
        QCOMPARE(view.AxisMax, axis);
        QCOMPARE(view.Values[0][11], 0.0);
    }

    void monthsAreTenths()
    {
        // Month tables use tenths for every code, unlike the daily view, so 12345 under code 1
        // becomes 1234.5, not 123.45.
        TMonthData months{};
        months[3][1] = 12345;
        months[3][0] = 2305;
        const TBarChartView view = MonthChartView(months, 1, 0);
        // There are 13 values, so months 1 to 12 index them directly.
        QCOMPARE(view.Values[0].size(), 13);
        QCOMPARE(view.Values[0][3], 1234.5);
        QCOMPARE(view.Values[1][3], 230.5);
        QCOMPARE(view.AxisMax, 1234.5);
        // Series titles come from the codes: 1 gives PV Power and 0 gives Grid Volt.
        QCOMPARE(view.Titles, (std::array<QString, 2>{"PV Power", "Grid Volt"}));
        // The month title writes values with one decimal and a comma, while the daily title below
        // uses two (230,50V).
        QCOMPARE(MonthChartTitle(view, 3), QStringLiteral("Months : 3   1234,5kWh 230,5V "));
    }

    void dailyTitle()
    {
        TDaysData days{};
        days[12][1] = 12345;
        days[12][0] = 2305;
        QCOMPARE(DailyChartTitle(DailyChartView(days, 1, 0), 12), QStringLiteral("Days : 12   123,45kWh 230,50V "));
    }

    void captions_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<bool>("unknown");
        QTest::addColumn<bool>("omitted");
        QTest::addColumn<QString>("title");
        // Weekday 4 gives the day name, and the date follows as day, month abbreviation, year.
        // Notes are added in the caption's language, with the unconfirmed note before the omitted
        // note.
        QTest::newRow("english") << true << false << false << QStringLiteral("Thursday - 05 Mar 2026");
        QTest::newRow("english unconfirmed") << true << true << false << QStringLiteral("Thursday - 05 Mar 2026 [date unconfirmed]");
        QTest::newRow("english both notes") << true << true << true
                                            << QStringLiteral("Thursday - 05 Mar 2026 [date unconfirmed] [other dates omitted]");
        QTest::newRow("polish") << false << false << false << QStringLiteral("Czwartek - 05 Mar 2026");
        QTest::newRow("polish omitted") << false << false << true << QStringLiteral("Czwartek - 05 Mar 2026 [pominieto inne daty]");
        QTest::newRow("polish unconfirmed") << false << true << false << QStringLiteral("Czwartek - 05 Mar 2026 [data niepotwierdzona]");
    }
    void captions()
    {
        QFETCH(bool, english);
        QFETCH(bool, unknown);
        QFETCH(bool, omitted);
        QFETCH(QString, title);
        TChartModel model;
        model.ChartDayReference = QDate(2026, 3, 5);
        model.DayDateUnknown = unknown;
        model.DayDatesOmitted = omitted;
        // The weekday is passed separately, and ChartDayReference supplies the date.
        QCOMPARE(DayChartTitle(model, 4, english), title);
    }

    void periodCaptionAndNoDate()
    {
        // The last argument picks English month names, so October is Paź in Polish and Oct in
        // English. A null date gives an empty caption whatever the flags.
        QCOMPARE(ChartDateCaption(QDate(2026, 10, 1), false, false, false, false), QStringLiteral(" - Paź 2026"));
        QCOMPARE(ChartDateCaption(QDate(2026, 10, 1), false, false, false, true), QStringLiteral(" - Oct 2026"));
        QCOMPARE(ChartDateCaption(QDate(), true, true, true, true), QString());
        TChartModel model;
        // A default model gives only the weekday name, with 7 as Niedziela.
        QCOMPARE(DayChartTitle(model, 7, false), QStringLiteral("Niedziela"));
    }

    // Ticks on round values whatever the largest value: 1, 2, 2,5 or 5 times a power of ten.
    void axisTicks_data()
    {
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("interval");
        QTest::addColumn<int>("decimals");
        // Each expected interval is the smallest one that fits max in at most six steps: 3108/500
        // = 6.2 steps is too many, so 1000 is used, and 14.8/2 = 7.4 is too many, so 2.5 is used
        // with one decimal. A max of zero gives an interval of 1.
        QTest::newRow("day chart in watts") << 3108.0 << 1000.0 << 0;
        QTest::newRow("just above a step") << 1630.0 << 500.0 << 0;
        QTest::newRow("exactly six steps") << 600.0 << 100.0 << 0;
        QTest::newRow("daily kWh") << 14.8 << 2.5 << 1;
        QTest::newRow("monthly kWh") << 712.4 << 200.0 << 0;
        QTest::newRow("empty chart") << 1.0 << 0.2 << 1;
        QTest::newRow("hundredths") << 0.12 << 0.02 << 2;
        QTest::newRow("nothing to show") << 0.0 << 1.0 << 0;
    }
    void axisTicks()
    {
        QFETCH(double, max);
        QFETCH(double, interval);
        QFETCH(int, decimals);
        const TAxisTicks ticks = NiceAxisTicks(max);
        QCOMPARE(ticks.Interval, interval);
        QCOMPARE(ticks.Decimals, decimals);
        // Decimals feed a printf-style format, so 2 gives %.2f.
        QCOMPARE(AxisLabelFormat(ticks.Decimals), QStringLiteral("%.%1f").arg(decimals));
    }

    void chartNumbersUseTheComma()
    {
        const QLocale locale = ChartNumberLocale();
        // The chart locale uses a comma for decimals and no thousands separator, so 3000 stays
        // 3000.
        QCOMPARE(locale.toString(2.5, 'f', 1), QStringLiteral("2,5"));
        QCOMPARE(locale.toString(3000.0, 'f', 0), QStringLiteral("3000"));
        QCOMPARE(locale.toString(-12.25, 'f', 2), QStringLiteral("-12,25"));
    }

    void categoryLabelStep_data()
    {
        QTest::addColumn<double>("plotWidth");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("step");
        // Labels 12 wide.
        QTest::newRow("room for every day") << 900.0 << 31 << 1;
        QTest::newRow("every second day") << 600.0 << 31 << 2;
        QTest::newRow("every third day") << 300.0 << 31 << 3;
        QTest::newRow("months") << 350.0 << 12 << 1;
        QTest::newRow("no width yet") << 0.0 << 31 << 1;
    }
    void categoryLabelStep()
    {
        QFETCH(double, plotWidth);
        QFETCH(int, count);
        QFETCH(int, step);
        QCOMPARE(CategoryLabelStep(plotWidth, 12, count), step);
    }

    void requestKey()
    {
        // The key joins the fields with |, and writes the three flags as True/False words run
        // together.
        QCOMPARE(BuildChartRequestKey("S", 2026, 3, 1, 2, {true, false, false}, {2, 1, 1}),
                 QStringLiteral("S|2026|3|1|2|TrueFalseFalse|2|1|1"));
    }

    void resultTexts_data()
    {
        QTest::addColumn<TChartReadResult>("result");
        QTest::addColumn<bool>("retry");
        QTest::addColumn<QString>("en");
        // Failed has two texts, chosen by whether a retry is pending, and skipped gives an empty
        // text.
        QTest::newRow("loaded") << crLoaded << true << "Charts loaded.";
        QTest::newRow("no data") << crNoData << false << "No chart data for selected accounts.";
        QTest::newRow("busy") << crBusy << false << "Chart read deferred: connection busy.";
        QTest::newRow("failed") << crFailed << false << "Charts could not be loaded. Please retry.";
        QTest::newRow("failed, retry pending") << crFailed << true << "Charts unavailable. A retry is scheduled.";
        QTest::newRow("skipped leaves the line") << crSkipped << true << "";
    }
    void resultTexts()
    {
        QFETCH(TChartReadResult, result);
        QFETCH(bool, retry);
        QFETCH(QString, en);
        QCOMPARE(ChartResultText(result, retry).en, en);
    }
};


// A core application without a GUI is created, which is enough for locale, date and string work.
QTEST_GUILESS_MAIN(tst_ChartView)
#include "tst_ChartView.moc"
