#pragma once
#include "monitoring/PinFormLogin.h"

#include "common/LocalSettings.h"

#include <QWidget>
#include <array>
#include <functional>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vantorel {

class Clock;

// The login window: the program's main form until the main window has been shown. Its edits
// are copied into the accounts (TAccounts) as they change; nothing else reads them.
class TFormLogin : public QWidget {
    Q_OBJECT
public:
    explicit TFormLogin(QWidget *parent = nullptr);

    // What the window's show does before its first frame (the stored settings, the height its
    // contents need), done while it is hidden, so that it is shown at its place and size at once.
    void PrepareShow();

    // The stored style, read when the window is created ("EStyle", "EStyle_Name").
    int combstyl = 1;
    QString stylenam;
    double ScaleX_Glob = 1.0, ScaleY_Glob = 1.0, FinalScaleFo = 1.0;

    QLabel *Label1 = nullptr;
    std::array<QGroupBox *, 3> GroupBox{};  // GroupBox1..3
    std::array<QLabel *, 3> LoginLabel{};
    std::array<QLineEdit *, 3> EditULogin{};     // EditULogin, EditULogin2, EditULogin3
    std::array<QLineEdit *, 3> EditUPassword{};  // EditUPassword, EditUPassword2, EditUPassword3
    std::array<QLineEdit *, 3> EditDirectPort{};  // EditDirectPortE1..3
    std::array<QLabel *, 3> LabelPort{};          // LabelPortE1..3
    QCheckBox *CheckBoxVantore2 = nullptr;
    QCheckBox *CheckBoxVantore3 = nullptr;
    QPushButton *Button1 = nullptr;  // Login
    QPushButton *Button2 = nullptr;  // Cancel
    QPushButton *Button3 = nullptr;  // Show / Hide
    QPushButton *Button4 = nullptr;  // Register
    QPushButton *Button5 = nullptr;  // wizard
    QPushButton *ButtonSwap12 = nullptr;
    QPushButton *ButtonSwap23 = nullptr;
    QGroupBox *GroupBox4 = nullptr;
    QRadioButton *RadioModeSerwer = nullptr;
    QRadioButton *RadioModeDirect = nullptr;
    QLabel *Label8 = nullptr;
    QLabel *LogVersion = nullptr;

    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void SwapCredentialsClick(QPushButton *sender);
    void LoadModeDataToEdits(bool serverMode);
    void Visible_Connection_Mode();
    // The main window's part of the mode (its address and save controls), where it exists.
    void ApplyModeToMainWindow();
    void SaveCurrentModeAndLoadTargetData();
    void UpdateSwapButtons();
    static void ScaleControls(QWidget *window, int width, int height);

    // The login checks wait on this clock (tests give a fake one).
    void SetClock(Clock *clock) { clock_ = clock; }
    // True while a login task runs.
    bool LoginRunning() const { return loginRunning_; }
    // True while the saved passwords are being read: the password edits say so, and fill in once
    // they are read.
    bool WaitingForSecrets() const { return waitingSecrets_; }
    // While the program's other windows are still to be created, what the stored settings give
    // them follows once they exist. Until then, and until the saved passwords are read, a login,
    // a cancel, the registration, the wizard, a mode switch or a swap waits for them: the window
    // looks as it will, and what the user does runs as soon as it can.
    void SetWindowsPending(bool pending);

    // Hands the accounts to the notification push-sync, which does nothing yet.
    static void PushSyncSetAccounts(const std::array<QString, 3> &logins, const std::array<QString, 3> &passwords);

signals:
    // A login task came to its end, whatever its outcome.
    void LoginFinished();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void BuildControls();
    void FormCreate();
    void FormShow();
    // The stored accounts, switches, ports and mode into the window, before its first frame.
    void FillFromSettings();
    // The saved passwords, once read, into the fields and the edits the user has not typed in.
    void FillPasswords();
    // What the stored settings and the mode give the windows after this one, where they exist.
    void FollowInOtherWindows();
    void ShowPasswordWait(bool waiting);
    // Keeps `action` to run once the saved passwords are read and the other windows exist, and
    // answers true, while they are still to come; else answers false.
    bool HeldUntilReady(std::function<void()> action);
    void RunHeld();
    void Login_ServerMode();
    void Login_DirectMode();
    void CheckBoxVantoreChange(int account);
    void RadioModeSerwerChange();
    void CredentialsChange();
    // Copies the edits, switches, ports and mode into the accounts.
    void SyncAccounts();
    void ShowMessage(const QString &text);
    void RestoreTitle();
    void EndLogin();
    // Reads the six edits: logins trimmed, passwords as typed.
    void ReadEdits(std::array<QString, 3> &logins, std::array<QString, 3> &passwords) const;
    std::array<QString, 3> PortTexts() const;
    // Unchecks a switch whose login or password is empty; enables the cards of accounts 2, 3.
    void SettleSwitches(const std::array<QString, 3> &logins, const std::array<QString, 3> &passwords);
    void FinishServerLogin(const TServerLoginInput &in, const TServerLoginResult &result);
    // `shown` runs once the main window is up.
    void ShowMainWindow(std::function<void()> shown);

    QString FS1, FSP1, FS2, FSP2, FS3, FSP3;
    QString FD1, FDP1, FD2, FDP2, FD3, FDP3;
    bool FInitMode = false;
    bool FCurrentServerMode = true;
    bool loading_ = false;
    bool loginRunning_ = false;
    bool waitingSecrets_ = false;
    bool windowsPending_ = false;
    bool showPrepared_ = false;
    std::vector<std::function<void()>> held_;
    TLoginSettings stored_;  // as the window was shown
    Clock *clock_ = nullptr;
};

}  // namespace vantorel
