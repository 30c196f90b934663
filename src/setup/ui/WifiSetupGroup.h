#pragma once
// The Wi-Fi set-up group of the options tab: the home network's name, password and addressing,
// sent to the controller by the Configure button over the USB link or the access point, with the
// network scan and the Wi-Fi module type query beside it. The jobs run on the device thread; the
// group reaches the rest of the program only through ISetupHost.
#include "common/BiText.h"
#include "common/StatusLine.h"

#include <QGroupBox>
#include <utility>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vantorel {

struct TMainWifiOutcome;

class TWifiSetupGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TWifiSetupGroup(QWidget *parent = nullptr);

    QLineEdit *EditSSID = nullptr;
    QLineEdit *EditPassword = nullptr;
    QLineEdit *EditRouterIP = nullptr;
    QLineEdit *EditGateway = nullptr;
    QRadioButton *RadioStaticIP = nullptr;
    QRadioButton *RadioDynamicIP = nullptr;
    QPushButton *Button7 = nullptr;         // Configure
    QPushButton *Button13 = nullptr;        // Show / Hide of the four edits (the main window's)
    QPushButton *ButtonScan = nullptr;
    QPushButton *Buttonwifitype = nullptr;
    QWidget *layConfigInfo = nullptr;       // how to read the CONNECTED LED, after a USB set-up
    QLabel *LabelCone = nullptr;
    QPushButton *SpeedButton1 = nullptr;    // "Ok" of layConfigInfo

    void Button7Click();
    void ButtonwifitypeClick();
    void RadioStaticIPChange();

signals:
    // The networks window is to be shown and a scan started.
    void ScanRequested();
    // A Configure job came back and its outcome is shown.
    void ConfigureFinished();
    // The module type query came back; its text or error is shown.
    void WifiTypeFinished(const QString &text);

private:
    void ShowMessage(const QString &text, TMessageKind kind);
    void ApplyOutcome(const TMainWifiOutcome &outcome);
    void QueryWifiType();
    // The module's text, or why there is none (a warning).
    using TWifiTypeAnswer = std::pair<QString, TMessageKind>;
    void FinishWifiType(const TWifiTypeAnswer &answer);

    // A Configure job runs: its interim lines may still be shown; once its outcome is shown
    // none that arrives late may replace it.
    bool configuring_ = false;
    TStatusAction status_;  // the running configuration's action on the main window's status line
};

}  // namespace vantorel
