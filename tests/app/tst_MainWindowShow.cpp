// ctest-labels: gui db
// The main window shown by a login against the demo rows: its first picture comes before the
// pages the user cannot see yet are filled, and they hold the account's own settings and
// readings when the user turns to them.
#include "app/Vantore.h"
#include "monitoring/ui/DataTab.h"
#include "monitoring/ui/PinForm.h"
#include "settings/ui/OptionsTab.h"
#include "support/DemoDatabase.h"
#include "support/MariaDbFixture.h"
#include "support/ProgramUnderTest.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace vantorel;
using namespace vantorel::test;

namespace {

// What the hidden pages hold when the main window's first paint begins.
struct TAtFirstPaint : QObject {
    explicit TAtFirstPaint(TForm1 *main) : main_(main) { main->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || seen) return false;
        seen = true;
        optionsLogin = main_->OptionsTab()->FInvOptionsLogin;
        optionsReset = main_->OptionsTab()->ShowsDefaultState();
        outputPower = main_->findChild<QLabel *>(QStringLiteral("labeloutputpower"))->text();
        return false;
    }
    TForm1 *main_;
    bool seen = false;
    QString optionsLogin;
    bool optionsReset = false;
    QString outputPower;
};

}  // namespace

class TestMainWindowShow : public QObject {
    Q_OBJECT

    MariaDbFixture db_;
    std::unique_ptr<ProgramUnderTest> program_;

private slots:
    void init()
    {
        VANTOREL_CREATE_TEST_DATABASE(db_);
        QVERIFY(BuildDemoDatabase(db_.config()));
        program_ = std::make_unique<ProgramUnderTest>(db_.config());
    }
    void cleanup() { program_.reset(); }

    // Each demo account alone: its inverter's settings, brand block included, on the options tab.
    void hiddenPagesFillAfterTheFirstPaint_data()
    {
        QTest::addColumn<int>("demo");
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<int>("lowReturnItems");
        QTest::addColumn<QString>("chargeVoltage");
        // Deye HV: 160,0 to 700,0 V in tenths, its block's charge voltage; Growatt at 48 V: 44 to
        // 51 V; Felicity: 40,0 to 60,0 V in tenths.
        QTest::newRow("Deye HV with its block") << 1 << QStringLiteral("DEYE 3F") << 5401 << QStringLiteral("576,0");
        QTest::newRow("plain Growatt") << 2 << QStringLiteral("GROWATT 5x") << 8 << QStringLiteral("56,4");
        QTest::newRow("Felicity with its block") << 3 << QStringLiteral("Felicity") << 201 << QStringLiteral("56,4");
    }
    void hiddenPagesFillAfterTheFirstPaint()
    {
        QFETCH(int, demo);
        QFETCH(QString, protocol);
        QFETCH(int, lowReturnItems);
        QFETCH(QString, chargeVoltage);
        TForm1 *main = program_->Main();
        TFormLogin *login = program_->Windows().FormLogin;
        const QString account = QStringLiteral("demo000%1").arg(demo);
        login->show();
        login->EditULogin[0]->setText(account);
        login->EditUPassword[0]->setText(QStringLiteral("VantorelDemo%1").arg(demo));
        TAtFirstPaint first(main);
        QVERIFY(program_->PressLogin());
        QTRY_VERIFY(first.seen);
        // The first picture shows the charts tab; nothing of the account was put on the others yet.
        QCOMPARE(main->TabControl1->currentWidget(), main->TabItem1);
        QVERIFY(first.optionsLogin.isEmpty());
        QVERIFY(!first.optionsReset);
        QCOMPARE(first.outputPower, QStringLiteral("0 W"));

        TOptionsTab *options = main->OptionsTab();
        QTRY_COMPARE_WITH_TIMEOUT(options->FInvOptionsLogin, account, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(main->findChild<QLabel *>(QStringLiteral("labeloutputpower"))->text() != "0 W", 15000);
        program_->ClickTab(main->TabItem4);
        QTRY_VERIFY(options->Button5->isEnabled());
        QCOMPARE(options->ComboINVProtocol->currentText(), protocol);
        QCOMPARE(options->ComboLowReturn->count(), lowReturnItems);
        QVERIFY(options->ComboLowReturn->currentIndex() >= 0);
        QCOMPARE(options->EditChargeVoltage->text(), chargeVoltage);
    }
};

QTEST_MAIN(TestMainWindowShow)
#include "tst_MainWindowShow.moc"
