// ctest-labels: e2e db gui
// The demo rows as scripts/run.sh loads them: a login shows filled day, daily and monthly
// charts with today's prices on the charts tab, and earlier years have data too.
#include "app/AppWindows.h"
#include "app/Vantore.h"
#include "charts/ui/ChartsTab.h"
#include "common/AppConfig.h"
#include "common/SecretStore.h"
#include "monitoring/Accounts.h"
#include "monitoring/ui/PinForm.h"
#include "support/MariaDbFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace vantorel;
using namespace vantorel::test;

class tst_DemoCharts : public QObject {
    Q_OBJECT
    MariaDbFixture db_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<TAppWindows> windows_;
    TAppConfig savedConfig_;

    TForm1 *Main() const { return windows_->Form1; }
    TChartsTab *Charts() const { return windows_->Form1->ChartsTab(); }

    // The demo file uses the client's DELIMITER, so the client loads it.
    bool LoadDemo(QString *why) const
    {
        const TDatabaseConfig &c = db_.config();
        QProcess client;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("MYSQL_PWD", c.password);
        client.setProcessEnvironment(env);
        client.setStandardInputFile(QStringLiteral(VANTOREL_SOURCE_DIR "/db/demo.sql"));
        client.start("mariadb", {"--no-defaults", "--protocol=tcp", "-h", c.host, "-P", QString::number(c.port),
                                 "-u", c.user, c.name});
        if (!client.waitForFinished(60000) || client.exitCode() != 0) {
            *why = QString::fromUtf8(client.readAllStandardError()) + client.errorString();
            return false;
        }
        return true;
    }

private slots:
    void showsTheDemoHistory()
    {
        VANTOREL_CREATE_TEST_DATABASE(db_);
        QString why;
        QVERIFY2(LoadDemo(&why), qPrintable(why));
        savedConfig_ = TAppConfig::Current();
        TAccounts::Instance().Set(TAccountsSnapshot{});
        dir_ = std::make_unique<QTemporaryDir>();
        TAppConfig config = savedConfig_;
        config.documentsDir = dir_->path();
        config.database = db_.config();
        TAppConfig::SetCurrent(config);
        windows_ = std::make_unique<TAppWindows>(
            TSettingsStore(std::make_shared<TMemorySecretStore>(), dir_->filePath("settings")));
        windows_->SetEndProgram([] {});
        windows_->CreateAll();
        Main()->SetMessagePresenter([](const QString &) {});

        TFormLogin *login = windows_->FormLogin;
        login->show();
        login->EditULogin[0]->setText("demo0001");
        login->EditUPassword[0]->setText("VantorelDemo1");
        QSignalSpy finished(login, &TFormLogin::LoginFinished);
        login->Button1->click();
        QVERIFY(finished.wait(30000));
        QTRY_VERIFY_WITH_TIMEOUT(Main()->isVisible(), 10000);
        QCOMPARE(Main()->TabControl1->currentWidget(), Main()->TabItem1);

        // The start-up read fills the three charts; the day's prices come as 48 step points.
        QTRY_COMPARE_WITH_TIMEOUT(Main()->FStartupChartResult, crLoaded, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(Main()->FRDNPriceResult, prLoaded, 15000);
        QCOMPARE(Charts()->DaySeriesPoints(5).size(), 48);
        const QList<QPointF> pv = Charts()->DaySeriesPoints(0);
        QVERIFY(std::any_of(pv.begin(), pv.end(), [](const QPointF &p) { return p.y() > 0; }));
        QVERIFY(Charts()->BarValues(false, 0)[1] > 0);
        QVERIFY(Charts()->BarValues(true, 0)[1] > 0);
        QVERIFY(Charts()->Button11->isEnabled());

        QCOMPARE(Charts()->DayChartTitleText().section(" - ", 0, 0), WeekDayName(QDate::currentDate().dayOfWeek(), false));
        // With VANTOREL_CHARTS_SCREENSHOT set, the tab as it looks now goes to that file (docs/).
        const QString shot = qEnvironmentVariable("VANTOREL_CHARTS_SCREENSHOT");
        if (!shot.isEmpty()) {
            QTest::qWait(300);  // the charts lay out their titles and legends on the event loop
            QVERIFY(Main()->grab().save(shot));
        }

        // The year before has its own month data.
        Charts()->Button1Click();
        QTRY_VERIFY_WITH_TIMEOUT(!Charts()->FChartRead && Main()->FStartupChartResult == crLoaded, 15000);
        QVERIFY(Charts()->BarValues(true, 0)[6] > 0);

        // One day back: that day's chart and prices.
        Charts()->Button9Click();
        QTRY_VERIFY_WITH_TIMEOUT(!Charts()->FChartRead && !Charts()->FPriceRead, 15000);
        QCOMPARE(Main()->FRDNPriceResult, prLoaded);
        QCOMPARE(Charts()->DaySeriesPoints(5).size(), 48);

        windows_.reset();
        TAppConfig::SetCurrent(savedConfig_);
    }
};

QTEST_MAIN(tst_DemoCharts)
#include "tst_DemoCharts.moc"
