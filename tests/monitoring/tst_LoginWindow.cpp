// ctest-labels: gui db
#include "charts/ui/ChartsTab.h"
#include "common/AppConfig.h"
#include "common/LanguageTables.h"
#include "common/SecretStore.h"
#include "monitoring/Accounts.h"
#include "monitoring/DBReadGuard.h"
#include "monitoring/DbWorkers.h"
#include "monitoring/StartupLog.h"
#include "monitoring/ServerReaders.h"
#include "monitoring/VTDataM.h"
#include "monitoring/ui/AccountCards.h"
#include "app/AppWindows.h"
#include "monitoring/ui/PinForm.h"
#include "app/Vantore.h"
#include "settings/ui/NRGTab.h"
#include "support/FakeClock.h"
#include "support/FakeControllerHttp.h"
#include "support/HeldSecretStore.h"
#include "support/MariaDbFixture.h"
#include "support/StatementProxy.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QGroupBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace vantorel;
using vantorel::test::FakeClock;
using vantorel::test::FakeControllerHttp;
using vantorel::test::MariaDbFixture;
using vantorel::test::StatementProxy;
using vantorel::test::THeldSecretStore;

using Flags = QList<bool>;
// Drives the application's login window against a test MariaDB database. Before each test, init
// makes a fresh database with five customer rows, points TAppConfig at a temporary documents
// folder, and builds every window through TAppWindows with an in-memory secret store. The login
// window runs on the fake clock_, and messages the main window would show are collected in
// messages_. Tests type into the edits with Type, press Login through ClickLogin (which waits for
// LoginFinished), and then check the accounts snapshot, the windows' visibility, the stored
// settings and the startup log. Restart rebuilds the windows from settings written beforehand. The
// metatype declaration lets TChartReadResult be a data-driven column.
Q_DECLARE_METATYPE(TChartReadResult)

class TestLoginWindow : public QObject {
    Q_OBJECT

    MariaDbFixture db_;
    // Temporary folder that holds the documents directory and the settings files; replaced in each
    // init.
    std::unique_ptr<QTemporaryDir> dir_;
    // Destroyed in cleanup before the saved configuration is restored, so no window outlives the
    // configuration it was built with.
    std::unique_ptr<TAppWindows> windows_;
    // Given to the login window in each setup, and to the main window by the tests that need a
    // fixed date; the timeout test reads how far it was advanced.
    FakeClock clock_;
    QStringList messages_;
    // Captured once in initTestCase, and both the base for each test's configuration and what
    // cleanup restores.
    TAppConfig savedConfig_;

    TFormLogin *Login() const { return windows_->FormLogin; }
    TForm1 *Main() const { return windows_->Form1; }

    // The account 2 switch is set before the texts, so the edits of a switched-off account still
    // receive what is typed; swapButtons relies on that.
    void Type(const QString &login1, const QString &password1, bool on2 = false, const QString &login2 = {},
              const QString &password2 = {})
    {
        Login()->CheckBoxVantore2->setChecked(on2);
        Login()->EditULogin[0]->setText(login1);
        Login()->EditUPassword[0]->setText(password1);
        Login()->EditULogin[1]->setText(login2);
        Login()->EditUPassword[1]->setText(password2);
    }
    // Clicks Login and waits for the task to end; queued messages are delivered too.
    bool ClickLogin()
    {
        // The spy is made before the click so that a login finishing inside click() is still seen;
        // only if it has not fired yet is there a wait of up to 30 s. processEvents then delivers
        // queued messages into messages_.
        QSignalSpy finished(Login(), &TFormLogin::LoginFinished);
        Login()->Button1->click();
        if (finished.isEmpty() && !finished.wait(30000)) return false;
        QCoreApplication::processEvents();
        return true;
    }
    static Flags Available()
    {
        // The first three availability flags of the shared accounts snapshot, one per account,
        // e.g. {1,1,0} when accounts 1 and 2 logged in.
        const auto a = TAccounts::Instance().snapshot().available;
        return {a[0], a[1], a[2]};
    }
    // The log's lines without their time stamps.
    static QStringList Log()
    {
        // Returns an empty list when no log file exists. Lines are split on CRLF, and the first 24
        // characters of each line, its time stamp, are dropped so lines compare as plain text.
        QFile file(StartupLogPath());
        if (!file.open(QIODevice::ReadOnly)) return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        for (QString &line : lines) line = line.mid(24);
        return lines;
    }
    static QStringList Stage(const QString &name, int account)
    {
        // Stage("live", 1) gives "stage=live account=1 begin" and "stage=live account=1 end": the
        // begin and end lines of a stage, in log order.
        const QString head = QStringLiteral("stage=%1 account=%2 ").arg(name).arg(account);
        return {head + QStringLiteral("begin"), head + QStringLiteral("end")};
    }
    QString SettingsFileText()
    {
        // Flushes the store first, then joins every file under the settings folder, subfolders
        // included, so a check that a password is absent covers all of them.
        windows_->Store().Sync();
        QString text;
        QDirIterator it(dir_->filePath(QStringLiteral("settings")), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly)) text += QString::fromUtf8(file.readAll());
        }
        return text;
    }
    // The program started again with the local settings `stored` writes (no passwords) and the
    // passwords of `secrets`, its login window shown.
    void Restart(const std::function<void(TSettingsStore &)> &stored,
                 std::shared_ptr<TSecretStore> secrets = std::make_shared<TMemorySecretStore>())
    {
        // The old windows are destroyed before the folder is written. The writing store has no
        // secret store, so only plain settings go to disk, and its block ends before the new
        // windows open the same folder.
        windows_.reset();
        const QString folder = dir_->filePath(QStringLiteral("settings"));
        {
            TSettingsStore store(nullptr, folder);
            stored(store);
        }
        windows_ = std::make_unique<TAppWindows>(TSettingsStore(std::move(secrets), folder));
        // Set up as in init: an empty end-program action, messages captured, the fake clock, and
        // the login window shown so its loading runs with the new settings.
        windows_->SetEndProgram([] {});
        windows_->CreateAll();
        Main()->SetMessagePresenter([this](const QString &text) { messages_ << text; });
        Login()->SetClock(&clock_);
        Login()->show();
    }
    // Checking the radio button alone must switch the shared accounts snapshot to direct mode,
    // with no login.
    void SwitchToDirect()
    {
        Login()->RadioModeDirect->setChecked(true);
        QCOMPARE(TAccounts::Instance().snapshot().mode, TConnectionMode::Direct);
    }

private slots:
    void initTestCase() { savedConfig_ = TAppConfig::Current(); }
    void init()
    {
        // The readers' process-wide guard starts afresh: no hold or check left by another test.
        TReadGuard::Instance().Reset();
        VANTOREL_CREATE_TEST_DATABASE(db_);
        // Rows 1 and 2 have logins that differ only in case. Row 3 has an empty password, and row
        // 5 has a password with Polish letters. VTR_Mod is 7 for rows 1 and 4 and 1 for row 3,
        // which serverLogin checks.
        QVERIFY(db_.Exec(QStringLiteral("INSERT INTO vt_customers (EID, E_login, E_pass, VTR_Mod) VALUES "
                                        "(1, 'Anna', 'pw1', 7), (2, 'anna', 'pw2', 3), (3, 'Ola', '', 1), "
                                        "(4, 'demo0001', 'VantorelDemo1', 7), (5, 'Zofia', 'Hasło-Żółć', 2)")));
        // Polish, so every expected message is the Polish one, and an empty accounts snapshot so
        // no availability carries over.
        LanguageState().SetIndex(0);
        TAccounts::Instance().Set(TAccountsSnapshot{});
        messages_.clear();
        dir_ = std::make_unique<QTemporaryDir>();
        TAppConfig config = savedConfig_;
        config.documentsDir = dir_->path();
        config.database = db_.config();
        TAppConfig::SetCurrent(config);
        windows_ = std::make_unique<TAppWindows>(
            TSettingsStore(std::make_shared<TMemorySecretStore>(), dir_->filePath(QStringLiteral("settings"))));
        windows_->SetEndProgram([] {});
        windows_->CreateAll();
        Main()->SetMessagePresenter([this](const QString &text) { messages_ << text; });
        Login()->SetClock(&clock_);
        Login()->show();
        // The log is removed after the windows are built, so it holds only what the test's own
        // actions write.
        QFile::remove(StartupLogPath());
    }
    void cleanup()
    {
        windows_.reset();
        TAppConfig::SetCurrent(savedConfig_);
    }

    void serverLogin_data()
    {
        QTest::addColumn<QStringList>("typed");  // login 1, password 1, login 2, password 2
        QTest::addColumn<bool>("on2");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("message");
        QTest::addColumn<Flags>("available");
        QTest::addColumn<bool>("on2After");
        const QString notFound1 = QStringLiteral("Login 1 lub hasło nie zostały znalezione. Spróbuj ponownie.");
        const QString notFound2 = QStringLiteral("Login 2 lub hasło nie zostały znalezione. Spróbuj ponownie.");
        const QString equal = QStringLiteral("Loginy nie mogą być takie same. Użyj różnych loginów.");
        // Each row gives: the texts typed; whether account 2 is switched on; whether the login is
        // accepted; the one message shown, or none; the availability flags; and account 2's switch
        // afterwards.
        QTest::newRow("account 1") << QStringList{"Anna", "pw1", "", ""} << false << true << "" << Flags{1, 0, 0} << false;
        // Row 2 has this login but pw2, so a login matching row 1 only without case is refused:
        // logins are compared with case.
        QTest::newRow("login differs in case only") << QStringList{"anna", "pw1", "", ""} << false << false << notFound1
                                                    << Flags{0, 0, 0} << false;
        QTest::newRow("wrong password") << QStringList{"Anna", "pw2", "", ""} << false << false << notFound1
                                        << Flags{0, 0, 0} << false;
        // " Anna " matches row 1 after trimming, and "anna"/pw2 matches row 2, so both accounts
        // become available.
        QTest::newRow("two accounts differing in case, trimmed")
            << QStringList{" Anna ", "pw1", "anna", "pw2"} << true << true << "" << Flags{1, 1, 0} << true;
        // An enabled account with an empty password is switched off rather than refused; the login
        // goes on with account 1 alone.
        QTest::newRow("account 2 on with empty password is switched off")
            << QStringList{"Anna", "pw1", "anna", ""} << true << true << "" << Flags{1, 0, 0} << false;
        QTest::newRow("account 2 not found") << QStringList{"Anna", "pw1", "ANNA", "pw2"} << true << false << notFound2
                                             << Flags{1, 0, 0} << true;
        // Both failures are reported in one message, joined by CRLF.
        QTest::newRow("both not found")
            << QStringList{"nobody", "x", "ANNA", "pw2"} << true << false << notFound1 + "\r\n" + notFound2
            << Flags{0, 0, 0} << true;
        QTest::newRow("empty password of the customer") << QStringList{"Ola", "", "", ""} << false << true << ""
                                                        << Flags{1, 0, 0} << false;
        // Trailing blanks are trimmed before logins are compared, so "Anna  " counts as equal to
        // account 1 and nothing is checked.
        QTest::newRow("equal logins after trimming") << QStringList{"Anna", "pw1", "Anna  ", "pw2"} << true << false
                                                     << equal << Flags{0, 0, 0} << true;
        // Account 2 is off, yet its login text is still compared with account 1's and the login is
        // refused.
        QTest::newRow("equal to a switched-off account") << QStringList{"Anna", "pw1", "Anna", "pw2"} << false << false
                                                         << equal << Flags{0, 0, 0} << false;
    }
    void serverLogin()
    {
        QFETCH(QStringList, typed);
        QFETCH(bool, on2);
        QFETCH(bool, accepted);
        QFETCH(QString, message);
        QFETCH(Flags, available);
        QFETCH(bool, on2After);
        Type(typed[0], typed[1], on2, typed[2], typed[3]);
        QVERIFY(ClickLogin());
        // At most one message: either none or exactly the expected text.
        QCOMPARE(messages_, message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(Available(), available);
        QCOMPARE(Login()->CheckBoxVantore2->isChecked(), on2After);
        QCOMPARE(Main()->IsLoginOK, accepted);
        QCOMPARE(Main()->isVisible(), accepted);
        QCOMPARE(Login()->isVisible(), !accepted);
        QVERIFY(Login()->Button1->isEnabled());
        // Whatever the outcome, the title is back to its normal Polish text.
        QCOMPARE(Login()->Label1->text(), QStringLiteral("Vantorel – logowanie użytkownika"));
        if (accepted) {
            // VTR_Mod comes from the accepted customer's row: 1 for row 3 and 7 for the other
            // accepted rows.
            QCOMPARE(Main()->VTR_Mod, typed[0] == "Ola" ? 1 : 7);
            QCOMPARE(windows_->MainForm(), static_cast<QWidget *>(Main()));
            // An account that is off loses its texts.
            if (!on2After) QCOMPARE(Login()->EditULogin[1]->text(), QString());
        }
    }

    // Half of a character pair in a typed login, address or password would reach the server, the
    // controller and the settings as "?": refused before anything is checked or stored.
    void brokenTextIsRefused_data()
    {
        QTest::addColumn<bool>("direct");
        QTest::addColumn<int>("edit");  // 0, 1: login and password of account 1; 2, 3: of account 2
        QTest::addColumn<QString>("message");
        const QString end = QStringLiteral(": tekst zawiera niepełny znak Unicode. Wpisz go ponownie.");
        QTest::newRow("server, login 1") << false << 0 << "Login 1" + end;
        QTest::newRow("server, password 1") << false << 1 << "Hasło 1" + end;
        QTest::newRow("server, login 2") << false << 2 << "Login 2" + end;
        QTest::newRow("server, password 2") << false << 3 << "Hasło 2" + end;
        QTest::newRow("direct, address 1") << true << 0 << "IP 1" + end;
        QTest::newRow("direct, password 1") << true << 1 << "Hasło 1" + end;
    }
    void brokenTextIsRefused()
    {
        QFETCH(bool, direct);
        QFETCH(int, edit);
        QFETCH(QString, message);
        // A listening local port for the direct rows; the refusal must come before any connection
        // is tried.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        if (direct) {
            SwitchToDirect();
            Login()->EditDirectPort[0]->setText(QString::number(closed.serverPort()));
        }
        QStringList typed = {direct ? QStringLiteral("127.0.0.1") : QStringLiteral("Anna"), QStringLiteral("pw1"),
                             QStringLiteral("anna"), QStringLiteral("pw2")};
        // Appends a lone surrogate to the chosen edit: 0xDC00 (low) to passwords at odd indexes,
        // 0xD800 (high) to logins and addresses at even ones. Either way the edit holds half of a
        // character pair.
        typed[edit] += QChar(edit % 2 ? 0xDC00 : 0xD800);
        Type(typed[0], typed[1], true, typed[2], typed[3]);
        // Snapshot of five stored settings, with "(none)" for absent ones. Comparing it before and
        // after the click proves the refusal wrote nothing.
        const auto stored = [this] {
            QStringList values;
            for (const char *name : {"RLogin", "RLogin2", "DirectIP1", "DirectIP2", "Server_EN"})
                values << windows_->Store().ReadString(QString::fromLatin1(name)).value_or(QStringLiteral("(none)"));
            return values;
        };
        const QStringList before = stored();
        QVERIFY(ClickLogin());
        QCOMPARE(messages_, QStringList{message});
        QVERIFY(!Main()->isVisible());
        QVERIFY(Login()->Button1->isEnabled());
        QCOMPARE(Login()->Label1->text(), QStringLiteral("Vantorel – logowanie użytkownika"));
        QCOMPARE(stored(), before);
    }

    // Enter in any of the window's edits logs in, as "Login" is the window's default button.
    void enterLogsIn_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::newRow("login") << "EditULogin";
        QTest::newRow("password") << "EditUPassword";
        QTest::newRow("account 2 password") << "EditUPassword2";
    }
    void enterLogsIn()
    {
        QFETCH(QString, edit);
        // Waits for the saved passwords to finish loading, so the Return press logs in at once
        // instead of being held back by the wait for secrets.
        QTRY_VERIFY(!Login()->WaitingForSecrets());
        Type(QStringLiteral("Anna"), QStringLiteral("pw1"), true, QStringLiteral("Zofia"), QStringLiteral("Hasło-Żółć"));
        auto *typed = Login()->findChild<QLineEdit *>(edit);
        QVERIFY(typed && typed->isEnabled());
        QSignalSpy finished(Login(), &TFormLogin::LoginFinished);
        // Return in a plain edit activates the window's default button; the result must be the
        // same full login of both accounts as a click.
        QTest::keyClick(typed, Qt::Key_Return);
        QVERIFY(finished.wait(30000));
        QCoreApplication::processEvents();
        QCOMPARE(messages_, QStringList());
        QVERIFY(Main()->IsLoginOK);
        QVERIFY(Main()->isVisible());
        QCOMPARE(Available(), (Flags{1, 1, 0}));
    }

    // The saved passwords come from the credential store in the background. Meanwhile the window
    // already shows everything else as stored, the password edits say that they wait, a password
    // typed meanwhile stays, and a login or a mode switch waits for the passwords: none is saved
    // over or logged in without them.
    void waitsForTheSavedPasswords_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("login clicked") << QStringLiteral("login");
        QTest::newRow("mode switched") << QStringLiteral("direct");
    }
    void waitsForTheSavedPasswords()
    {
        QFETCH(QString, meanwhile);
        // A secret store whose answers are held until Answer() is called, so the test can act
        // while the window still waits for the saved passwords.
        auto secrets = std::make_shared<THeldSecretStore>();
        secrets->values.Write(QStringLiteral("RPassword"), QStringLiteral("pw1"));
        secrets->values.Write(QStringLiteral("RPassword2"), QStringLiteral("old2"));
        Restart(
            [](TSettingsStore &stored) {
                stored.WriteString(QStringLiteral("RLogin"), QStringLiteral("Anna"));
                stored.WriteString(QStringLiteral("RLogin2"), QStringLiteral("anna"));
                stored.WriteInteger(QStringLiteral("VANTORE2_EN"), 1);
            },
            secrets);

        // Before any answer, logins and the account 2 switch are already shown from the settings.
        // The password edit is empty with a "loading" placeholder, and the controls stay enabled.
        QVERIFY(Login()->WaitingForSecrets());
        QCOMPARE(Login()->EditULogin[0]->text(), QStringLiteral("Anna"));
        QCOMPARE(Login()->EditULogin[1]->text(), QStringLiteral("anna"));
        QVERIFY(Login()->CheckBoxVantore2->isChecked());
        QCOMPARE(Login()->EditUPassword[0]->text(), QString());
        QCOMPARE(Login()->EditUPassword[0]->placeholderText(), QStringLiteral("Wczytywanie zapisanego hasła…"));
        QVERIFY(Login()->Button1->isEnabled() && Login()->GroupBox4->isEnabled() && Login()->GroupBox[0]->isEnabled());
        // A password typed while waiting; the end of the test shows it wins over the stored
        // "old2".
        Login()->EditUPassword[1]->setText(QStringLiteral("pw2"));
        QSignalSpy finished(Login(), &TFormLogin::LoginFinished);
        if (meanwhile == QLatin1String("login")) {
            // The login is deferred, not started, while the secrets are missing.
            Login()->Button1Click();
            QVERIFY(!Login()->LoginRunning());
        } else {
            Login()->RadioModeDirect->setChecked(true);
            // Switching mode while waiting saves the server accounts, but the stored password 1 is
            // not overwritten with the still-empty edit.
            QCOMPARE(secrets->values.Read(QStringLiteral("RPassword")), QStringLiteral("pw1"));
        }

        // Once answered, the deferred login starts by itself; in the mode-switch case, direct mode
        // is shown with empty edits and no login runs.
        secrets->Answer();
        QVERIFY(!Login()->WaitingForSecrets());
        QCOMPARE(Login()->EditUPassword[0]->placeholderText(), QString());
        if (meanwhile == QLatin1String("login")) {
            QVERIFY(Login()->LoginRunning());
            QVERIFY(finished.wait(30000));
            QCoreApplication::processEvents();
            QCOMPARE(messages_, QStringList());
            QVERIFY(Main()->IsLoginOK);
            QCOMPARE(Available(), (Flags{1, 1, 0}));
        } else {
            // The server mode's accounts were saved as the window held them, then the direct
            // mode's shown.
            QCOMPARE(TAccounts::Instance().snapshot().mode, TConnectionMode::Direct);
            QCOMPARE(Login()->EditULogin[0]->text(), QString());
            QVERIFY(finished.isEmpty());
        }
        QCOMPARE(secrets->values.Read(QStringLiteral("RPassword")), QStringLiteral("pw1"));
        QCOMPARE(secrets->values.Read(QStringLiteral("RPassword2")), QStringLiteral("pw2"));
    }

    // The server's column compares without case, accents or trailing blanks; the login must not.
    void passwordIsExact_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("setup");
        // Each row gives the login and password typed, whether the login is accepted, and SQL run
        // first to change the customer table.
        QTest::newRow("exact") << "demo0001" << "VantorelDemo1" << true << QStringList();
        QTest::newRow("other case") << "demo0001" << "vantoreldemo1" << false << QStringList();
        QTest::newRow("upper case, trailing blanks") << "demo0001" << "VANTORELDEMO1   " << false << QStringList();
        QTest::newRow("trailing blank") << "demo0001" << "VantorelDemo1 " << false << QStringList();
        QTest::newRow("accents added") << "demo0001" << "VäntörelDemo1" << false << QStringList();
        QTest::newRow("empty") << "demo0001" << "" << false << QStringList();
        // Compared whole: a password right so far is no password.
        QTest::newRow("a proper prefix") << "demo0001" << "VantorelDemo" << false << QStringList();
        QTest::newRow("longer, starting with it") << "demo0001" << "VantorelDemo12" << false << QStringList();
        QTest::newRow("exact with accents") << "Zofia" << "Hasło-Żółć" << true << QStringList();
        QTest::newRow("accents dropped") << "Zofia" << "Haslo-Zolc" << false << QStringList();
        QTest::newRow("accents in other case") << "Zofia" << "HASŁO-ŻÓŁĆ" << false << QStringList();
        // A server may give the column another character set and a binary collation that pads.
        const QStringList latin1{"DELETE FROM vt_customers WHERE EID = 5",
                                 "ALTER TABLE vt_customers MODIFY E_pass VARCHAR(128) CHARACTER SET latin1 "
                                 "COLLATE latin1_swedish_ci NOT NULL DEFAULT ''",
                                 "INSERT INTO vt_customers (EID, E_login, E_pass) VALUES (5, 'Zofia', 'Grüße-Köln')"};
        // A binary collation on the password column, where trailing blanks may be padded away in
        // comparison.
        const QStringList bin{"ALTER TABLE vt_customers MODIFY E_pass VARCHAR(128) COLLATE utf8mb4_bin NOT NULL"};
        // The login is compared as exactly as the password, also where its column ignores case
        // and accents.
        const QStringList loginCi{"ALTER TABLE vt_customers MODIFY E_login VARCHAR(64) COLLATE utf8mb4_general_ci NOT NULL"};
        QTest::newRow("login in other case") << "DEMO0001" << "VantorelDemo1" << false << loginCi;
        QTest::newRow("login with a Polish letter for its base") << "Zofią" << "Hasło-Żółć" << false << loginCi;
        QTest::newRow("login exact, column ignoring case") << "Zofia" << "Hasło-Żółć" << true << loginCi;
        QTest::newRow("latin1 column, exact with accents") << "Zofia" << "Grüße-Köln" << true << latin1;
        QTest::newRow("latin1 column, accents dropped") << "Zofia" << "Grusse-Koln" << false << latin1;
        QTest::newRow("binary column, trailing blank") << "demo0001" << "VantorelDemo1 " << false << bin;
        QTest::newRow("binary column, exact with accents") << "Zofia" << "Hasło-Żółć" << true << bin;
    }
    void passwordIsExact()
    {
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        QFETCH(QStringList, setup);
        // The setup statements run before typing, so the check reads the altered column.
        for (const QString &statement : setup) QVERIFY(db_.Exec(statement));
        Type(login, password);
        QVERIFY(ClickLogin());
        QCOMPARE(Main()->IsLoginOK, accepted);
        QCOMPARE(Available(), (Flags{accepted, 0, 0}));
        QCOMPARE(messages_, accepted ? QStringList()
                                     : QStringList{QStringLiteral("Login 1 lub hasło nie zostały znalezione. Spróbuj ponownie.")});
        // An accepted login starts the readers; they are shut down before the windows are
        // destroyed.
        if (accepted) QVERIFY(Main()->Readers().Shutdown(15000));
    }

    // Connected, but the check itself fails: a server error, not a refused account.
    void failingCheckIsAServerError()
    {
        // With the table gone, the connection works but the check's query fails; this must give
        // the server-error message and not the "not found" one.
        QVERIFY(db_.Exec("RENAME TABLE vt_customers TO vt_customers_gone"));
        Type(QStringLiteral("Anna"), QStringLiteral("pw1"));
        QVERIFY(ClickLogin());
        QCOMPARE(messages_, QStringList{QStringLiteral("Błąd połączenia z serwerem. Sprawdź połączenie z internetem "
                                                       "i spróbuj ponownie.")});
        QCOMPARE(Available(), (Flags{0, 0, 0}));
        QVERIFY(!Main()->IsLoginOK);
        QVERIFY(!Main()->isVisible());
        QVERIFY(Login()->Button1->isEnabled());
        QCOMPARE(Login()->Label1->text(), QStringLiteral("Vantorel – logowanie użytkownika"));
    }

    void successStoresAccountsPasswordsOutsideTheFile()
    {
        Type(QStringLiteral("Anna"), QStringLiteral("pw1"), true, QStringLiteral("anna"), QStringLiteral("pw2"));
        QVERIFY(ClickLogin());
        // The logins and switches are read back through the store. RPassword2 is also readable
        // through it, yet neither password appears in any settings file, so passwords are kept
        // outside the files.
        TSettingsStore &store = windows_->Store();
        QCOMPARE(store.ReadString(QStringLiteral("RLogin")), std::optional<QString>(QStringLiteral("Anna")));
        QCOMPARE(store.ReadString(QStringLiteral("RLogin2")), std::optional<QString>(QStringLiteral("anna")));
        QCOMPARE(store.ReadString(QStringLiteral("RPassword2")), std::optional<QString>(QStringLiteral("pw2")));
        QCOMPARE(store.ReadInteger(QStringLiteral("VANTORE2_EN")), std::optional<qint32>(1));
        QCOMPARE(store.ReadInteger(QStringLiteral("Server_EN")), std::optional<qint32>(1));
        const QString file = SettingsFileText();
        QVERIFY(file.contains(QStringLiteral("Anna")));
        QVERIFY(!file.contains(QStringLiteral("pw1")));
        QVERIFY(!file.contains(QStringLiteral("pw2")));
    }

    void refusedThenCancelLeavesNoAccount()
    {
        // Account 1 is refused and account 2 is right, so only account 2 is marked available while
        // the login window stays open.
        Type(QStringLiteral("nobody"), QStringLiteral("x"), true, QStringLiteral("anna"), QStringLiteral("pw2"));
        QVERIFY(ClickLogin());
        QCOMPARE(Available(), (Flags{0, 1, 0}));
        // Cancel opens the main window without a login and clears all availability. The account
        // cards are disabled, and only ComTimer runs.
        Login()->Button2->click();
        QTRY_VERIFY(Main()->isVisible());
        QVERIFY(!Login()->isVisible());
        QCOMPARE(Available(), (Flags{0, 0, 0}));
        QVERIFY(!Main()->IsLoginOK);
        for (auto *card : Main()->AccountCards->RectangleVTR) QVERIFY(!card->isEnabled());
        QVERIFY(!windows_->DM->Timer1->isActive());
        QVERIFY(windows_->DM->ComTimer->isActive());
        QVERIFY(!Main()->FStartupChartTimer->isActive());
        // The start-up runs only its selected-data stage for account 1 and logs chart-result 3,
        // the value serverLoginShowSequence expects when no chart read is made.
        QCOMPARE(Log(), QStringList{"stage=start account=1 begin"} + Stage("selected-data", 1)
                            + QStringList{"stage=finish account=1 chart-result=3"});
    }

    // The readers of the accounts switched on connect while the login is checked, and nothing
    // reads an account's data before its check passed: a refused login leaves them connected with
    // nothing sent, until the idle time closes them.
    void readersConnectWhileTheLoginIsChecked()
    {
        // A proxy between the application and the server counts connections and records each
        // statement sent. A one-second idle close lets the unused connections end within the test.
        StatementProxy proxy(quint16(db_.config().port));
        QVERIFY(proxy.Start());
        TDatabaseConfig proxied = db_.config();
        proxied.port = proxy.Port();
        proxied.idleCloseSeconds = 1;
        windows_->DM->SetDbConfig(proxied);
        // Account 1 has a wrong password and account 2 a right one, so the whole login is refused
        // with a single message.
        Type(QStringLiteral("Anna"), QStringLiteral("pw2"), true, QStringLiteral("anna"), QStringLiteral("pw2"));
        QVERIFY(ClickLogin());
        QCOMPARE(messages_.size(), 1);
        // The check's connection, one per account switched on and one per other database worker.
        QTRY_COMPARE(proxy.Accepted(), 2 + DbWorkerLimit);
        QStringList sent;
        for (const auto &packets : proxy.ClientPackets()) {
            for (const auto &packet : packets) {
                if (!packet.text.isEmpty()) sent << packet.text;
            }
        }
        // One statement naming vt_customers, and none for vt_data or vt_parameters: no account
        // data is read before the check passes.
        QCOMPARE(sent.filter(QStringLiteral("vt_customers")).size(), 1);
        QCOMPARE(sent.filter(QStringLiteral("vt_data")), QStringList());
        QCOMPARE(sent.filter(QStringLiteral("vt_parameters")), QStringList());
        // Every connection, reader and worker alike, must eventually quit because of the idle
        // close.
        QTRY_VERIFY_WITH_TIMEOUT(proxy.Commands().count(StatementProxy::ComQuit) == 2 + DbWorkerLimit, 20000);
    }

    void unreachableServerTimesOut()
    {
        QTcpServer probe;
        // The port is taken and then freed, so connecting to it is refused.
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        TDatabaseConfig closed = db_.config();
        closed.port = probe.serverPort();
        probe.close();
        windows_->DM->SetDbConfig(closed);
        Type(QStringLiteral("Anna"), QStringLiteral("pw1"));

        QSignalSpy finished(Login(), &TFormLogin::LoginFinished);
        Login()->Button1->click();
        // Disabled at once: a second click starts nothing.
        QVERIFY(!Login()->Button1->isEnabled());
        QVERIFY(Login()->LoginRunning());
        Login()->Button1Click();
        QVERIFY(finished.wait(30000));
        QCoreApplication::processEvents();
        QCOMPARE(finished.size(), 1);

        // The rule, not a count of pauses: the check gave up once its 10 s had passed, said so
        // once in the window, and the button is back. How far past 10 s the clock got depends on
        // how fast the refused connects come back, which load moves.
        QCOMPARE(Login()->Label1->text(), QStringLiteral("Przekroczono czas połączenia."));
        QVERIFY(messages_.isEmpty());
        QVERIFY(Login()->Button1->isEnabled());
        // The check advances the fake clock while it waits between refused attempts and stops once
        // 10 s have passed. A timeout shows only on the title, never as a message.
        QVERIFY(clock_.Elapsed() >= 10000);
        QVERIFY(!Main()->isVisible());
    }

    void serverLoginShowSequence_data()
    {
        QTest::addColumn<bool>("chartRead");
        QTest::addColumn<TChartReadResult>("chartResult");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("weekDay");
        // weekDay counts Monday as 1 and Sunday as 7. The chart read is either absent or answers
        // busy or loaded.
        QTest::newRow("no chart read, a Monday") << false << crSkipped << QDate(2026, 6, 15) << 1;
        QTest::newRow("busy chart read is retried, a Sunday") << true << crBusy << QDate(2026, 6, 14) << 7;
        QTest::newRow("loaded chart read is not retried") << true << crLoaded << QDate(2026, 6, 16) << 2;
    }
    void serverLoginShowSequence()
    {
        QFETCH(bool, chartRead);
        QFETCH(TChartReadResult, chartResult);
        QFETCH(QDate, today);
        QFETCH(int, weekDay);
        clock_.SetNow(QDateTime(today, QTime(12, 0)));
        Main()->SetClock(&clock_);
        int chartReads = 0;
        // Without a chart reader the start-up skips the chart read; with one, each call is counted
        // and returns the row's result.
        Main()->RefreshServerCharts = nullptr;
        if (chartRead) {
            Main()->RefreshServerCharts = [&chartReads, chartResult] {
                ++chartReads;
                return chartResult;
            };
        }
        Type(QStringLiteral("Anna"), QStringLiteral("pw1"), true, QStringLiteral("anna"), QStringLiteral("pw2"));
        QVERIFY(ClickLogin());
        QVERIFY(Main()->isVisible());
        QCOMPARE(Main()->ChartsTab()->WeekDayToShow, weekDay);
        // The day's prices, the market price and the NRG settings are read off the window's
        // thread; the test's server has no prices.
        QTRY_VERIFY(!Main()->ChartsTab()->FPriceRead);
        QTRY_VERIFY(!Main()->NrgTab()->FNRGReadRequest);
        QTRY_VERIFY(Log().contains(QStringLiteral("stage=market-price account=0 end")));
        QCOMPARE(Main()->rok, 2026);
        QStringList log = Log();
        // Each attempt line is removed once, and the market-price attempt must come before that
        // stage's end. What remains is the fixed stage order: both accounts' live and last-time
        // stages, NRG, market price, the RDN stages, selected data and finish.
        QCOMPARE(log.removeAll(QStringLiteral("stage=rdn-price account=0 attempt=1 result=2")), 1);
        // The market price stage ends when its read does: its attempt comes before its end.
        const qsizetype marketAttempt = log.indexOf(QStringLiteral("stage=market-price account=0 attempt=1 result=2"));
        QVERIFY(marketAttempt >= 0);
        QVERIFY(marketAttempt < log.indexOf(QStringLiteral("stage=market-price account=0 end")));
        log.removeAt(marketAttempt);
        QCOMPARE(log.removeAll(QStringLiteral("stage=market-price account=0 end")), 1);
        QCOMPARE(log, QStringList{"stage=start account=1 begin"} + Stage("live", 1) + Stage("last-time", 1)
                            + Stage("live", 2) + Stage("last-time", 2) + Stage("nrg", 1)
                            + QStringList{"stage=market-price account=0 begin"} + Stage("rdn-price", 0)
                            + Stage("rdn-chart", 0) + Stage("selected-data", 1)
                            + QStringList{QStringLiteral("stage=finish account=1 chart-result=%1").arg(chartRead ? int(chartResult) : 3)});
        QCOMPARE(Main()->FMarketPriceResult, prNoData);
        // The NRG read may have put its own line there meanwhile.
        Main()->ShowStartupSummary();
        QVERIFY(windows_->DM->Timer1->isActive());
        QVERIFY(windows_->DM->ComTimer->isActive());
        // Only a busy read starts the retry timer; the status line then says the read is
        // postponed, and otherwise reports loaded charts or a plain login.
        const bool retried = chartResult == crBusy;
        QCOMPARE(Main()->FStartupChartTimer->isActive(), retried);
        QCOMPARE(chartReads, chartRead ? 1 : 0);
        QCOMPARE(Main()->Info_Label->text(),
                 retried ? QStringLiteral("Odczyt wykresow odlozony: polaczenie zajete. Niedostepne dane: biezacej ceny "
                                          "energii, cen RDN. Odczyt wykresow zostanie ponowiony.")
                 : chartRead ? QStringLiteral("Wykresy odczytane. Niedostepne dane: biezacej ceny energii, cen RDN.")
                             : QStringLiteral("Zalogowano. Niedostepne dane: biezacej ceny energii, cen RDN."));
        QCOMPARE(TAccounts::Instance().snapshot().current, 1);
        QVERIFY(Main()->RadioButtonOpE1->isChecked());
        QVERIFY(Main()->AccountCards->RectangleVTR[1]->isEnabled());
        QVERIFY(!Main()->AccountCards->RectangleVTR[2]->isEnabled());
        QCOMPARE(Main()->GetCurrentAccountLogin(), QStringLiteral("Anna"));
        if (retried) {
            // The retry reads again while the session is unchanged.
            Main()->StartupChartTimerTick();
            QCOMPARE(chartReads, 2);
            QVERIFY(Main()->FStartupChartTimer->isActive());
            // Another session ends it.
            Login()->EditUPassword[1]->setText(QStringLiteral("changed"));
            Main()->StartupChartTimerTick();
            QCOMPARE(chartReads, 2);
            QVERIFY(!Main()->FStartupChartTimer->isActive());
            QVERIFY(!Main()->FStartupRetry.IsRetryPending());
        }
        // The readers started by the live stages end before the windows go.
        QVERIFY(Main()->Readers().Shutdown(15000));
    }

    // The day chart's read leaves as soon as the login is known, before the main window's own
    // settings and look are applied, and asks for what the stored settings then show: the series
    // of the two lists, the accounts checked (account 2's only while it is switched on), today.
    void chartReadLeavesBeforeTheWindowIsBuilt_data()
    {
        QTest::addColumn<bool>("account2On");
        QTest::newRow("account 2 on") << true;
        QTest::newRow("account 2 off") << false;
    }
    void chartReadLeavesBeforeTheWindowIsBuilt()
    {
        QFETCH(bool, account2On);
        // Stored chart series, the account checkboxes and an SSID; the SSID shows whether the main
        // window's settings had been applied when the chart read ran.
        Restart([](TSettingsStore &stored) {
            stored.WriteInteger(QStringLiteral("COMBO_CHART1"), 3);
            stored.WriteInteger(QStringLiteral("COMBO_CHART2"), 4);
            stored.WriteInteger(QStringLiteral("ChartCheckBoxE1"), 0);
            stored.WriteInteger(QStringLiteral("ChartCheckBoxE2"), 1);
            stored.WriteString(QStringLiteral("ROUTER_SSID"), QStringLiteral("Dom-WiFi"));
        });
        clock_.SetNow(QDateTime(QDate(2026, 6, 14), QTime(12, 0)));
        Main()->SetClock(&clock_);
        struct TAsked {
            bool windowBuilt = false;
            int series1 = -1, series2 = -1, weekDay = 0;
            QList<bool> checked;
        };
        QList<TAsked> asked;
        // Records what the chart read sees at the moment it runs. windowBuilt is true if the main
        // window is already visible or its SSID edit already shows the stored value.
        Main()->RefreshServerCharts = [this, &asked] {
            TChartsTab *charts = Main()->ChartsTab();
            asked << TAsked{Main()->isVisible() || Main()->EditSSID->text() == QLatin1String("Dom-WiFi"),
                            charts->ComboChart1->currentIndex(), charts->ComboChart2->currentIndex(),
                            charts->WeekDayToShow,
                            {charts->ChartCheckBoxE[0]->isChecked(), charts->ChartCheckBoxE[1]->isChecked(),
                             charts->ChartCheckBoxE[2]->isChecked()}};
            return crBusy;
        };
        if (account2On)
            Type(QStringLiteral("Anna"), QStringLiteral("pw1"), true, QStringLiteral("anna"), QStringLiteral("pw2"));
        else Type(QStringLiteral("Anna"), QStringLiteral("pw1"));
        QVERIFY(ClickLogin());
        QVERIFY(Main()->isVisible());
        // One read, made before the window's settings were applied, asking for the stored series 3
        // and 4, Sunday (7), and account 2's box only when account 2 is on, although box 2 is
        // stored as checked.
        QCOMPARE(asked.size(), 1);
        QVERIFY(!asked[0].windowBuilt);
        QCOMPARE(asked[0].series1, 3);
        QCOMPARE(asked[0].series2, 4);
        QCOMPARE(asked[0].weekDay, 7);
        QCOMPARE(asked[0].checked, (QList<bool>{false, account2On, false}));
        // The window's settings, applied after it, show the same.
        TChartsTab *charts = Main()->ChartsTab();
        QCOMPARE(Main()->EditSSID->text(), QStringLiteral("Dom-WiFi"));
        QCOMPARE(charts->ComboChart1->currentIndex(), 3);
        QCOMPARE(charts->ComboChart2->currentIndex(), 4);
        QCOMPARE((QList<bool>{charts->ChartCheckBoxE[0]->isChecked(), charts->ChartCheckBoxE[1]->isChecked(),
                              charts->ChartCheckBoxE[2]->isChecked()}),
                 (QList<bool>{false, account2On, false}));
        QCOMPARE(charts->WeekDayToShow, 7);
        // The read answered busy, so a retry is pending; the readers are shut down before
        // teardown.
        QVERIFY(Main()->FStartupRetry.IsRetryPending());
        QVERIFY(Main()->Readers().Shutdown(15000));
    }

    // The summary belongs to the start-up: once a save has put its progress or outcome on the
    // status line, neither the end of the start-up's chart read nor its retry replaces it, and a
    // chart read of the user's own never brings the summary back.
    void startupSummaryGivesWayToASave()
    {
        clock_.SetNow(QDateTime(QDate(2026, 6, 15), QTime(12, 0)));
        Main()->SetClock(&clock_);
        int chartReads = 0;
        Main()->RefreshServerCharts = [&chartReads] {
            ++chartReads;
            return crBusy;
        };
        // Settings of its own, so the start-up's NRG read, whenever it ends, has nothing to say.
        QVERIFY(db_.Exec(QStringLiteral(
            "INSERT INTO vt_parameters (EID, e_login, vt_NRG) VALUES (1, 'Anna', "
            "'0001_0002_0010_0000_0000_0000_0000_0000_0000_0000_0000_0100_0010_FFFF_FFFF_FFFF_01F4_05DC_0203_0320_"
            "003C_00F1_002D_0028_0064_09C4_012C_00FA_3_03E8_0000_0050_0014_020E_0100_0028_01E0_00FD_04B0_0BB8_0002_')")));
        Type(QStringLiteral("Anna"), QStringLiteral("pw1"));
        QVERIFY(ClickLogin());
        QTRY_VERIFY(Log().contains(QStringLiteral("stage=market-price account=0 end")));
        QTRY_VERIFY(!Main()->ChartsTab()->FPriceRead);
        QTRY_VERIFY(!Main()->NrgTab()->FNRGReadRequest);
        QCOMPARE(Main()->NrgTab()->FNRGLoadedLogin, QStringLiteral("Anna"));
        QVERIFY(Main()->Info_Label->text().startsWith(QStringLiteral("Odczyt wykresow odlozony")));

        // A save's status replaces the start-up summary. The start-up read's end then returns true
        // but leaves "Wykonano.", and so does its retry.
        Main()->StatusLine().Begin(TBiText::Same(QStringLiteral("Wykonano.")));
        QVERIFY(Main()->ChartReadFinished(crBusy));  // the start-up's read, reported by its summary
        QCOMPARE(Main()->Info_Label->text(), QStringLiteral("Wykonano."));
        Main()->StartupChartTimerTick();
        QCOMPARE(chartReads, 2);
        QVERIFY(Main()->ChartReadFinished(crLoaded));
        QCOMPARE(Main()->Info_Label->text(), QStringLiteral("Wykonano."));
        // The start-up read has already finished, so this read counts as the user's own:
        // ChartReadFinished returns false and the summary does not come back.
        QVERIFY(!Main()->ChartReadFinished(crLoaded));  // a read of the user's own tells its own outcome
        QCOMPARE(Main()->Info_Label->text(), QStringLiteral("Wykonano."));
        QVERIFY(Main()->Readers().Shutdown(15000));
    }

    void directLoginShowSequence()
    {
        FakeControllerHttp controller;
        QVERIFY(controller.Listen());
        controller.SetReply(200, R"({"ok":1})");
        clock_.SetNow(QDateTime(QDate(2026, 6, 14), QTime(12, 0)));  // a Sunday
        Main()->SetClock(&clock_);
        SwitchToDirect();
        Login()->EditDirectPort[0]->setText(QString::number(controller.Port()));
        // The address and password are typed with blanks; the stored address and the ping target
        // show that both are trimmed.
        Type(QStringLiteral(" 127.0.0.1 "), QStringLiteral(" pw "));
        QVERIFY(ClickLogin());
        // The day chart names today in direct mode too.
        QCOMPARE(Main()->ChartsTab()->WeekDayToShow, 7);
        QCOMPARE(Main()->ChartsTab()->DayChartTitleText(), QStringLiteral("Niedziela"));
        QVERIFY(messages_.isEmpty());
        // A ping past its time limit on a loaded machine is tried again; each one asks the same.
        const QStringList pings = controller.Targets();
        QVERIFY(!pings.isEmpty());
        // Every ping, including retries on a slow machine, asks the same target containing the
        // password.
        QCOMPARE(pings, QStringList(pings.size(), QStringLiteral("/api?ping&pw")));
        QVERIFY(Main()->isVisible());
        // A direct login marks account 1 available and shows the main window, but IsLoginOK stays
        // false; the current account's login is the address.
        QVERIFY(!Main()->IsLoginOK);
        QCOMPARE(Available(), (Flags{1, 0, 0}));
        QCOMPARE(Main()->GetCurrentAccountLogin(), QStringLiteral("127.0.0.1"));
        QVERIFY(windows_->DM->Timer1->isActive());
        QCOMPARE(Log(), QStringList{"stage=start account=1 begin"} + Stage("selected-data", 1)
                            + QStringList{"stage=finish account=1 chart-result=3"});
        TSettingsStore &store = windows_->Store();
        QCOMPARE(store.ReadInteger(QStringLiteral("Server_EN")), std::optional<qint32>(0));
        QCOMPARE(store.ReadString(QStringLiteral("DirectIP1")), std::optional<QString>(QStringLiteral("127.0.0.1")));
        QCOMPARE(store.ReadInteger(QStringLiteral("DirectPortE1")), std::optional<qint32>(controller.Port()));
        // Direct mode and the port are stored, but the password appears in no settings file.
        QVERIFY(!SettingsFileText().contains(QStringLiteral("pw")));
    }

    // In the language chosen before the program started, the title put back too.
    void directLoginRefusals_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("message");
        QTest::newRow("bad address") << 0 << "10.0.0" << "80" << QStringLiteral("Adres IP ma nieprawidłowy format.");
        QTest::newRow("bad port") << 0 << "10.0.0.1" << "0" << QStringLiteral("Port jest poza dozwolonym zakresem.");
        QTest::newRow("no controller") << 0 << "127.0.0.1" << "closed" << QStringLiteral("Nie można połączyć się z Vantorel .");
        QTest::newRow("bad address, English") << 1 << "10.0.0" << "80" << QStringLiteral("IP address format is invalid.");
        QTest::newRow("no controller, English")
            << 1 << "127.0.0.1" << "closed" << QStringLiteral("Cannot connect to Vantorel (4 attempts).");
    }
    void directLoginRefusals()
    {
        QFETCH(int, language);
        QFETCH(QString, address);
        QFETCH(QString, port);
        QFETCH(QString, message);
        // The language is stored before the restart, so messages and the title come out in that
        // language.
        Restart([language](TSettingsStore &stored) { stored.WriteInteger(QStringLiteral("Language"), language); });
        if (port == QLatin1String("closed")) {
            // The probe is destroyed at the end of this block, so the port it got is closed by the
            // time the login tries it.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            port = QString::number(probe.serverPort());
        }
        SwitchToDirect();
        Login()->EditDirectPort[0]->setText(port);
        Type(address, QStringLiteral("pw"));
        QVERIFY(ClickLogin());
        QCOMPARE(messages_, QStringList{message});
        QCOMPARE(Login()->Label1->text(), language ? QStringLiteral("Vantorel Account User Login")
                                                   : QStringLiteral("Vantorel – logowanie użytkownika"));
        QVERIFY(!Main()->isVisible());
        QVERIFY(Login()->Button1->isEnabled());
        // Stored before the test, whatever its outcome.
        QCOMPARE(windows_->Store().ReadString(QStringLiteral("DirectIP1")), std::optional<QString>(address));
        QCOMPARE(windows_->Store().ReadInteger(QStringLiteral("Server_EN")), std::optional<qint32>(0));
    }

    void cancelledDirectLoginKeepsAddressedAccounts()
    {
        SwitchToDirect();
        // Accounts 1 and 3 get addresses while account 2 is left off.
        Login()->CheckBoxVantore3->setChecked(true);
        Login()->EditULogin[0]->setText(QStringLiteral("10.0.0.5"));
        Login()->EditULogin[2]->setText(QStringLiteral("10.0.0.7"));
        Login()->Button2->click();
        QTRY_VERIFY(Main()->isVisible());
        // Cancel in direct mode keeps the accounts that have addresses available, yet clears every
        // login edit. Timer1 runs, as after a direct login, although IsLoginOK stays false.
        QCOMPARE(Available(), (Flags{1, 0, 1}));
        for (QLineEdit *edit : Login()->EditULogin) QCOMPARE(edit->text(), QString());
        QCOMPARE(Main()->GetCurrentAccountLogin(), QString());
        QVERIFY(windows_->DM->Timer1->isActive());
        QVERIFY(!Main()->IsLoginOK);
        QCOMPARE(Log(), QStringList{"stage=start account=1 begin"} + Stage("selected-data", 1)
                            + QStringList{"stage=finish account=1 chart-result=3"});
    }

    void modeSwitchKeepsEachModesAccounts()
    {
        // Server texts are typed first; switching to direct must hide them and show direct-mode
        // edits: an "IP" label, no Button4, and account 2's group disabled.
        Type(QStringLiteral("Anna"), QStringLiteral("pw1"));
        SwitchToDirect();
        QCOMPARE(Login()->EditULogin[0]->text(), QString());
        QCOMPARE(Login()->LoginLabel[0]->text(), QStringLiteral("IP"));
        QVERIFY(!Login()->Button4->isVisible());
        QVERIFY(!Login()->GroupBox[1]->isEnabled());
        Login()->EditULogin[0]->setText(QStringLiteral("10.0.0.5"));
        Login()->EditDirectPort[0]->setText(QStringLiteral("9000"));
        // Switching back brings the server texts back and stores the direct values just typed;
        // Server_EN is 1 again.
        Login()->RadioModeSerwer->setChecked(true);
        QCOMPARE(Login()->EditULogin[0]->text(), QStringLiteral("Anna"));
        QCOMPARE(Login()->EditUPassword[0]->text(), QStringLiteral("pw1"));
        TSettingsStore &store = windows_->Store();
        QCOMPARE(store.ReadString(QStringLiteral("DirectIP1")), std::optional<QString>(QStringLiteral("10.0.0.5")));
        QCOMPARE(store.ReadInteger(QStringLiteral("DirectPortE1")), std::optional<qint32>(9000));
        QCOMPARE(store.ReadInteger(QStringLiteral("Server_EN")), std::optional<qint32>(1));
        QCOMPARE(TAccounts::Instance().snapshot().accounts[0].login, QStringLiteral("Anna"));
    }

    void modeSwitchKeepsTheAccountSwitches_data()
    {
        QTest::addColumn<int>("startMode");
        QTest::newRow("shown in server mode") << 1;
        QTest::newRow("shown in direct mode") << 0;
    }
    void modeSwitchKeepsTheAccountSwitches()
    {
        // Saved as enabled: the switches stand through Direct Mode and back, with no login.
        QFETCH(int, startMode);
        TSettingsStore &store = windows_->Store();
        // The settings are written while the window is hidden; showing it again loads them, with
        // both account switches on.
        Login()->hide();
        store.WriteInteger(QStringLiteral("Server_EN"), startMode);
        store.WriteInteger(QStringLiteral("VANTORE2_EN"), 1);
        store.WriteInteger(QStringLiteral("VANTORE3_EN"), 1);
        for (const char *name : {"RLogin2", "RLogin3"}) store.WriteString(QLatin1String(name), QStringLiteral("user"));
        Login()->show();
        QVERIFY(Login()->CheckBoxVantore2->isChecked());
        QVERIFY(Login()->CheckBoxVantore3->isChecked());
        // Two round trips through direct mode must keep both switches, both in the window and in
        // the store, without any login.
        for (int i = 0; i < 2; ++i) {
            Login()->RadioModeDirect->setChecked(true);
            Login()->RadioModeSerwer->setChecked(true);
        }
        QVERIFY(Login()->CheckBoxVantore2->isChecked());
        QVERIFY(Login()->CheckBoxVantore3->isChecked());
        QCOMPARE(store.ReadInteger(QStringLiteral("VANTORE2_EN")), std::optional<qint32>(1));
        QCOMPARE(store.ReadInteger(QStringLiteral("VANTORE3_EN")), std::optional<qint32>(1));
        // Hiding and showing again reloads from the store, which must still hold both switches.
        Login()->hide();
        Login()->show();
        QVERIFY(Login()->CheckBoxVantore2->isChecked());
        QVERIFY(Login()->CheckBoxVantore3->isChecked());
    }

    void swapButtons()
    {
        Type(QStringLiteral("a1"), QStringLiteral("p1"), false, QStringLiteral("a2"), QStringLiteral("p2"));
        // A swap button is enabled only when both accounts it joins are switched on; account 3 is
        // off, so 2↔3 stays disabled.
        QVERIFY(!Login()->ButtonSwap12->isEnabled());  // account 2 off
        Login()->CheckBoxVantore2->setChecked(true);
        QVERIFY(Login()->ButtonSwap12->isEnabled());
        QVERIFY(!Login()->ButtonSwap23->isEnabled());
        // The swap exchanges logins and passwords between the edits and also updates the accounts
        // snapshot.
        Login()->ButtonSwap12->click();
        QCOMPARE(Login()->EditULogin[0]->text(), QStringLiteral("a2"));
        QCOMPARE(Login()->EditUPassword[1]->text(), QStringLiteral("p1"));
        QCOMPARE(TAccounts::Instance().snapshot().accounts[1].login, QStringLiteral("a1"));
    }

    void showButtonUnmasks()
    {
        QCOMPARE(Login()->EditUPassword[2]->echoMode(), QLineEdit::Password);
        // The button switches all six edits, logins included, between masked and plain, and its
        // text between "Show" and "Hide".
        Login()->Button3->click();
        QCOMPARE(Login()->Button3->text(), QStringLiteral("Hide"));
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(Login()->EditULogin[i]->echoMode(), QLineEdit::Normal);
            QCOMPARE(Login()->EditUPassword[i]->echoMode(), QLineEdit::Normal);
        }
        Login()->Button3->click();
        QCOMPARE(Login()->Button3->text(), QStringLiteral("Show"));
        QCOMPARE(Login()->EditULogin[0]->echoMode(), QLineEdit::Password);
    }
};

// QTEST_MAIN builds the application object that widget tests need and runs every private slot as a
// test.
QTEST_MAIN(TestLoginWindow)
#include "tst_LoginWindow.moc"
