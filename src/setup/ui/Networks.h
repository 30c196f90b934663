#pragma once
// The networks the controller sees, asked over its access point; the chosen name goes into the
// main window's Wi-Fi set-up.
#include "setup/WiFiScanProtocol.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QTableWidget;

namespace vantorel {

class ISetupHost;
class TWiFiScanWorker;

class TFormNetworks : public QWidget {
    Q_OBJECT
public:
    explicit TFormNetworks(QWidget *parent = nullptr);
    ~TFormNetworks() override;

    QPushButton *ButtonScan = nullptr;
    QPushButton *ButtonConnect = nullptr;
    QPushButton *ButtonCancel = nullptr;
    QLabel *LabelNet = nullptr;
    QTableWidget *StringGrid1 = nullptr;  // names
    QTableWidget *StringGrid2 = nullptr;  // security
    QTableWidget *StringGrid3 = nullptr;  // signal

    void ButtonScanClick();
    void ButtonCancelClick();
    void ButtonConnectClick();
    void SelectNetworkRow(int row);
    bool Scanning() const { return FScanning; }

signals:
    // A scan came to its end and its outcome is shown.
    void ScanFinished();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void BuildControls();
    void StartWorker();
    void EndScan();
    void WorkerTerminated();
    void ClearList();
    // The status line in both languages, so a language change reaches it.
    void ShowStatus(const char *pl, const char *en);

    ISetupHost *host_ = nullptr;
    TWiFiScanWorker *FWorker = nullptr;
    bool FScanning = false;
    bool FCancelRequested = false;
    bool FTimerWasEnabled = false;
    int FSelectedRow = -1;
    QVector<TScannedNetwork> FNetworks;
};

}  // namespace vantorel
