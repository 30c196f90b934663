// ctest-labels: unit db
#include "DemoPlan.h"
#include "charts/RDNDataLoad.h"
#include "common/Clock.h"
#include "support/FakeRDNHost.h"
#include "support/MariaDbFixture.h"
#include "support/PriceSourceRefused.h"
#include "support/StalledServer.h"
#include "support/TableHold.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

using namespace vantorel;
using vantorel::test::MariaDbFixture;

namespace {

// Records every call the loader makes on the view, so tests can assert on what was shown, in what
// order and how often.
class FakeView : public IRDNView {
public:
    // Appended in call order, so first() is the first status shown and last() is the final one.
    QStringList statuses;
    QMap<QString, QString> texts;
    // Per day: how often it was shown with and without points, and its last points and codes.
    std::array<int, 2> withPoints{}, withoutPoints{};
    // Holds only the points of the most recent call for each day; earlier calls are overwritten.
    std::array<TPriceChartPoints, 2> points;
    std::array<QVector<TPlanCodeCell>, 2> codes;
    // Counts weather calls separately from the stored points, so a test can tell "never shown"
    // from "shown empty".
    int weatherShown = 0;
    TWeatherPoints weather;

    void ShowRDNStatus(const QString &text) override { statuses << text; }
    void ShowPlanTexts(const QVector<TNamedText> &shown) override
    {
        // A later text with the same name replaces the earlier one, so the map keeps only the
        // latest value per name.
        for (const TNamedText &t : shown) texts[t.Name] = t.Text;
    }
    // day is used directly as an index into the two-element arrays, so only 0 and 1 are valid
    // here.
    void ShowPlanDay(int day, const TPriceChartPoints *p, const QVector<TPlanCodeCell> &c) override
    {
        if (p) {
            ++withPoints[size_t(day)];
            points[size_t(day)] = *p;
        } else {
            // A null pointer counts as shown without points and clears the stored points, so no
            // chart from an earlier call stays behind for later assertions.
            ++withoutPoints[size_t(day)];
            points[size_t(day)] = {};
        }
        codes[size_t(day)] = c;
    }
    void ShowWeather(const TWeatherPoints &w) override
    {
        ++weatherShown;
        weather = w;
    }
};

}  // namespace

// Each test starts from init(): a fresh database, a reset host and view, a stopped plan timer and
// a new loader whose config hooks only count calls.
class TestRDNDataLoad : public QObject {
    Q_OBJECT
private:
    MariaDbFixture db_;
    // Tests drive the loader through its state (account, login, login OK, tab shown) and read back
    // its busy flag, price sources and inverter texts.
    test::FakeRDNHost host_;
    FakeView view_;
    // Handed to the loader; tests check isActive() to see whether pending plans keep it running.
    QTimer planTimer_;
    std::unique_ptr<TRDNDataLoad> load_;
    // Counters fed by the config seam, so tests can see how often the loader reset or applied the
    // configuration without running either.
    int resets_ = 0;
    int applied_ = 0;

    // Changes the account and login the loader sees as current; tests call it between the start
    // and end of a read to simulate a switch.
    void Account(int account, const QString &login)
    {
        host_.state.account = account;
        host_.state.login = login;
    }
    // A negative model skips the customers row. The parameters row always gets inverter text
    // "INV-<login>" and price source 3, which is why full loads expect {3} and "INV-demo0001".
    void AddAccount(int eid, const QString &login, int model, bool plan)
    {
        if (model >= 0) {
            QVERIFY(db_.Exec(QStringLiteral("INSERT INTO vt_customers (EID,E_login,VTR_Mod) VALUES (%1,'%2',%3)")
                                 .arg(eid).arg(login).arg(model)));
        }
        QVERIFY(db_.Exec(QStringLiteral("INSERT INTO vt_parameters (EID,e_login,INV_Parameters,Energy_Price_Source) "
                                        "VALUES (%1,'%2','INV-%2',3)").arg(eid).arg(login)));
        if (plan) {
            QSqlDatabase db = db_.db();
            QString why;
            // On failure, the reason text from WriteDemoPlan is printed with the assertion.
            QVERIFY2(demo::WriteDemoPlan(db, login, QDateTime::currentDateTime(), 0, &why), qPrintable(why));
        }
    }
    // Blocks for at most 15 s until LoadFinished; a load that never finishes reports Dropped.
    TRDNLoadOutcome Run(bool refresh)
    {
        // The spy exists before the call, so an emission made inside LoadRDNData itself is caught;
        // the isEmpty() check then skips the wait.
        QSignalSpy finished(load_.get(), &TRDNDataLoad::LoadFinished);
        load_->LoadRDNData(refresh);
        if (finished.isEmpty() && !finished.wait(15000)) return TRDNLoadOutcome::Dropped;
        return finished.first().at(0).value<TRDNLoadOutcome>();
    }
    void SetColumn(const QString &login, const QString &column, const QString &value)
    {
        // Value and login are bound parameters; only the column name is spliced into the SQL.
        QSqlQuery q(db_.db());
        // The column comes from the test's own fixed names.
        q.prepare(QStringLiteral("UPDATE vt_parameters SET %1=:v WHERE e_login=:l").arg(column));
        q.bindValue(":v", value);
        q.bindValue(":l", login);
        QVERIFY(q.exec());
    }

private slots:
    // The order matters: the host gets its database config and a valid, visible tab before the
    // loader is built, and the seam is installed before any load runs.
    void init()
    {
        VANTOREL_CREATE_TEST_DATABASE(db_);
        host_ = test::FakeRDNHost{};
        host_.db = db_.config();
        host_.state.isLoginOK = true;
        host_.state.rdnTabShown = true;
        view_ = FakeView{};
        // 3000 ms interval, stopped, so only PlanRequested calls can make the timer active.
        planTimer_.setInterval(3000);
        planTimer_.stop();
        load_ = std::make_unique<TRDNDataLoad>(host_, view_, &planTimer_);
        // Both counters start at zero, so each test sees only its own resets and applies.
        resets_ = applied_ = 0;
        TRDNConfigSeam seam;
        seam.ResetConfig = [this] { ++resets_; };
        seam.ApplyConfig = [this](const TRDNConfig &) { ++applied_; };
        load_->SetConfigSeam(seam);
        // Every test starts as account 1 with login demo0001 unless it switches.
        Account(1, "demo0001");
    }
    void cleanup()
    {
        // Destroying the loader here means no load started in one test outlives that test.
        load_.reset();
    }

    // With model 7 and a written demo plan, each day gets 48 price points and 72 code cells, and
    // the weather has 144 sun points.
    void fullLoadFillsEverything()
    {
        AddAccount(70001, "demo0001", 7, true);
        QCOMPARE(Run(false), TRDNLoadOutcome::Loaded);
        QVERIFY(!host_.busy);
        QCOMPARE(load_->RDNLoadedLogin(), QStringLiteral("demo0001"));
        QCOMPARE(load_->RDNDeviceModel(), 7);
        QCOMPARE(host_.priceSources, QList<int>{3});
        QCOMPARE(host_.inverterTexts, QStringList{"INV-demo0001"});
        QCOMPARE(applied_, 1);
        // The first status is the fetching message; the last is the data summary, which includes
        // the sun and cloud maxima.
        QCOMPARE(view_.statuses.first(), QStringLiteral("Pobieranie danych..."));
        QVERIFY2(view_.statuses.last().startsWith(QStringLiteral("Dane ")), qPrintable(view_.statuses.last()));
        QVERIFY(view_.statuses.last().contains(QStringLiteral("| max słońce 820 | max chmury")));
        for (int day = 0; day < 2; ++day) {
            QCOMPARE(view_.withPoints[size_t(day)], 1);
            QCOMPARE(view_.points[size_t(day)].Price.size(), 48);
            QCOMPARE(view_.codes[size_t(day)].size(), 72);
        }
        QVERIFY(view_.points[0].AxisMaximum > 0);
        // Cell 13 of day 0 and cell 24 + 12 = 36 of day 1 are fixed codes of the demo plan.
        QCOMPARE(view_.codes[0][13].Text, QStringLiteral("KS"));
        QCOMPARE(view_.codes[1][24 + 12].Text, QStringLiteral("CW"));
        QCOMPARE(view_.weather.Sun.size(), 144);
        for (const char *name : {"AIKpiPVValue", "AIKpiPVTomorrowValue", "AIKpiImportValue", "AIKpiAutonomyValue",
                                 "AIKpiDepositTomorrowValue", "AIKpiHeaterTomorrowValue"}) {
            QVERIFY2(view_.texts.contains(name), name);
        }
        // Numbers use a decimal comma, as in "24,6" and "10,55 zł".
        QCOMPARE(view_.texts["AIKpiPVValue"], QStringLiteral("24,6"));
        QCOMPARE(view_.texts["AIPlanTodayValue"], QStringLiteral("10,55 zł"));
        QVERIFY(view_.texts["AIPlanDecision"].startsWith(QStringLiteral("Zapas baterii o północy:")));
        QVERIFY(view_.texts["AIPlanMonthly"].startsWith(QStringLiteral("Prognoza oszczędności / miesiąc: ")));
        // The reserve blocks belong to the same day's price packets.
        QCOMPARE(load_->ReserveDays().ReserveText(true, 19, load_->Today()),
                 QStringLiteral("Rezerwa 60% (min. 20% + 40 p.p.) · wznowienie 65%"));
        // An hour-17 reserve on the other day, per the false argument, also yields text, so both
        // days carry reserve blocks.
        QVERIFY(!load_->ReserveDays().ReserveText(false, 17, load_->Today()).isEmpty());
    }

    void states_data()
    {
        // The model column feeds AddAccount; -1 leaves out the customers row.
        QTest::addColumn<int>("model");  // -1: no customers row
        QTest::addColumn<bool>("plan");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("status");
        QTest::newRow("new account") << 7 << false << "" << "" << int(TRDNLoadOutcome::Loaded)
                                     << "Nowe konto - wybierz lokalizację i zapisz konfigurację AI";
        // An empty RDN_Data_Clouds stands for a configured account whose forecast has not been
        // written yet.
        QTest::newRow("no forecast yet") << 8 << true << "RDN_Data_Clouds" << "" << int(TRDNLoadOutcome::Loaded)
                                         << "Konfiguracja gotowa - oczekiwanie na pierwszą prognozę";
        QTest::newRow("model 6") << 6 << true << "" << "" << int(TRDNLoadOutcome::Loaded)
                                 << "Wyjścia RDN: funkcja nieaktywna";
        QTest::newRow("no customers row") << -1 << true << "" << "" << int(TRDNLoadOutcome::Loaded)
                                          << "Wyjścia RDN: funkcja nieaktywna";
        // A price packet whose frame is right but whose payload is short for the chart.
        const QString head = QStringLiteral("A501110000000A0123456789");
        // The CRC is appended as four zero-padded uppercase hex digits, so the frame check passes
        // and only the short payload can fail the load.
        QTest::newRow("chart data error") << 7 << true << "RDN_Data_Dzis_Price"
                                          << head + QStringLiteral("%1").arg(PacketCrc(head), 4, 16, QLatin1Char('0')).toUpper()
                                          << int(TRDNLoadOutcome::Failed) << "Błąd danych: niekompletne dane wykresu";
    }
    void states()
    {
        QFETCH(int, model);
        QFETCH(bool, plan);
        QFETCH(QString, column);
        QFETCH(QString, value);
        AddAccount(70001, "demo0001", model, plan);
        // An empty column name leaves the parameters row as AddAccount wrote it.
        if (!column.isEmpty()) SetColumn("demo0001", column, value);
        QTEST(int(Run(false)), "outcome");
        QTEST(view_.statuses.last(), "status");
        QVERIFY(!host_.busy);
        // The loaded login stays empty exactly when the final status is an error.
        QCOMPARE(load_->RDNLoadedLogin().isEmpty(), view_.statuses.last().startsWith("Błąd"));
        // The config reset runs once only when no plan was written; the "no customers row" case
        // has a plan and expects none.
        QCOMPARE(resets_, plan ? 0 : 1);
    }

    void noRowAndMissingColumn()
    {
        // With no rows at all, the load fails with the missing-user-record status.
        QCOMPARE(Run(false), TRDNLoadOutcome::Failed);
        QCOMPARE(view_.statuses.last(), QStringLiteral("Błąd danych: brak rekordu użytkownika"));
        QVERIFY(host_.priceSources.isEmpty());  // a failed load never touches the price source

        AddAccount(70001, "demo0001", 7, true);
        // Without the price source column, the load still succeeds and reports price source 0.
        QVERIFY(db_.Exec("ALTER TABLE vt_parameters DROP COLUMN Energy_Price_Source"));
        QCOMPARE(Run(false), TRDNLoadOutcome::Loaded);
        QCOMPARE(host_.priceSources, QList<int>{0});
    }

    // Only an unknown price source column sends the read on without it; other errors are
    // reported, never masked as a read without the price source.
    void otherErrorsKeepThePriceSource_data()
    {
        QTest::addColumn<QStringList>("alter");
        QTest::addColumn<QString>("message");
        // RDN_Data_Sun is read with or without the price source, so dropping it yields a generic
        // QSqlError message.
        QTest::newRow("a column the fallback needs as well")
            << QStringList{"ALTER TABLE vt_parameters DROP COLUMN RDN_Data_Sun"} << "Błąd danych: QSqlError: ";
        QTest::newRow("the price source fails with another error")
            << test::PriceSourceRefusedStatements() << "Błąd danych: QSqlError: price source refused";
    }
    void otherErrorsKeepThePriceSource()
    {
        QFETCH(QStringList, alter);
        QFETCH(QString, message);
        AddAccount(70001, "demo0001", 7, true);
        // Each statement must succeed; a failing one is printed with the assertion.
        for (const QString &sql : alter) QVERIFY2(db_.Exec(sql), qPrintable(sql));
        QCOMPARE(Run(false), TRDNLoadOutcome::Failed);
        QVERIFY2(view_.statuses.last().startsWith(message), qPrintable(view_.statuses.last()));
        QVERIFY(host_.priceSources.isEmpty());
        QVERIFY(load_->RDNLoadedLogin().isEmpty());
    }

    void busyDatabase()
    {
        AddAccount(70001, "demo0001", 7, true);
        // The flag was set before the load, so the loader must not clear it.
        host_.busy = true;  // a save holds the flag
        QCOMPARE(Run(false), TRDNLoadOutcome::Failed);
        QCOMPARE(view_.statuses, QStringList{"Baza zajęta - spróbuj ponownie"});
        QVERIFY(host_.busy);
        // A busy database fails at once, shows one status and starts no read.
        QVERIFY(!load_->LoadInFlight());

        host_.busy = false;
        host_.state.isLoginOK = false;
        QCOMPARE(Run(false), TRDNLoadOutcome::Failed);
        // Without a valid login the load fails without adding a status, so the count stays at one.
        QCOMPARE(view_.statuses.size(), 1);  // without a login nothing shows
    }

    void accountSwitchDuringLoad()
    {
        AddAccount(70001, "demo0001", 7, true);
        AddAccount(70002, "demo0002", 7, false);
        QSignalSpy finished(load_.get(), &TRDNDataLoad::LoadFinished);
        load_->ReloadRDNData();
        // The read runs asynchronously: the busy flag is already set when ReloadRDNData returns.
        QVERIFY(host_.busy);
        Account(2, "demo0002");
        load_->ReloadRDNData();  // the switch: the first read is dropped, the flag passes on
        QVERIFY(finished.wait(15000));
        // Waits 200 ms more so any late LoadFinished from account 1 would show up in the count.
        QTest::qWait(200);  // nothing of the first account arrives late
        QCOMPARE(finished.size(), 1);
        // demo0002 has no plan, so the only result shown is the new-account status.
        QCOMPARE(view_.statuses.last(), QStringLiteral("Nowe konto - wybierz lokalizację i zapisz konfigurację AI"));
        QCOMPARE(view_.withPoints[0] + view_.withPoints[1], 0);
        QCOMPARE(load_->RDNLoadedLogin(), QStringLiteral("demo0002"));
        QVERIFY(!host_.busy);

        // A result that arrives after the account changed without a new load is dropped too.
        Account(1, "demo0001");
        // A plain load for account 1; the account changes before its result arrives, so the result
        // must be Dropped.
        load_->LoadRDNData(false);
        Account(2, "demo0002");
        QVERIFY(finished.wait(15000));
        QCOMPARE(finished.last().at(0).value<TRDNLoadOutcome>(), TRDNLoadOutcome::Dropped);
        QCOMPARE(view_.withPoints[0], 0);
        QVERIFY(!host_.busy);
    }

    // A plan row or a queue check that comes back after another account, or another login of
    // the account, became current belongs to a session that is gone: the tab shows nothing of it
    // and the queue check refreshes nothing.
    void lateAnswerOfAnEarlierSession_data()
    {
        QTest::addColumn<QString>("held");    // vt_parameters: the plan row; vt_forecast_queue: the check
        QTest::addColumn<QString>("change");  // empty: nothing changes while the read is held
        QTest::newRow("plan row, nothing changed") << "vt_parameters" << "";
        QTest::newRow("plan row, another login in slot 1") << "vt_parameters" << "login";
        QTest::newRow("plan row, another account") << "vt_parameters" << "account";
        QTest::newRow("queue check, nothing changed") << "vt_forecast_queue" << "";
        QTest::newRow("queue check, another login in slot 1") << "vt_forecast_queue" << "login";
        QTest::newRow("queue check, another account") << "vt_forecast_queue" << "account";
    }
    // The row case holds the parameters read of a load; the queue case first loads fully and
    // requests a plan, then holds the pending-plan check.
    void lateAnswerOfAnEarlierSession()
    {
        QFETCH(QString, held);
        QFETCH(QString, change);
        AddAccount(70001, "demo0001", 7, true);
        const bool row = held == "vt_parameters";
        if (!row) {
            QCOMPARE(Run(false), TRDNLoadOutcome::Loaded);
            load_->PlanRequested(1, "demo0001");
        }
        // View and price sources are reset, so only what the held read produces is counted.
        view_ = FakeView{};
        host_.priceSources.clear();
        QSignalSpy finished(load_.get(), &TRDNDataLoad::LoadFinished);
        test::TableHold hold(db_.config(), held);
        QVERIFY2(hold.Held(), qPrintable(hold.Error()));
        if (row) load_->LoadRDNData(false);
        else load_->CheckPendingPlan();
        // Waits until the query is blocked on the lock, so the change below happens mid-read.
        QVERIFY(hold.WaitForWaiter());
        // A login change keeps account slot 1 but uses a different login.
        if (change == "login") Account(1, "demo0003");
        if (change == "account") Account(2, "demo0002");
        hold.Release();
        const bool same = change.isEmpty();
        if (row) {
            QVERIFY(finished.wait(15000));
            QCOMPARE(finished.first().at(0).value<TRDNLoadOutcome>(),
                     same ? TRDNLoadOutcome::Loaded : TRDNLoadOutcome::Dropped);
            QCOMPARE(view_.withPoints[0], same ? 1 : 0);
            QCOMPARE(host_.priceSources, same ? QList<int>{3} : QList<int>{});
            QCOMPARE(load_->RDNLoadedLogin(), same ? QStringLiteral("demo0001") : QString());
            QVERIFY(!host_.busy);
        } else {
            // Waits until the check has finished before judging what it caused.
            QTRY_VERIFY_WITH_TIMEOUT(!load_->PlanCheckInFlight(), 10000);
            if (same) {
                // With the session unchanged, the check leads to exactly one load and clears the
                // pending login of slot 1.
                QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 15000);
                QVERIFY(load_->PendingPlanLogin(1).isEmpty());
            } else {
                // No load was even started.
                QVERIFY(!load_->LoadInFlight());
                QCOMPARE(view_.statuses, QStringList());
                QCOMPARE(finished.size(), 0);
                // For a changed session the pending login stays, so a later check can still ask.
                QCOMPARE(load_->PendingPlanLogin(1), QStringLiteral("demo0001"));
            }
        }
    }

    void pendingPlanRefresh()
    {
        AddAccount(70001, "demo0001", 7, true);
        QCOMPARE(Run(false), TRDNLoadOutcome::Loaded);
        load_->PlanRequested(1, "demo0001");
        // Requesting a plan starts the timer that drives CheckPendingPlan.
        QVERIFY(planTimer_.isActive());
        // A queue row for the login means the planner has not taken the request yet.
        QVERIFY(db_.Exec("INSERT INTO vt_forecast_queue (e_login,request_id,ready_at) VALUES ('demo0001','r1',NOW())"));

        QSignalSpy finished(load_.get(), &TRDNDataLoad::LoadFinished);
        load_->CheckPendingPlan();
        QVERIFY(load_->PlanCheckInFlight());
        // The check is still in flight, and the test then expects no load from either call.
        load_->CheckPendingPlan();  // one check at a time
        QTRY_VERIFY_WITH_TIMEOUT(!load_->PlanCheckInFlight(), 10000);
        QCOMPARE(finished.size(), 0);  // still queued: nothing refreshed
        QCOMPARE(load_->PendingPlanLogin(1), QStringLiteral("demo0001"));

        // Another tab shown: no check.
        host_.state.rdnTabShown = false;
        load_->CheckPendingPlan();
        QVERIFY(!load_->PlanCheckInFlight());
        host_.state.rdnTabShown = true;

        // The planner takes the request and writes a new plan.
        QSqlDatabase db = db_.db();
        QString why;
        // Returns the logins whose requests were answered; the planner writes a new plan for
        // demo0001.
        QCOMPARE(demo::AnswerForecastQueue(db, {"demo0001"}, QDateTime::currentDateTime(), 3, &why),
                 QStringList{"demo0001"});
        load_->CheckPendingPlan();
        QVERIFY(finished.wait(15000));
        // The second signal argument is true for a refresh started by a pending-plan check.
        QCOMPARE(finished.last().at(1).toBool(), true);  // a refresh
        QCOMPARE(finished.last().at(0).value<TRDNLoadOutcome>(), TRDNLoadOutcome::Loaded);
        QVERIFY(load_->PendingPlanLogin(1).isEmpty());
        // With no pending login left, the timer stops.
        QVERIFY(!planTimer_.isActive());
        // Still 1 from the first load: a refresh does not apply the configuration again.
        QCOMPARE(applied_, 1);  // the refresh shows the plan, not the settings again
        QCOMPARE(view_.texts["AIKpiAutonomyValue"], QStringLiteral("15,4"));
    }

    void failingRefreshStops()
    {
        AddAccount(70001, "demo0001", 7, true);
        QCOMPARE(Run(false), TRDNLoadOutcome::Loaded);
        load_->PlanRequested(1, "demo0001");
        // A second pending slot keeps the timer active after slot 1 is done.
        load_->PlanRequested(2, "demo0002");  // keeps the timer running
        // An empty config together with the missing RDN_Data_Sun column makes the refresh fail.
        SetColumn("demo0001", "RDN_Data_Config", "");
        QVERIFY(db_.Exec("ALTER TABLE vt_parameters DROP COLUMN RDN_Data_Sun"));
        QSignalSpy finished(load_.get(), &TRDNDataLoad::LoadFinished);
        load_->CheckPendingPlan();
        QVERIFY(finished.wait(15000));
        QCOMPARE(finished.last().at(0).value<TRDNLoadOutcome>(), TRDNLoadOutcome::Failed);
        QVERIFY(view_.statuses.last().startsWith(QStringLiteral("Błąd danych: ")));
        const int shown = view_.statuses.size();

        load_->CheckPendingPlan();  // the failure stays on the line: no more asking
        // After a failed refresh, checks start nothing, show nothing and keep slot 1 pending.
        QVERIFY(!load_->PlanCheckInFlight());
        QCOMPARE(view_.statuses.size(), shown);
        QVERIFY(planTimer_.isActive());
        QCOMPARE(load_->PendingPlanLogin(1), QStringLiteral("demo0001"));

        // A save asks again.
        load_->PlanRequested(1, "demo0001");
        load_->CheckPendingPlan();
        QVERIFY(load_->PlanCheckInFlight());
        QVERIFY(finished.wait(15000));
        QCOMPARE(finished.last().at(0).value<TRDNLoadOutcome>(), TRDNLoadOutcome::Failed);
    }

    // The server accepts the connection but never answers, so the read can only end by giving up.
    void stalledServerNeverBlocks()
    {
        test::StalledServer stalled;
        QVERIFY(stalled.listen(QHostAddress::LocalHost));
        host_.db.port = stalled.serverPort();
        bool ticked = false;
        // The 50 ms timer fires only if the event loop keeps running while the read waits.
        QTimer::singleShot(50, [&ticked] { ticked = true; });
        QSignalSpy finished(load_.get(), &TRDNDataLoad::LoadFinished);
        load_->LoadRDNData(false);
        QVERIFY(load_->LoadInFlight());
        QVERIFY(host_.busy);
        QCOMPARE(view_.statuses.last(), QStringLiteral("Pobieranie danych..."));
        // The window's thread keeps running its events while the server says nothing.
        QTRY_VERIFY_WITH_TIMEOUT(ticked, 2000);
        QVERIFY(finished.isEmpty());
        // Up to 20 s for the load to give up and report the lost connection.
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.first().at(0).value<TRDNLoadOutcome>(), TRDNLoadOutcome::Failed);
        QCOMPARE(view_.statuses.last(), QStringLiteral("Błąd danych: brak połączenia z bazą"));
        QVERIFY(!host_.busy);
    }
};

// Runs the tests with a non-GUI application object, since FakeView draws nothing.
QTEST_GUILESS_MAIN(TestRDNDataLoad)
#include "tst_RDNDataLoad.moc"
