#pragma once
// The registration window: registers the controller the port timer has identified over USB or
// the access point. The transaction runs on a pool task with a connection of its own; the
// window shows that it is working meanwhile.
#include "common/BiText.h"
#include "setup/DeviceIdentity.h"

#include <QWidget>
#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace vantorel {

class ISetupHost;

class TFormRegistering : public QWidget, public IDeviceIdentityDisplay {
    Q_OBJECT
public:
    explicit TFormRegistering(QWidget *parent = nullptr);

    QGroupBox *GroupBox1 = nullptr;
    QLineEdit *EditLogin = nullptr;
    QLineEdit *EditPassword = nullptr;
    QLineEdit *EditRepeatPassword = nullptr;
    QLineEdit *Editemail = nullptr;
    QLineEdit *EditINV_model = nullptr;
    QLineEdit *EditBMS_Model = nullptr;
    std::array<QLabel *, 10> Labels{};  // Label1..Label10
    QLabel *LabelEID = nullptr;
    QPushButton *ButtonRegister = nullptr;
    QPushButton *Button2 = nullptr;  // Cancel
    QProgressBar *ProgressRegistering = nullptr;

    void SetDeviceIdentity(qint32 eid, qint32 model) override;
    void ClearDeviceIdentity() override { SetDeviceIdentity(0, 0); }
    bool CanRegister() const;
    bool Registering() const { return FRegistering; }

    void ButtonRegisterClick();
    void Button2Click();

signals:
    // A registration came back and its outcome is shown.
    void RegistrationFinished();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void BuildControls();
    void FormShow();
    void ShowLangMessage(const QString &pl, const QString &en, TMessageKind kind);
    ISetupHost *Host() const;

    bool FRegistering = false;
    qint32 FDeviceEID = 0;
    qint32 FDeviceModel = 0;
};

}  // namespace vantorel
