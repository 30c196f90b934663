// ctest-labels: gui db
// The hidden recuperator tab: its host text, and its write and filter reset against the server
// with a controller that answers (or not).
#include "common/LanguageTables.h"
#include "monitoring/DbConnection.h"
#include "settings/RecuperatorText.h"
#include "settings/ui/RecuperatorTab.h"
#include "support/HookClock.h"
#include "support/MariaDbFixture.h"
#include "support/QtConnection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <functional>

using namespace vantorel;
using namespace vantorel::test;
// Registers the values struct with Qt's meta-type system, which QTest::addColumn and QFETCH need
// in order to carry it as a data column.
Q_DECLARE_METATYPE(vantorel::TRecuperatorValues)

namespace {

// Stub host for the tab: it always allows sending, counts poll pauses and resumes, and its status
// line's callback stores each message in info, where the tests compare it.
class THost final : public IRecuperatorHost {
public:
    TDatabaseConfig db;
    HookClock clock;
    QString info;
    int pauses = 0, resumes = 0;
    bool CanSend() const override { return true; }
    TDatabaseConfig Database() const override { return db; }
    QString Account1Login() const override { return QStringLiteral("halmira1"); }
    void PausePoll() override { ++pauses; }
    void ResumePoll() override { ++resumes; }
    TStatusLine line{[this](const TBiText &text) { info = L(text); }};
    TStatusLine &StatusLine() override { return line; }
    int LanguageIndex() const override { return 1; }
    QWidget *NrgGroup() const override { return nullptr; }
    // The method is const but must hand out a mutable clock, hence the const_cast; a test's
    // onSleep hook runs whenever the tab sleeps on this clock, which is how a controller reply is
    // injected mid-wait.
    Clock *WriteClock() const override { return const_cast<HookClock *>(&clock); }
};

// What the controller does on its side of re_parameters, from the task's thread.
void ControllerSets(const TDatabaseConfig &db, const QString &command)
{
    // Opens its own connection instead of sharing the fixture's, because a Qt SQL connection may
    // only be used from the thread that created it; if opening fails it returns quietly, so the
    // test then sees a silent controller.
    QtConnection c(db);
    if (!c.open()) return;
    QSqlQuery q(c.db());
    q.prepare(QStringLiteral("UPDATE re_parameters SET R_command=:c WHERE R_login='halmira1'"));
    q.bindValue(QStringLiteral(":c"), command);
    q.exec();
}

}  // namespace

class TestRecuperatorTab : public QObject {
    Q_OBJECT

    MariaDbFixture db_;

    // Reads the command flag for the test login, or an empty string when that row is missing.
    QString Flag()
    {
        QSqlQuery q(db_.db());
        q.exec(QStringLiteral("SELECT R_command FROM re_parameters WHERE R_login='halmira1'"));
        return q.next() ? q.value(0).toString() : QString();
    }

private slots:
    // Per the expected strings, mode is written as index plus one (8 gives 9), backlight is padded
    // or cut to three digits ("5" to "005", "12345" to "123"), heater temperature loses its sign
    // and is two digits ("-7" to "07", "x" to "00"), and the summer temperature is copied as
    // typed, comma included.
    void hostText_data()
    {
        QTest::addColumn<TRecuperatorValues>("values");
        QTest::addColumn<QString>("text");
        TRecuperatorValues off;
        off.heaterIndex = 1;
        off.summerTemp = QStringLiteral("24");
        off.backlight = QStringLiteral("5");
        off.heaterTemp = QStringLiteral("x");
        //                         mode byp aut heat heat oz rel1..ssr2     summer  light ss def sum  heatT lang
        QTest::newRow("all off") << off << QStringLiteral("1_0_0_0_0_0R0_0_0_0_24_005_0_0_0G00_0_");
        TRecuperatorValues on;
        on.modeIndex = 8;
        on.bypass = on.autoBypass = on.ozone = on.rel1 = on.rel2 = on.ssr1 = on.ssr2 = true;
        on.summerTemp = QStringLiteral("22,5");
        on.backlight = QStringLiteral("12345");
        on.screenSaverIndex = 2;
        on.defrostIndex = 1;
        on.summerModeIndex = 3;
        on.heaterTemp = QStringLiteral("-7");
        on.languageIndex = 1;
        QTest::newRow("all on, sign dropped, backlight cut") << on
                                                             << QStringLiteral("9_1_1_1_1_1R1_1_1_1_22,5_123_2_1_3G07_1_");
    }
    void hostText()
    {
        QFETCH(TRecuperatorValues, values);
        QFETCH(QString, text);
        QCOMPARE(BuildHostCommandText(values), text);
    }

    // hostText only builds strings, so it skips creating a database; every other test gets a fresh
    // one and language index 1.
    void init()
    {
        if (QByteArray(QTest::currentTestFunction()) == "hostText") return;
        VANTOREL_CREATE_TEST_DATABASE(db_);
        LanguageState().SetIndex(1);
    }

    void saveIsConfirmedOrReportedAsNotConfirmed_data()
    {
        QTest::addColumn<bool>("answers");
        QTest::addColumn<QString>("info");
        QTest::newRow("controller answers") << true << QStringLiteral("Done.");
        QTest::newRow("controller silent")
            << false << QStringLiteral("Write not confirmed. Check the connection and device state.");
    }
    void saveIsConfirmedOrReportedAsNotConfirmed()
    {
        QFETCH(bool, answers);
        QFETCH(QString, info);
        QVERIFY(db_.Exec("INSERT INTO re_parameters (R_login, R_command) VALUES ('halmira1', '00000000')"));
        THost host;
        host.db = db_.config();
        // When the controller answers, every sleep rewrites R_command, standing in for the
        // device's reply.
        if (answers) host.clock.onSleep = [db = db_.config()](int) { ControllerSets(db, QStringLiteral("00000000")); };
        TRecuperatorTab tab(host, nullptr);
        // Changing the combo alone sends nothing; the switch click below sends the whole set.
        tab.ComboRekuMode->setCurrentIndex(2);
        tab.SwitchBypass->click();  // a user's switch sends at once, with the poll timer resting
        QCOMPARE(host.pauses, 1);
        QCOMPARE(host.resumes, 1);
        // Controls stay disabled while the write waits for confirmation, and are enabled again
        // once FHostWrite clears.
        QVERIFY(!tab.ComboRekuMode->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!tab.FHostWrite, 15000);
        QCOMPARE(host.info, info);
        QVERIFY(tab.ComboRekuMode->isEnabled());
        QSqlQuery q(db_.db());
        QVERIFY(q.exec("SELECT Write_Param FROM re_parameters WHERE R_login='halmira1'") && q.next());
        // "3_1_" is mode index 2 plus one, then bypass on, so the combo change went out with the
        // switch's write.
        QVERIFY(q.value(0).toString().startsWith(QLatin1String("3_1_")));
    }

    void filterReset_data()
    {
        QTest::addColumn<bool>("row");
        QTest::addColumn<bool>("answers");
        QTest::addColumn<QString>("info");
        QTest::newRow("reset seen") << true << true << QStringLiteral("Wykonano.");
        QTest::newRow("no answer") << true << false << QStringLiteral("Filter reset sent; the controller has not confirmed it.");
        QTest::newRow("no row") << false << false << QStringLiteral("Filter reset failed: EHostWrite: Host account not found");
    }
    void filterReset()
    {
        QFETCH(bool, row);
        QFETCH(bool, answers);
        QFETCH(QString, info);
        // The row starts with a placeholder command so that any later value comes from the tab or
        // the hook.
        if (row) QVERIFY(db_.Exec("INSERT INTO re_parameters (R_login, R_command) VALUES ('halmira1', '____')"));
        THost host;
        host.db = db_.config();
        if (answers) host.clock.onSleep = [db = db_.config()](int) { ControllerSets(db, QStringLiteral("00000000")); };
        TRecuperatorTab tab(host, nullptr);
        tab.Button4->click();
        QCOMPARE(host.info, QStringLiteral("Resetowanie Filtrow ......."));
        QTRY_VERIFY_WITH_TIMEOUT(!tab.FFilterReset, 15000);
        QCOMPARE(host.info, info);
        // With a row but no reply, the flag written by the reset remains in R_command.
        if (row && !answers) QCOMPARE(Flag(), QStringLiteral("00100000"));
    }
};

// QTEST_MAIN supplies main, and the .moc include is needed because the Q_OBJECT class is declared
// in this .cpp file.
QTEST_MAIN(TestRecuperatorTab)
#include "tst_RecuperatorTab.moc"
