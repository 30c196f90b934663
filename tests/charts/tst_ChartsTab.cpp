// ctest-labels: gui db
// The charts tab against a real server: reads, stale results, prices, write-back and files.
#include "charts/ui/ChartEdit.h"
#include "charts/ui/ChartsTab.h"
#include "common/AppConfig.h"
#include "common/LanguageTables.h"
#include "common/SettingsStore.h"
#include "monitoring/Accounts.h"
#include "monitoring/DbWorkers.h"
#include "monitoring/StartupLog.h"
#include "monitoring/StartupRecovery.h"
#include "app/Vantore.h"
#include "monitoring/ui/PinForm.h"
#include "support/HandedOver.h"
#include "support/MariaDbFixture.h"
#include "support/PaintCount.h"
#include "support/TableHold.h"
#include "support/WindowsUnderTest.h"
#include "widgets/Styles.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

using namespace vantorel;
using namespace vantorel::test;

namespace {

// The fixed date every test works from: FakeHost::Today returns it, Account dates the weekday-6
// day texts with it, and the titles, offsets and proposed file names the tests expect all follow
// from it.
const QDate Today(2026, 12, 12);  // a Saturday

// A chart host with no window behind it. Its fields are what the tests set before a call and read
// after it; calls from the tab are recorded in lists or counters and have no other effect.
class FakeHost : public IChartsHost {
public:
    // Database() hands this to the tab. init copies the fixture's config here, and priceStages
    // points its port at a closed port to make the server unreachable.
    TDatabaseConfig db;
    // Read through IsLoggedIn; skippedWithoutLogin clears it so that RefreshServerCharts returns
    // crSkipped.
    bool loggedIn = true;
    bool closing = false;
    bool showing = false;
    // Returned by PriceSource. Every test leaves it at 0, and the price steps the tests compare
    // come from the RDN_Avg texts.
    int priceSource = 0;
    std::array<int, 3> strings{1, 1, 1};
    // Built over the temporary folder in the constructor; checkBoxClickIsStored reads the check
    // box state back from it.
    TSettingsStore store;
    // finished holds each ChartReadFinished result as its integer in text, so Settle can return
    // and clear it as a QStringList.
    QStringList info, messages, stages, finished;  // what the page reported, in order
    // PriceReadFinished appends every price result, so a test can tell a reported read from one
    // that was dropped without a report.
    QList<TPriceReadResult> prices;
    // busy is the write gate that ClaimChartWrite sets and ReleaseChartWrite clears; writes counts
    // successful claims, so setRefusedWhileBusy can prove that no write was claimed.
    bool busy = false;
    int writes = 0;

    explicit FakeHost(const QString &folder) : store({}, folder) {}
    bool IsAppClosing() const override { return closing; }
    bool IsLoggedIn() const override { return loggedIn; }
    bool IsFormShowInProgress() const override { return showing; }
    // As the main window has it: from the accounts as they are now.
    QString SessionKey() const override { return BuildSessionKey(TAccounts::Instance().snapshot()); }
    TDatabaseConfig Database() const override { return db; }
    std::array<int, 3> PVStringCounts() const override { return strings; }
    int PriceSource() const override { return priceSource; }
    QDate Today() const override { return ::Today; }
    TSettingsStore &Store() override { return store; }
    void WriteRegisters() override {}
    // Each status text reaches info through L, in the order the tab sets it; tests look for a text
    // with contains or last.
    TStatusLine line{[this](const TBiText &text) { info << L(text); }};
    TStatusLine &StatusLine() override { return line; }
    void ShowMessageAsync(const QString &text, TMessageKind) override { messages << text; }
    // Records the stage name and then runs the procedure synchronously within the call. As a
    // result, priceStages sees each day step's stage names at once, in the order the tab asked for
    // them.
    void StartupStep(const QString &stage, int, const std::function<void()> &procedure) override
    {
        stages << stage;
        procedure();
    }
    void ChartReadStarted() override {}
    // Always refuses, so any retry decision stays with the tab and only ChartReadFinished leaves a
    // trace.
    bool SettleChartRetry(TChartReadResult) override { return false; }
    // Returns false after recording the result, so the host never claims the result for itself.
    bool ChartReadFinished(TChartReadResult result) override
    {
        finished << QString::number(int(result));
        return false;
    }
    void PriceReadFinished(TPriceReadResult result) override { prices << result; }
    // A second claim while busy is refused without counting. Otherwise the claim marks the host
    // busy until ReleaseChartWrite and counts one write.
    bool ClaimChartWrite() override
    {
        if (busy) return false;
        busy = true;
        ++writes;
        return true;
    }
    void ReleaseChartWrite() override { busy = false; }
};

// Cells of a text: value(k) for cell k, four upper-case hex digits each.
QString Cells(int count, const std::function<int(int)> &value)
{
    QString text;
    for (int k = 0; k < count; ++k) text += QString::number(value(k), 16).toUpper().rightJustified(4, '0');
    return text;
}

// Twenty-four hourly values base, base+1 and so on, with one decimal, joined by 'R'. Hourly(400)
// gives "400.0R401.0R...R423.0", so hour 1 reads 401.
QString Hourly(double base)
{
    QStringList values;
    for (int h = 0; h < 24; ++h) values << QString::number(base + h, 'f', 1);
    return values.join('R');
}

// What a chart draws as text: every text, and the labels of its left axis.
struct TChartTexts {
    QStringList all;
    QSet<QString> leftAxis;
};

// The plot area is mapped to scene coordinates so it can be compared with each text's scene
// rectangle. A text counts as left-axis when its right edge lies no more than 1 px past the plot's
// left edge and its vertical centre is within 10 px of the plot's height.
TChartTexts ChartTexts(QChartView *view)
{
    TChartTexts t;
    const QRectF plot = view->chart()->mapToScene(view->chart()->plotArea()).boundingRect();
    for (QGraphicsItem *item : view->scene()->items()) {
        auto *text = qgraphicsitem_cast<QGraphicsTextItem *>(item);
        if (!text || !text->isVisible() || text->toPlainText().isEmpty()) continue;
        t.all << text->toPlainText();
        const QRectF at = text->sceneBoundingRect();
        if (at.right() <= plot.left() + 1 && at.center().y() > plot.top() - 10 && at.center().y() < plot.bottom() + 10)
            t.leftAxis << text->toPlainText();
    }
    return t;
}

// The texts a chart shortened to "...", and a left axis that differs from the one expected.
QStringList Unreadable(QChartView *view, const QSet<QString> &leftAxis)
{
    // An entry is added for each text that contains three dots or the ellipsis character, and one
    // more when the left axis labels differ from the expected set. An empty result means every
    // label showed whole.
    const TChartTexts t = ChartTexts(view);
    QStringList faults;
    for (const QString &text : t.all) {
        if (text.contains(QStringLiteral("...")) || text.contains(QChar(0x2026)))
            faults << view->objectName() + QStringLiteral(": ") + text;
    }
    if (t.leftAxis != leftAxis) {
        // Sorted because a QSet's values come in no fixed order; this keeps the message the same
        // from run to run.
        QStringList shown = t.leftAxis.values();
        shown.sort();
        faults << view->objectName() + QStringLiteral(" left axis: ") + shown.join(QLatin1Char(' '));
    }
    return faults;
}

}  // namespace

// Each test runs against a fresh database, a temporary documents folder, a new FakeHost and a new
// tab, all built in init and dropped in cleanup.
class tst_ChartsTab : public QObject {
    Q_OBJECT
    MariaDbFixture db_;
    // Serves both as the application's documents folder, set in init, and as the folder of the
    // host's settings store and of the chart files the tests write.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<FakeHost> host_;
    std::unique_ptr<TChartsTab> tab_;

    // Adds one vt_chart row and one vt_parameters row whose command is all zeros. Worked numbers:
    // anna, scale 10, has PV cell 10 = 100, days cell 11 = 120 (1,20 kWh on the 12th) and month 12
    // = 1210 (121,0 kWh). bolek, scale 1, has days cell 0 = 1.
    void Account(const QString &login, int eid, int scale)
    {
        // Saturday's day texts (weekday 6) dated today; days d = scale*d; months m = 100*m + scale.
        QSqlQuery q(db_.db());
        q.prepare("INSERT INTO vt_chart (EID, e_login, One_Day_Chart6, One_Day_Chart6_Date, OD6, OD6_Date, "
                  "SS6, SS6_Date, One_Day_Chart5, One_Day_Chart5_Date, Days_Chart_Period, Days_Chart_PV, "
                  "Days_Chart_OUT, Months_Chart_PV26, Months_Chart_OUT26, Months_Chart_PV25, Months_Chart_OUT25) "
                  "VALUES (:eid, :login, :pv, :day, :out, :day, :ss, :day, :pv5, :day5, :period, :dpv, :dout, "
                  ":mpv, :mout, :mpv25, :mout25)");
        q.bindValue(":eid", eid);
        q.bindValue(":login", login);
        // PV cell k is k*scale, so the highest PV cell 143 gives 1430 for anna; DayAxisMax is
        // checked against that.
        q.bindValue(":pv", Cells(144, [scale](int k) { return k * scale; }));
        q.bindValue(":out", Cells(144, [](int) { return 300; }));
        // The SS cells count 0 to 143 whatever the scale, so the sun series ends at 142 for every
        // account.
        q.bindValue(":ss", Cells(144, [](int k) { return k; }));
        q.bindValue(":pv5", Cells(144, [](int) { return 5; }));
        q.bindValue(":day", QDateTime(Today, QTime(23, 50)));
        // Weekday 5's text is dated the day before Today, so stepping back to Friday finds a dated
        // text in the row.
        q.bindValue(":day5", QDateTime(Today.addDays(-1), QTime(23, 50)));
        q.bindValue(":period", QDateTime(QDate(2026, 12, 1), QTime(0, 0)));
        q.bindValue(":dpv", Cells(31, [scale](int k) { return (k + 1) * scale; }));
        q.bindValue(":dout", Cells(31, [](int) { return 2000; }));
        // This year's months grow by 100 each: anna's month 3 is 310, read back as 31.0, and month
        // 12 is 1210.
        q.bindValue(":mpv", Cells(12, [scale](int k) { return 100 * (k + 1) + scale; }));
        q.bindValue(":mout", Cells(12, [](int) { return 50; }));
        // Last year's PV months are all 7, so after the year switches every month bar reads 0.7.
        q.bindValue(":mpv25", Cells(12, [](int) { return 7; }));
        q.bindValue(":mout25", Cells(12, [](int) { return 8; }));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        // editAndSetWriteBack compares this all-zero command after a write: anna's changes and
        // bolek's stays as inserted.
        q.prepare("INSERT INTO vt_parameters (EID, e_login, e_command) VALUES (:eid, :login, '0000000000000000')");
        q.bindValue(":eid", eid);
        q.bindValue(":login", login);
        QVERIFY(q.exec());
    }
    // Inserts a price row at midnight of day, with the average and the first fixing as given and
    // the second fixing empty.
    void Price(const QDate &day, const QString &avg, const QString &fixing1)
    {
        QSqlQuery q(db_.db());
        q.prepare("INSERT INTO vt_price (Price_Date, RDN_Avg, RDN_Fixing_1, RDN_Fixing_2) VALUES (:d, :a, :f1, '')");
        q.bindValue(":d", QDateTime(day, QTime(0, 0)));
        q.bindValue(":a", avg);
        q.bindValue(":f1", fixing1);
        QVERIFY(q.exec());
    }
    // Waits until no chart read is running and returns the results finished since the last call.
    QStringList Settle()
    {
        // Polls for up to 10 s until no chart read, price read or chart write is running. On
        // timeout it returns "timeout" in place of results, so the caller's QCOMPARE shows the
        // stall.
        if (!QTest::qWaitFor([this] { return !tab_->FChartRead && !tab_->FPriceRead && !tab_->FChartWrite; }, 10000))
            return {"timeout"};
        // Clearing finished here means the next Settle reports only the results that come after
        // this one.
        return std::exchange(host_->finished, {});
    }
    // A chart file's save or load started, then the outcome it told once its file work ended.
    TBiText Told(const std::function<void()> &start)
    {
        // The spy exists before start runs. An outcome counts only if the signal comes within 10
        // s; otherwise the marker text returned will not equal any expected outcome.
        QSignalSpy told(tab_.get(), &TChartsTab::FileOutcomeTold);
        start();
        if (!told.wait(10000)) return TBiText::Same(QStringLiteral("no outcome told"));
        return told.first().first().value<TBiText>();
    }
    QStringList LogLines() const
    {
        QFile file(StartupLogPath());
        if (!file.open(QIODevice::ReadOnly)) return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
        // The first 24 characters of each line are dropped, so tests match lines by the text that
        // follows that prefix.
        for (QString &line : lines) line = line.mid(24);
        return lines;
    }

private slots:
    // The steps run in a fixed order: a fresh database, a temporary documents folder made current,
    // two server accounts (anna in slot 0, bolek in slot 1 and enabled), then the host and the
    // tab. The rows go in last, after the tab exists but before any read starts.
    void init()
    {
        VANTOREL_CREATE_TEST_DATABASE(db_);
        dir_ = std::make_unique<QTemporaryDir>();
        TAppConfig config = TAppConfig::Current();
        config.documentsDir = dir_->path();
        TAppConfig::SetCurrent(config);
        TAccountsSnapshot accounts;
        accounts.mode = TConnectionMode::Server;
        accounts.accounts[0].login = "anna";
        accounts.accounts[1].login = "bolek";
        accounts.accounts[1].enabled = true;
        accounts.available = {true, true, false};
        TAccounts::Instance().Set(accounts);
        // Index 1 is the language whose titles the tests expect in English;
        // oneDayFileShownUnderItsDay switches to index 0 for the Polish title.
        LanguageState().SetIndex(1);
        host_ = std::make_unique<FakeHost>(dir_->path());
        host_->db = db_.config();
        tab_ = std::make_unique<TChartsTab>(host_.get());
        tab_->PrepareForShow(Today);
        // Shows Today's weekday, 6, so the first read draws the Saturday texts that Account dated
        // today.
        tab_->WeekDayToShow = Today.dayOfWeek();
        Account("anna", 71, 10);
        Account("bolek", 72, 1);
    }
    void cleanup()
    {
        // The tab is destroyed before the host because it was built with a raw pointer to the
        // host.
        tab_.reset();
        host_.reset();
    }

    void dayMonthAndYearWithPrices()
    {
        Price(Today, Hourly(400), Hourly(300));
        tab_->Get_RDN_PriceData(Today);
        // crBusy means the read went off to run asynchronously; its result only arrives through
        // Settle.
        QCOMPARE(tab_->RefreshServerCharts(), crBusy);
        QCOMPARE(Settle(), QStringList{"0"});
        QVERIFY(host_->info.contains(QStringLiteral("Charts loaded.")));
        QCOMPARE(tab_->DayChartTitleText(), QStringLiteral("Saturday - 12 Dec 2026"));
        const QList<QPointF> pv = tab_->DaySeriesPoints(DaySeriesPV);
        QCOMPARE(pv.size(), 144);
        QCOMPARE(pv[11].y(), 100.0);  // cell 10 of anna's PV at x = 11
        // The sun series sits one x step after its cell index, so cell 142 is read at x = 143, the
        // same shift that puts PV cell 10 at x = 11.
        QCOMPARE(tab_->DaySeriesPoints(DaySeriesSun)[143].y(), 142.0);
        // The top of the axis is anna's highest PV cell, 143*10 = 1430, plus 200.
        QCOMPARE(tab_->DayAxisMax(), 1430.0 + 200);
        // Days: PV hundredths, month tenths; today is the 12th.
        QCOMPARE(tab_->BarValues(false, 0)[12], 1.2);
        QCOMPARE(tab_->BarValues(false, 1)[12], 20.0);
        QCOMPARE(tab_->DailyChartTitleText(), QStringLiteral("Days : 12   1,20kWh 20,00kWh "));
        // Month 3 is 100*3 + 10 = 310 tenths, shown as 31.0.
        QCOMPARE(tab_->BarValues(true, 0)[3], 31.0);
        QCOMPARE(tab_->MonthChartTitleText(), QStringLiteral("Months : 12   121,0kWh 5,0kWh "));
        // With one account of this year loaded, Button11 and Button1 are enabled and Button12 is
        // not.
        QVERIFY(tab_->Button11->isEnabled());
        QVERIFY(!tab_->Button12->isEnabled());
        QVERIFY(tab_->Button1->isEnabled());

        // The prices of the day as steps, source 0 = the average.
        QCOMPARE(host_->prices, QList<TPriceReadResult>{prLoaded});
        // Two points per hour give 48 steps. Each hour spans six x units (144 slots over 24
        // hours), so hour 1's value 401 runs from x = 6 to x = 12.
        const QList<QPointF> steps = tab_->DaySeriesPoints(5);
        QCOMPARE(steps.size(), 48);
        QCOMPARE(steps[2], QPointF(6, 401));
        QCOMPARE(steps[3], QPointF(12, 401));

        // Last year: only its month columns.
        tab_->Button1Click();
        QCOMPARE(tab_->LabelChartYear->text(), QStringLiteral("2025"));
        QVERIFY(!tab_->Button11->isEnabled());
        QCOMPARE(Settle(), QStringList{"0"});
        QCOMPARE(tab_->BarValues(true, 0)[5], 0.7);
        QVERIFY(!tab_->Button11->isEnabled());  // only this year can be written
        QVERIFY(tab_->Button12->isEnabled());
    }

    void twoAccountsAreSummed()
    {
        // Checking the second account starts a read by itself, without a call to
        // RefreshServerCharts.
        tab_->ChartCheckBoxE[1]->setChecked(true);  // a change reads again
        QCOMPARE(Settle(), QStringList{"0"});
        // Sums of anna and bolek: PV at x = 11 is 100 + 10, and day 1 is 10 + 1 = 11 hundredths,
        // or 0.11.
        QCOMPARE(tab_->DaySeriesPoints(DaySeriesPV)[11].y(), 110.0);
        QCOMPARE(tab_->BarValues(false, 0)[1], 0.11);
        // Summing two accounts disables Button9 and Button11.
        QVERIFY(!tab_->Button9->isEnabled());
        QVERIFY(!tab_->Button11->isEnabled());
    }

    // A second refresh while the first read runs only marks one as pending. Two reads start, but
    // only one result is reported, so the first result was thrown away and never shown.
    void quickRefreshesDiscardTheFirst()
    {
        QSignalSpy started(tab_.get(), &TChartsTab::ChartReadStarted);
        QCOMPARE(tab_->RefreshServerCharts(), crBusy);
        QCOMPARE(tab_->RefreshServerCharts(), crBusy);
        QVERIFY(tab_->FChartPending);
        QCOMPARE(Settle(), QStringList{"0"});  // one result only: the first was not applied
        QCOMPARE(started.count(), 2);
    }

    // The year is changed while the read runs, so its result no longer fits. A second read starts,
    // and the month bars then hold the 2025 value, 0.7.
    void yearChangeDuringARead()
    {
        QSignalSpy started(tab_.get(), &TChartsTab::ChartReadStarted);
        QCOMPARE(tab_->RefreshServerCharts(), crBusy);
        // The year changes behind the running read: its key no longer matches.
        tab_->YearForChart = 2025;
        QCOMPARE(Settle(), QStringList{"0"});
        QCOMPARE(started.count(), 2);
        QCOMPARE(tab_->BarValues(true, 0)[1], 0.7);
    }

    void errorFailsAndLogs()
    {
        // With the SS6 column gone, the chart query fails on the server, and the read ends with
        // result 3.
        QVERIFY(db_.Exec("ALTER TABLE vt_chart DROP COLUMN SS6"));
        QCOMPARE(tab_->RefreshServerCharts(), crBusy);
        QCOMPARE(Settle(), QStringList{"3"});
        QCOMPARE(host_->info.last(), QStringLiteral("Charts could not be loaded. Please retry."));
        // The log must hold both the SQL error of account 0's read, at the async stage, and the
        // result line with the same code.
        const QStringList log = LogLines();
        QVERIFY(std::any_of(log.begin(), log.end(), [](const QString &l) {
            return l.startsWith("stage=charts-async account=0 QSqlError: ");
        }));
        QVERIFY(log.contains("stage=charts-result account=0 3"));
    }

    void skippedWithoutLogin()
    {
        host_->loggedIn = false;
        QCOMPARE(tab_->RefreshServerCharts(), crSkipped);
        QVERIFY(!tab_->FChartRead);
    }

    void priceStages_data()
    {
        QTest::addColumn<int>("row");  // 0 none, 1 complete, 2 incomplete, 3 server stopped
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("points");
        QTest::addColumn<QString>("info");
        QTest::newRow("with a row") << 1 << int(prLoaded) << 48 << "RDN - Załadowano z vt_price dla daty 2026-12-07";
        QTest::newRow("without a row") << 0 << int(prNoData) << 0 << "RDN prices unavailable.";
        QTest::newRow("incomplete texts") << 2 << int(prNoData) << 0 << "";
        QTest::newRow("server stopped") << 3 << int(prFailed) << 0 << "RDN prices unavailable.";
    }
    void priceStages()
    {
        QFETCH(int, row);
        QFETCH(int, result);
        QFETCH(int, points);
        QFETCH(QString, info);
        // Prices drawn before stay until a read fails or comes incomplete.
        Price(Today, Hourly(100), Hourly(100));
        tab_->Get_RDN_PriceData(Today);
        Settle();
        QCOMPARE(tab_->DaySeriesPoints(5).size(), 48);
        const QDate monday = Today.addDays(-5);
        // A full average but only two fixing values; the row is still expected to load, and its
        // first step comes from the average, 200.
        if (row == 1) Price(monday, Hourly(200), "1R2");
        if (row == 2) Price(monday, "1R2R3", "4R5");
        if (row == 3) {
            // Listening on port 0 gets a free local port, and closing the probe leaves nothing
            // listening there. Pointing the host at that port makes the price read fail to
            // connect.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            host_->db.port = probe.serverPort();
            probe.close();
        }
        host_->info.clear();
        host_->stages.clear();
        // Today is Saturday with offset 0, so the first step back lands on Sunday at offset -6.
        tab_->Button10Click();  // offset -6 (Sunday the 6th)
        tab_->Button10Click();  // offset -5 (Monday the 7th)
        QCOMPARE(tab_->Days_Move_On_Chart, -5);
        // Each day step runs its price stage and then its chart stage through StartupStep, two
        // stages per click.
        QCOMPARE(host_->stages, (QStringList{"rdn-price", "rdn-chart", "rdn-price", "rdn-chart"}));
        Settle();
        QCOMPARE(int(host_->prices.last()), result);
        QCOMPARE(tab_->DaySeriesPoints(5).size(), points);
        if (points) QCOMPARE(tab_->DaySeriesPoints(5).first().y(), 200.0);
        if (!info.isEmpty()) QVERIFY(host_->info.contains(info));
        // The unavailable text appears for a missing row and for a stopped server, but not for a
        // row whose texts are incomplete.
        QCOMPARE(host_->info.contains("RDN prices unavailable."), row == 0 || row == 3);
    }

    void newestPriceReadWins()
    {
        // Yesterday's prices (900) and today's (100) differ, so the drawn value shows which read
        // was applied.
        Price(Today, Hourly(100), Hourly(100));
        Price(Today.addDays(-1), Hourly(900), Hourly(900));
        // Both reads start back to back. Only the second, today's, may report or draw; the first
        // is expected to leave no result behind.
        tab_->Get_RDN_PriceData(Today.addDays(-1));
        tab_->Get_RDN_PriceData(Today);
        Settle();
        // The first read's task has ended and what it handed over, if anything, has run.
        QTRY_COMPARE(DbTasksRunning(), 0);
        QVERIFY(RunHandedOverCalls());
        QCOMPARE(host_->prices.size(), 1);
        QCOMPARE(tab_->DaySeriesPoints(5).first().y(), 100.0);
    }

    // A chart or price read that comes back after an account's login or the session changed was
    // asked by a session that is gone: nothing of it is shown. The charts are read again for the
    // new session; the prices wait for their next read.
    void lateAnswerOfAnEarlierSession_data()
    {
        QTest::addColumn<QString>("held");    // the table whose read is held: charts or prices
        QTest::addColumn<QString>("change");  // empty: nothing changes while the read is held
        QTest::newRow("charts, nothing changed") << "vt_chart" << "";
        QTest::newRow("charts, another login in slot 1") << "vt_chart" << "login";
        QTest::newRow("charts, another account's password") << "vt_chart" << "session";
        QTest::newRow("prices, nothing changed") << "vt_price" << "";
        QTest::newRow("prices, another login in slot 1") << "vt_price" << "login";
        QTest::newRow("prices, another account's password") << "vt_price" << "session";
    }
    void lateAnswerOfAnEarlierSession()
    {
        QFETCH(QString, held);
        QFETCH(QString, change);
        // celina, scale 3, has PV cell 10 = 30, which tells her data apart from anna's 100 once
        // she takes over slot 0.
        Account("celina", 73, 3);
        Price(Today, Hourly(400), Hourly(300));
        const bool charts = held == "vt_chart";
        QSignalSpy started(tab_.get(), &TChartsTab::ChartReadStarted);
        // The read of the held table waits until Release. WaitForWaiter makes sure the read is
        // already blocked before the accounts change.
        TableHold hold(db_.config(), held);
        QVERIFY2(hold.Held(), qPrintable(hold.Error()));
        if (charts) QCOMPARE(tab_->RefreshServerCharts(), crBusy);
        else tab_->Get_RDN_PriceData(Today);
        QVERIFY(hold.WaitForWaiter());
        TAccountsSnapshot accounts = TAccounts::Instance().snapshot();
        // A login change puts celina in slot 0; a password change on bolek keeps the logins the
        // same but still changes the session.
        if (change == "login") accounts.accounts[0].login = "celina";
        if (change == "session") accounts.accounts[1].password = "bolek-new";
        TAccounts::Instance().Set(accounts);
        hold.Release();
        const QStringList finished = Settle();
        // Lets queued results run before the checks, so a late answer that would wrongly apply
        // itself has the chance to do so.
        QCoreApplication::processEvents();
        if (charts) {
            // One result, of the session that is current: anna's PV is 100 at x = 11, celina's 30.
            QCOMPARE(finished, QStringList{"0"});
            // With no change, the held read is the only one. After a change it is dropped and a
            // second read is started for the new session.
            QCOMPARE(started.size(), change.isEmpty() ? 1 : 2);
            QCOMPARE(tab_->DaySeriesPoints(DaySeriesPV)[11].y(), change == "login" ? 30.0 : 100.0);
        } else {
            const bool same = change.isEmpty();
            // A price answer from an old session is dropped without a report: the result stays
            // prNotRead, no steps are drawn and no status text is set.
            QCOMPARE(host_->prices, same ? QList<TPriceReadResult>{prLoaded} : QList<TPriceReadResult>{});
            QCOMPARE(tab_->FRDNPriceResult, same ? prLoaded : prNotRead);
            QCOMPARE(tab_->DaySeriesPoints(5).size(), same ? 48 : 0);
            QCOMPARE(host_->info.isEmpty(), !same);
        }
    }

    void editAndSetWriteBack()
    {
        auto edit = std::make_unique<TFormChartEdit>();
        tab_->SetEditWindow(edit.get());
        tab_->RefreshServerCharts();
        QCOMPARE(Settle(), QStringList{"0"});
        QVERIFY(tab_->CanWriteChart());
        // Dvalueindex chooses the day bar that the double click opens for editing, here day 3.
        tab_->Dvalueindex = 3;
        tab_->DailyChartDblClick();
        QCOMPARE(tab_->procindex, (std::array<int, 4>{3, -1, -1, -1}));
        QVERIFY(edit->isVisible());
        // 70000 is above the limit the message names. 655,35 is FFFF hundredths, the most four hex
        // digits of a cell can hold.
        edit->Edit1->setText("70000");
        edit->Button1->click();
        QVERIFY(edit->isVisible());  // refused, nothing stored
        QCOMPARE(host_->messages.last(), QStringLiteral("The value must be a number from 0 to 655,35."));
        // Day 3 still holds anna's cell 2, which is 3*10 = 30 hundredths.
        QCOMPARE(tab_->Model.Days_Data[3][1], 30);
        // With the decimal comma, 12,5 is stored as 1250 hundredths, and the bar shows 12.5.
        edit->Edit1->setText("12,5");
        edit->Button1->click();
        QVERIFY(!edit->isVisible());
        QCOMPARE(tab_->Model.Days_Data[3][1], 1250);
        QCOMPARE(tab_->BarValues(false, 0)[3], 12.5);

        // The write claims the host at the click and releases it once the write has ended.
        tab_->Button11->click();
        QVERIFY(host_->busy);
        Settle();
        QVERIFY(!host_->busy);
        QCOMPARE(host_->messages.last(), QStringLiteral("Chart Data Update. OK"));
        QSqlQuery q(db_.db());
        QVERIFY(q.exec("SELECT Days_Chart_PV, e_command FROM vt_chart c JOIN vt_parameters p USING (e_login) "
                       "WHERE c.e_login = 'anna'"));
        QVERIFY(q.next());
        // Cell 2, for day 3, spans characters 8 to 11 of the text, and 1250 in four hex digits is
        // 04E2.
        QCOMPARE(q.value(0).toString().mid(8, 4), QStringLiteral("04E2"));
        // Only the account that was written gets a changed command; bolek's row keeps the one
        // Account inserted.
        QCOMPARE(q.value(1).toString(), QStringLiteral("0010000000000000"));
        QVERIFY(q.exec("SELECT e_command FROM vt_parameters WHERE e_login = 'bolek'"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("0000000000000000"));
    }

    void setRefusedWhileBusy()
    {
        tab_->RefreshServerCharts();
        Settle();
        // With the host already busy, the claim fails, so no write starts and none is counted.
        host_->busy = true;
        tab_->Button11Click();
        QVERIFY(!tab_->FChartWrite);
        QCOMPARE(host_->writes, 0);
    }

    void chartFilesRoundTrip()
    {
        tab_->RefreshServerCharts();
        Settle();
        const TChartModel before = tab_->Model;
        // A days-and-months file is saved and a one-day file is saved. The model is then disturbed
        // and loaded back from the first file.
        const QString data = dir_->filePath("charts.vtrl");
        QCOMPARE(Told([&] { tab_->SaveChartData(data); }).en, "Chart data saved to: " + data);
        const QString day = dir_->filePath("day.vtday");
        Told([&] { tab_->SaveOneDayChart(day); });
        // The size is fixed, so a change in the one-day file layout makes this check fail.
        QCOMPARE(QFileInfo(day).size(), 5793);

        // Clears the days and moves the combo and the year, so the load has to restore all three
        // from the file.
        tab_->Model.Days_Data = {};
        tab_->ComboChart2->setCurrentIndex(4);
        tab_->YearForChart = 2025;
        QCOMPARE(Told([&] { tab_->LoadChartData(data); }), ChartDataLoadedText());
        QCOMPARE(tab_->Model.Days_Data, before.Days_Data);
        QCOMPARE(tab_->Model.Month_Data, before.Month_Data);
        QCOMPARE(tab_->ComboChart2->currentIndex(), 2);
        QCOMPARE(tab_->YearForChart, 2026);
        // Data loaded from a file cannot be written back, even for this year.
        QVERIFY(!tab_->Button11->isEnabled());  // loaded data is never written back
        QCOMPARE(tab_->BarValues(false, 0)[12], 1.2);

        // A one-day file of Wednesday: weekday and the day offset follow it.
        TOneDayChartFile wednesday;
        wednesday.Year = 2026;
        wednesday.WeekDay = 3;
        wednesday.LeftMax = 900;
        wednesday.BottomMax = 144;
        for (auto &s : wednesday.Series) s = QVector<double>(144, 4.0);
        Save_OneDay_Chart_ToFile(day, wednesday);
        QCOMPARE(Told([&] { tab_->LoadOneDayChart(day); }), OneDayLoadedText());
        QCOMPARE(tab_->WeekDayToShow, 3);
        // Wednesday, weekday 3, is three days before Saturday, so the offset becomes -3 and the
        // axis top comes from the file's LeftMax.
        QCOMPARE(tab_->Days_Move_On_Chart, -3);
        QCOMPARE(tab_->DayAxisMax(), 900.0);
        QCOMPARE(tab_->DaySeriesPoints(DaySeriesOut)[100].y(), 4.0);
        // The next ">" goes to Thursday the 10th.
        tab_->Button10Click();
        // One step forward from Wednesday is Thursday the 10th, at offset -2.
        QCOMPARE(tab_->Days_Move_On_Chart, -2);
        QCOMPARE(tab_->WeekDayToShow, 4);
        Settle();

        QFile bad(dir_->filePath("bad.vtrl"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        // A file made of the VTRL text, the byte 2 and 1516 zero bytes. The loader rejects its
        // version and leaves the year alone.
        bad.write(QByteArray("VTRL\x02", 5) + QByteArray(1516, '\0'));
        bad.close();
        tab_->YearForChart = 2026;
        QCOMPARE(Told([&] { tab_->LoadChartData(bad.fileName()); }).en, QStringLiteral("Error while loading VTRL file: Unsupported VTRL file version"));
        QCOMPARE(tab_->YearForChart, 2026);
    }

    // A chart file is read on the pool: while the file gives nothing yet (a pipe nobody writes
    // to), the window's thread goes on; the chart comes once the file's bytes do.
    void fileReadLeavesTheWindowThreadFree()
    {
        const QString path = dir_->filePath("pipe.vtday");
        // Opening a FIFO for reading blocks until a writer opens it, so the load cannot finish
        // before the writer thread writes.
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        TOneDayChartFile wednesday;
        wednesday.Year = 2026;
        wednesday.WeekDay = 3;
        for (auto &series : wednesday.Series) series = QVector<double>(OneDayPoints, 4.0);

        std::mutex mutex;
        std::condition_variable turned;
        bool windowTurned = false, windowTurnedFirst = false;
        // The pipe is written once the window's thread has turned; a load that holds that thread
        // is let go after a while, so it fails the test instead of hanging it.
        std::thread writer([&] {
            {
                std::unique_lock lock(mutex);
                turned.wait_for(lock, std::chrono::seconds(5), [&] { return windowTurned; });
                windowTurnedFirst = windowTurned;
            }
            QFile pipe(path);
            if (pipe.open(QIODevice::WriteOnly)) pipe.write(WriteOneDayChart(wednesday));
        });
        QSignalSpy told(tab_.get(), &TChartsTab::FileOutcomeTold);
        tab_->LoadOneDayChart(path);
        // A zero timer only fires when the window's thread returns to its event loop, which
        // happens inside told.wait only if LoadOneDayChart did not block.
        QTimer::singleShot(0, tab_.get(), [&] {
            const std::lock_guard lock(mutex);
            windowTurned = true;
            turned.notify_all();
        });
        const bool ended = told.wait(10000);
        // The writer is joined before any check, so a failing check never leaves the thread
        // running with references to locals.
        writer.join();
        QVERIFY(windowTurnedFirst);
        QVERIFY(ended);
        QCOMPARE(told.first().first().value<TBiText>(), OneDayLoadedText());
        QCOMPARE(tab_->WeekDayToShow, 3);
        Settle();
    }

    // A one-day chart saved, another day shown, the file loaded: the day chart is shown under the
    // day the file holds, weekday and date in the language chosen, with that day's prices, and
    // the day arrows go on from that day.
    void oneDayFileShownUnderItsDay_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("fileYear");  // the chart year the file was saved with
        QTest::addColumn<QString>("title");
        QTest::newRow("English") << 1 << 2026 << "Saturday - 12 Dec 2026";
        QTest::newRow("Polish") << 0 << 2026 << "Sobota - 12 Gru 2026";
        // The file's weekday falls in another year than the week the charts show: no date is named.
        QTest::newRow("a file of last year") << 1 << 2025 << "Saturday";
    }
    void oneDayFileShownUnderItsDay()
    {
        QFETCH(int, language);
        QFETCH(int, fileYear);
        QFETCH(QString, title);
        Price(Today, Hourly(400), Hourly(300));
        tab_->RefreshServerCharts();
        QCOMPARE(Settle(), QStringList{"0"});
        QCOMPARE(tab_->DayChartTitleText(), QStringLiteral("Saturday - 12 Dec 2026"));
        const QList<QPointF> saturday = tab_->DaySeriesPoints(DaySeriesPV);
        const QString path = dir_->filePath("day.vtday");
        // The file is saved under fileYear, and the year is then set back. For 2025, the file's
        // weekday does not fall in the week shown, and no date appears in the title.
        tab_->YearForChart = fileYear;
        Told([&] { tab_->SaveOneDayChart(path); });
        tab_->YearForChart = Today.year();

        // One step back from Saturday the 12th gives Friday the 11th. No prices exist for that
        // day, so the steps are empty.
        tab_->Button9Click();
        QCOMPARE(Settle(), QStringList{"0"});
        QVERIFY2(tab_->DayChartTitleText().startsWith(QStringLiteral("Friday - 11 Dec 2026")),
                 qPrintable(tab_->DayChartTitleText()));
        QVERIFY(tab_->DaySeriesPoints(5).isEmpty());  // no prices for the 11th

        LanguageState().SetIndex(language);
        QCOMPARE(Told([&] { tab_->LoadOneDayChart(path); }), OneDayLoadedText());
        QCOMPARE(tab_->DayChartTitleText(), title);
        // The loaded curves equal the Saturday curves captured before the save, whatever language
        // or year was used.
        QCOMPARE(tab_->DaySeriesPoints(DaySeriesPV), saturday);
        Settle();
        QCOMPARE(tab_->DaySeriesPoints(5).size(), 48);  // the 12th's prices

        // One day back from the loaded day is Friday again; one forward from today wraps to the
        // week's first day.
        tab_->Button9Click();
        QCOMPARE(tab_->WeekDayToShow, 5);
        QCOMPARE(tab_->Days_Move_On_Chart, -1);
        Settle();
        QCOMPARE(Told([&] { tab_->LoadOneDayChart(path); }), OneDayLoadedText());
        tab_->Button10Click();
        QCOMPARE(tab_->WeekDayToShow, 7);
        QCOMPARE(tab_->Days_Move_On_Chart, -6);
        Settle();
    }

    // The main window at its size: every axis label whole, ticks on round values with the
    // decimal comma, in every style.
    void axesReadableInTheMainWindow_data()
    {
        QTest::addColumn<QString>("style");
        QTest::newRow("Air") << "Air";
        QTest::newRow("Dark") << "Dark";
        QTest::newRow("Light") << "Light";
    }
    void axesReadableInTheMainWindow()
    {
        QFETCH(QString, style);
        TWindowsUnderTest program;
        // The full program's windows at the main window's own size, with the login window shown as
        // well; each row applies one style sheet from the source tree.
        TForm1 *main = program.windows->Form1;
        program.windows->FormLogin->show();
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        const QString styles = QDir(QStringLiteral(VANTOREL_SOURCE_DIR)).filePath(QStringLiteral("resources/Styles"));
        QVERIFY(ApplyStyleSheetFile(FindStyleFile(styles, style)));
        QCOMPARE(main->size(), QSize(1104, 712));
        TChartsTab *charts = main->ChartsTab();
        // 3108 is expected to give ticks 0 to 3000. Days of 1480 hundredths (14,80 kWh) give ticks
        // up to 12,5, and months of 7124 tenths (712,4 kWh) give ticks up to 600.
        charts->Model.LeftAxisMax = 3108;
        for (int day = 1; day <= 31; ++day) charts->Model.Days_Data[size_t(day)][1] = 1480;  // 14,80 kWh
        for (int month = 1; month <= 12; ++month) charts->Model.Month_Data[size_t(month)][1] = 7124;  // 712,4 kWh
        charts->ShowAllCharts();
        const QSet<QString> dayAxis{"0", "1000", "2000", "3000"};
        const QSet<QString> dailyAxis{"0,0", "2,5", "5,0", "7,5", "10,0", "12,5"};
        const QSet<QString> monthAxis{"0", "200", "400", "600"};
        auto faults = [&] {
            return Unreadable(charts->One_Day_Chart, dayAxis) + Unreadable(charts->DailyChart, dailyAxis)
                   + Unreadable(charts->MonthChart, monthAxis);
        };
        // Retried because the charts lay out over several event loop turns; only a settled layout
        // has to be readable.
        QTRY_VERIFY2(faults().isEmpty(), qPrintable(faults().join(QLatin1Char('\n'))));
        // Clears the application-wide style sheet so later tests do not start in this row's style.
        qApp->setStyleSheet(QString());
    }

    // New data lays every chart out again in steps; each chart paints once, after them, and a
    // chart that did not change does not paint: neither on new prices nor on another day's curves
    // with the same days and months.
    void newDataPaintsEachChangedChartOnce()
    {
        tab_->resize(1104, 680);
        tab_->show();
        QVERIFY(QTest::qWaitForWindowExposed(tab_.get()));
        QList<QWidget *> viewports;
        for (QChartView *view : {tab_->One_Day_Chart, tab_->DailyChart, tab_->MonthChart}) viewports << view->viewport();
        // Paint counts per viewport. Each phase starts with WaitUntilQuiet, so the counts compared
        // cover only what that phase caused.
        TPaintCount paints;
        for (QWidget *viewport : viewports) paints.Watch(viewport);
        QVERIFY(paints.WaitUntilQuiet());

        tab_->Model.LeftAxisMax = 3108;
        for (int day = 1; day <= 31; ++day) tab_->Model.Days_Data[size_t(day)][1] = 1480;
        for (int month = 1; month <= 12; ++month) tab_->Model.Month_Data[size_t(month)][1] = 7124;
        tab_->ShowAllCharts();
        QTRY_COMPARE(paints.OfEach(viewports), QList<int>({1, 1, 1}));
        // Running queued work after the counts match shows that no deferred step paints a chart a
        // second time.
        QVERIFY(RunQueuedWork());
        QCOMPARE(paints.OfEach(viewports), QList<int>({1, 1, 1}));
        QCOMPARE(ChartTexts(tab_->One_Day_Chart).leftAxis, QSet<QString>({"0", "1000", "2000", "3000"}));

        // New prices change the day chart only.
        QVERIFY(paints.WaitUntilQuiet());
        Price(Today, Hourly(400), Hourly(300));
        tab_->Get_RDN_PriceData(Today);
        // A price read alone finishes no chart read, so Settle returns no results.
        QCOMPARE(Settle(), QStringList{});
        QTRY_COMPARE(paints.OfEach(viewports), QList<int>({1, 0, 0}));
        QVERIFY(RunQueuedWork());
        QCOMPARE(paints.OfEach(viewports), QList<int>({1, 0, 0}));
        QCOMPARE(tab_->DaySeriesPoints(5).size(), 48);

        QVERIFY(paints.WaitUntilQuiet());
        // Only the first day series and the axis top change; days and months stay the same, so the
        // two bar charts must not paint.
        for (int slot = 0; slot < 144; ++slot) tab_->Model.DaySeries[0][slot] = 2 * slot;
        tab_->Model.LeftAxisMax = 4108;
        tab_->ShowAllCharts();
        QTRY_COMPARE(paints.OfEach(viewports), QList<int>({1, 0, 0}));
        QVERIFY(RunQueuedWork());
        QCOMPARE(paints.OfEach(viewports), QList<int>({1, 0, 0}));
    }

    // A chart whose data changes on every turn of the event loop is still painted while it does.
    void chartChangedOnEveryTurnStillPaints()
    {
        tab_->resize(1104, 680);
        tab_->show();
        QVERIFY(QTest::qWaitForWindowExposed(tab_.get()));
        TPaintCount paints;
        paints.Watch(tab_->One_Day_Chart->viewport());
        QVERIFY(paints.WaitUntilQuiet());
        // A zero-interval timer changes the axis top on every turn of the event loop, so the chart
        // is never still. The test passes only if a paint is not postponed while changes keep
        // coming.
        QTimer change;
        change.setInterval(0);
        int changes = 0;
        connect(&change, &QTimer::timeout, [&] {
            tab_->Model.LeftAxisMax = 1000 + 10 * ++changes;
            tab_->ShowAllCharts();
        });
        change.start();
        QTRY_VERIFY(paints.Of(tab_->One_Day_Chart->viewport()) > 0);
    }

    // The chart edit window opens over the main window, wherever that stands.
    void editWindowOpensOverTheMainWindow()
    {
        TWindowsUnderTest program;
        TForm1 *main = program.windows->Form1;
        program.windows->FormLogin->show();
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        // Moved away from its first place, so opening over the main window depends on where the
        // window stands now.
        main->move(400, 300);
        TChartsTab *charts = main->ChartsTab();
        charts->Dvalueindex = 3;
        charts->DailyChartDblClick();
        QWidget *edit = program.windows->FormChartEdit;
        QVERIFY(edit->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(edit));
        QVERIFY(LiesOver(edit, main));
    }

    // The four file buttons open their dialog over the tab in the user's documents folder; a save
    // proposes its file name there.
    void fileDialogsStartInTheDocumentsFolder_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("proposed");  // empty for the open dialogs
        QTest::newRow("save days and months") << "ButtonSaveVtrlClick" << "ChartData_2026.vtrl";
        QTest::newRow("load days and months") << "ButtonLoadVtrlClick" << "";
        QTest::newRow("save one day") << "ButtonSaveOneDayChartClick" << "OneDay_2026-12-12.vtday";
        QTest::newRow("load one day") << "ButtonLoadOneDayChartClick" << "";
    }
    void fileDialogsStartInTheDocumentsFolder()
    {
        QFETCH(QString, button);
        QFETCH(QString, proposed);
        // Looked at once the dialog is up, whether or not the click waits for it.
        QString folder, name;
        // The check runs from the event loop: inside a modal dialog's loop if the click waits, or
        // after the click returns otherwise. A save row is accepted only when the dialog is in the
        // documents folder, so a wrong folder writes no file there.
        QTimer::singleShot(0, this, [&] {
            auto *dialog = tab_->findChild<QFileDialog *>();
            if (!dialog) return;
            folder = dialog->directory().absolutePath();
            name = dialog->objectName();
            const bool saveHere = !proposed.isEmpty() && folder == QDir(dir_->path()).absolutePath();
            if (saveHere) QMetaObject::invokeMethod(dialog, "accept");
            else dialog->reject();
        });
        tab_->findChild<QPushButton *>(button)->click();
        QTRY_VERIFY(!folder.isEmpty());
        QCOMPARE(folder, QDir(dir_->path()).absolutePath());
        QCOMPARE(name, QStringLiteral("ChartFileDialog"));
        if (!proposed.isEmpty()) {
            // An accepted save writes the proposed file and reports one message through the host.
            QTRY_VERIFY(QFileInfo::exists(dir_->filePath(proposed)));
            QTRY_COMPARE(host_->messages.size(), 1);
        }
        QTRY_VERIFY(!tab_->findChild<QFileDialog *>());
    }

    // A name typed over the proposal replaces it and keeps the extension, so the load dialog's
    // filter lists the saved file; the one-day proposal names the date the chart holds.
    void typedNameKeepsTheExtension_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("daysBack");
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("wholeName");  // typed over the whole proposal, extension included
        QTest::addColumn<QString>("saved");
        QTest::newRow("one day") << "ButtonSaveOneDayChartClick" << 0 << "OneDay_2026-12-12.vtday" << "dzien14"
                                 << false << "dzien14.vtday";
        QTest::newRow("one day, two days back") << "ButtonSaveOneDayChartClick" << 2 << "OneDay_2026-12-10.vtday"
                                                << "czwartek" << false << "czwartek.vtday";
        QTest::newRow("one day, a dotted name") << "ButtonSaveOneDayChartClick" << 0 << "OneDay_2026-12-12.vtday"
                                                << "dzien.14" << false << "dzien.14.vtday";
        QTest::newRow("days and months") << "ButtonSaveVtrlClick" << 0 << "ChartData_2026.vtrl" << "rok" << false
                                         << "rok.vtrl";
        QTest::newRow("one day, the whole name with a dot")
            << "ButtonSaveOneDayChartClick" << 0 << "OneDay_2026-12-12.vtday" << "Wykres 14.12" << true
            << "Wykres 14.12.vtday";
        QTest::newRow("one day, the whole name with the extension in capitals")
            << "ButtonSaveOneDayChartClick" << 0 << "OneDay_2026-12-12.vtday" << "Wykres.VTDAY" << true
            << "Wykres.VTDAY";
        QTest::newRow("days and months, the whole name with a dot")
            << "ButtonSaveVtrlClick" << 0 << "ChartData_2026.vtrl" << "Rok 2026.12" << true << "Rok 2026.12.vtrl";
    }
    void typedNameKeepsTheExtension()
    {
        QFETCH(QString, button);
        QFETCH(int, daysBack);
        QFETCH(QString, proposed);
        QFETCH(QString, typed);
        QFETCH(bool, wholeName);
        QFETCH(QString, saved);
        // Moves the shown day back the same way the day arrows do, so the proposed one-day name
        // carries that date, such as 2026-12-10 for two days back.
        for (int i = 0; i < daysBack; ++i) {
            const TDayPosition p = DayBack({tab_->Days_Move_On_Chart, tab_->WeekDayToShow});
            tab_->Days_Move_On_Chart = p.Offset;
            tab_->WeekDayToShow = p.WeekDay;
        }
        QString shown;
        QTimer::singleShot(0, this, [&] {
            auto *dialog = tab_->findChild<QFileDialog *>();
            auto *name = dialog ? dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
            if (!name) return;
            shown = name->text();
            // Selecting all makes the typed text replace the extension too. Without it, typing
            // starts from the dialog's own selection in the proposal.
            if (wholeName) name->selectAll();
            QTest::keyClicks(name, typed);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        tab_->findChild<QPushButton *>(button)->click();
        QTRY_VERIFY(!shown.isEmpty());
        QCOMPARE(shown, proposed);
        QTRY_COMPARE(host_->messages.size(), 1);
        // The filter comes from the last dot-separated part of the saved name: "dzien.14.vtday"
        // gives "*.vtday", and "Wykres.VTDAY" gives "*.VTDAY".
        const QString filter = saved.section(QLatin1Char('.'), -1).prepend(QStringLiteral("*."));
        QCOMPARE(QDir(dir_->path()).entryList({filter}, QDir::Files), QStringList{saved});
        QTRY_VERIFY(!tab_->findChild<QFileDialog *>());

        // The load dialog lists it.
        tab_->findChild<QPushButton *>(QString(button).replace("Save", "Load"))->click();
        auto *load = tab_->findChild<QFileDialog *>();
        QVERIFY(load);
        auto *files = load->findChild<QFileSystemModel *>();
        QVERIFY(files);
        const auto listed = [files, this] {
            QStringList names;
            const QModelIndex folder = files->index(dir_->path());
            for (int row = 0; row < files->rowCount(folder); ++row)
                names << files->index(row, 0, folder).data().toString();
            return names;
        };
        // Retried because the dialog's file system model fills its folder after the dialog opens.
        QTRY_COMPARE(listed(), QStringList{saved});
        load->reject();
        QTRY_VERIFY(!tab_->findChild<QFileDialog *>());
    }

    void checkBoxClickIsStored()
    {
        // Each click toggles the box and stores it at once under the key for index 1. value_or(-1)
        // makes a missing key fail the comparison.
        tab_->ChartCheckBoxE[1]->click();
        QCOMPARE(host_->store.ReadInteger("ChartCheckBoxE2").value_or(-1), 1);
        tab_->ChartCheckBoxE[1]->click();
        QCOMPARE(host_->store.ReadInteger("ChartCheckBoxE2").value_or(-1), 0);
        // Each change started a chart read, and Settle lets it end before cleanup destroys the
        // tab.
        Settle();
    }
};

QTEST_MAIN(tst_ChartsTab)
#include "tst_ChartsTab.moc"
