#pragma once
// The whole program's windows against a test database, with its own documents folder and local
// settings (passwords in memory) and a fresh read guard; the configuration it changed is put back
// when it goes.
#include "app/AppWindows.h"
#include "app/ProgramEnd.h"
#include "app/Vantore.h"
#include "common/AppConfig.h"
#include "common/SecretStore.h"
#include "monitoring/Accounts.h"
#include "monitoring/DBReadGuard.h"

#include <QTemporaryDir>
#include <memory>
#include <optional>

namespace vantorel::test {

// Shows the login window filled in server mode with the first `accounts` (1..3) demo logins of
// db/demo.sql, the other accounts switched off.
void FillDemoLogins(TAppWindows &windows, int accounts);
// Presses Login and waits for the main window; false when it did not open.
bool PressLogin(TAppWindows &windows);

class ProgramUnderTest {
public:
    // Without a database the configured one stays (tests that never reach a server).
    explicit ProgramUnderTest(std::optional<TDatabaseConfig> database = std::nullopt) : saved_(TAppConfig::Current())
    {
        // The readers' process-wide guard starts afresh: no hold or check left by another test.
        TReadGuard::Instance().Reset();
        TAccounts::Instance().Set(TAccountsSnapshot{});
        TAppConfig config = saved_;
        config.documentsDir = dir_.path();
        if (database) config.database = *database;
        TAppConfig::SetCurrent(config);
        windows_ = std::make_unique<TAppWindows>(
            TSettingsStore(std::make_shared<TMemorySecretStore>(), dir_.filePath(QStringLiteral("settings"))));
        windows_->SetEndProgram([] {});
        windows_->CreateAll();
        windows_->Form1->SetMessagePresenter([](const QString &) {});
    }
    ~ProgramUnderTest()
    {
        windows_.reset();
        TAppConfig::SetCurrent(saved_);
    }
    ProgramUnderTest(const ProgramUnderTest &) = delete;
    ProgramUnderTest &operator=(const ProgramUnderTest &) = delete;

    // Ends the run as the program's entry does once its event loop has returned; the windows are
    // gone afterwards.
    TRunEnd End(QDeadlineTimer saves = QDeadlineTimer::Forever) { return EndRun(std::move(windows_), saves); }

    TAppWindows &Windows() { return *windows_; }
    TForm1 *Main() const { return windows_->Form1; }

    void FillDemoLogins(int accounts) { test::FillDemoLogins(*windows_, accounts); }
    bool PressLogin() { return test::PressLogin(*windows_); }
    // Clicks the tab of the main window that holds `page`.
    void ClickTab(QWidget *page);

private:
    TAppConfig saved_;
    QTemporaryDir dir_;
    std::unique_ptr<TAppWindows> windows_;
};

}  // namespace vantorel::test
