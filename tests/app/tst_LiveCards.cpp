// ctest-labels: e2e db gui
// Three accounts against the simulator: on the data tab every card follows its own controller;
// on another tab only the current account is read.
#include "monitoring/VTDataM.h"
#include "monitoring/ui/PinForm.h"
#include "support/MariaDbFixture.h"
#include "support/ProgramUnderTest.h"
#include "support/SimulatorProcess.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace vantorel;
using namespace vantorel::test;

namespace {

const QStringList kLogins{"demo0001", "demo0002", "demo0003"};

// The last status text the simulator wrote for each login.
QStringList LastTexts(const QList<QJsonObject> &lines)
{
    QStringList texts(3);
    for (const QJsonObject &o : lines) {
        const int k = int(kLogins.indexOf(o.value("login").toString()));
        if (k >= 0) texts[k] = o.value("eData").toString();
    }
    return texts;
}

}  // namespace

class TestLiveCards : public QObject {
    Q_OBJECT

    MariaDbFixture db_;
    std::unique_ptr<ProgramUnderTest> program_;

    TForm1 *Main() const { return program_->Main(); }
    QString Shown(int account) const { return Main()->LiveData[account - 1].ADATA; }

    // One more status text for every login, written at once.
    QStringList WriteOnce()
    {
        const SimRunResult run = RunSimulator(SimulatorDbArgs(db_.config()) + QStringList{
                                                  "--login", "demo0001", "--login", "demo0002", "--login",
                                                  "demo0003", "--once"},
                                              db_.config().password);
        if (run.exitCode != 0) qWarning("simulator: %s", run.err.constData());
        return LastTexts(JsonLines(run.out));
    }

private slots:
    void init()
    {
        VANTOREL_CREATE_TEST_DATABASE(db_);
        for (int n = 1; n <= 3; ++n) {
            QVERIFY(db_.Exec(QStringLiteral("INSERT INTO vt_customers (EID, E_login, E_pass, VTR_Mod) "
                                            "VALUES (7200%1, 'demo000%1', 'VantorelDemo%1', 7)").arg(n)));
            QVERIFY(db_.Exec(QStringLiteral("INSERT INTO vt_data (EID, e_login, F_ver) VALUES (7200%1, 'demo000%1', '')").arg(n)));
            QVERIFY(db_.Exec(QStringLiteral("INSERT INTO vt_parameters (EID, e_login) VALUES (7200%1, 'demo000%1')").arg(n)));
        }
        program_ = std::make_unique<ProgramUnderTest>(db_.config());
    }

    void cleanup() { program_.reset(); }

    void everyCardIsLiveOnlyOnTheDataTab()
    {
        QVERIFY(!WriteOnce().contains(QString()));
        TFormLogin *login = program_->Windows().FormLogin;
        login->show();
        login->CheckBoxVantore2->setChecked(true);
        login->CheckBoxVantore3->setChecked(true);
        for (int k = 0; k < 3; ++k) {
            login->EditULogin[k]->setText(kLogins[k]);
            login->EditUPassword[k]->setText(QStringLiteral("VantorelDemo%1").arg(k + 1));
        }
        QSignalSpy finished(login, &TFormLogin::LoginFinished);
        login->Button1->click();
        QVERIFY(finished.wait(30000));
        QTRY_VERIFY_WITH_TIMEOUT(Main()->isVisible() && Main()->IsLoginOK, 10000);
        Main()->SetCurrentVTR(3);
        Main()->TabControl1->setCurrentWidget(Main()->TabItemData);
        QTRY_VERIFY_WITH_TIMEOUT(!Shown(1).isEmpty() && !Shown(2).isEmpty() && !Shown(3).isEmpty(), 15000);

        // New texts on the server: each card has its own within two ticks of the poll timer.
        QSignalSpy ticks(program_->Windows().DM->Timer1, &QTimer::timeout);
        const QStringList fresh = WriteOnce();
        QVERIFY(!fresh.contains(QString()));
        QTRY_VERIFY_WITH_TIMEOUT(Shown(1) == fresh[0] && Shown(2) == fresh[1] && Shown(3) == fresh[2], 15000);
        QVERIFY2(ticks.count() <= 2, qPrintable(QStringLiteral("%1 ticks").arg(ticks.count())));

        // On the NRG tab only the current account is read.
        Main()->TabControl1->setCurrentWidget(Main()->TabItem5);
        QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 3, 15000);  // reads started for the data tab have ended
        ticks.clear();
        const QStringList later = WriteOnce();
        QTRY_VERIFY_WITH_TIMEOUT(Shown(3) == later[2], 15000);
        QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 3, 15000);
        QCOMPARE(Shown(1), fresh[0]);
        QCOMPARE(Shown(2), fresh[1]);
    }
};

QTEST_MAIN(TestLiveCards)
#include "tst_LiveCards.moc"
