#pragma once
// The set-up wizard: language and method, device detection over USB or the access point, the
// account check and registration on the server, and the home Wi-Fi credentials. Every device or
// server step runs off the window's thread; its outcome comes back queued.
#include "setup/DeviceIdentity.h"
#include "setup/WizardFlow.h"

#include <QWidget>
#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vantorel {

class ISerialPort;
class ISetupHost;

class TFormWizzard : public QWidget {
    Q_OBJECT
public:
    explicit TFormWizzard(QWidget *parent = nullptr);

    QGroupBox *GroupBox1 = nullptr;
    QLabel *LabelWiz = nullptr;
    QPushButton *Button1 = nullptr;  // Back / Cancel
    QPushButton *Button2 = nullptr;  // Next and the step's action
    QRadioButton *RadioWiz1 = nullptr;
    QRadioButton *RadioWiz2 = nullptr;
    QComboBox *ComboLang = nullptr;
    QGroupBox *GroupBox2 = nullptr;
    QLineEdit *EditLogin = nullptr;
    QLineEdit *EditPassword = nullptr;
    QLineEdit *EditRepeatPassword = nullptr;
    QLineEdit *Editemail = nullptr;
    QLineEdit *EditINV_model = nullptr;
    QLineEdit *EditBMS_Model = nullptr;
    std::array<QLabel *, 6> Labels{};  // Label1..Label6

    void Button1Click();
    void Button2Click();

    TWizardStep Step() const { return FStep; }
    bool Busy() const { return FBusy; }
    const TWizardIdentity &Identity() const { return FIdentity; }

signals:
    // An operation came back and its outcome is shown.
    void OperationFinished();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void BuildControls();
    void FormShow();
    void FormClose();
    QString LangText(const TBiText &text) const;
    void ShowMessage(const TBiText &text, TMessageKind kind);
    void Say(const TBiText &text);
    void CaptureInputs();
    void GoToStep(TWizardStep step);
    void ShowStep();
    bool BeginDeviceOperation();
    void EndDeviceOperation();
    void DetectDevice();
    void ReadIdentity();
    void DetectionDone(bool ok, const TWizardIdentity &identity, const ISerialPort *usedPort);
    void CheckRegistration();
    void RegisterDevice();
    void ConfigureWifi();
    void Perform(const TWizardMove &move);
    TWizardFlowState FlowState() const;

    ISetupHost *host_ = nullptr;
    TWizardStep FStep = TWizardStep::wsWelcome;
    TWizardIdentity FIdentity;
    bool FBusy = false;
    bool FUseUSB = false;
    bool FRegistered = false;
    bool FWifiConfigured = false;
    bool FSessionOpen = false;
    bool FPreviousTimer = false;
    bool FPreviousUID = false;
    QString FSSID, FWifiPassword;
    QString FLogin, FPassword, FRepeatPassword, FEmail, FInverter, FBMS;
};

}  // namespace vantorel
