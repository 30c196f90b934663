/*
 * Lists the Wi-Fi networks the controller sees and passes the chosen name to the host's main Wi-Fi
 * credentials. A scan first checks, on a setup task, that this computer is joined to the config
 * access point. It then runs a TWiFiScanWorker thread against the configured device address. While
 * a scan runs, the host's connecting flag is set and its port timer paused, and EndScan restores
 * both. Three single-column grids show name, security and signal, with rows aligned by index into
 * FNetworks.
 */
#include "setup/ui/Networks.h"

#include "common/Clock.h"
#include "common/LanguageTables.h"
#include "platform/WiFiSsid.h"
#include "setup/SetupHost.h"
#include "setup/SetupTasks.h"
#include "setup/WiFiScanClient.h"
#include "widgets/Language.h"
#include "widgets/Styles.h"
#include "widgets/WindowSetup.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vantorel {

namespace {

// Builds a read-only grid whose selection is always one whole row; the caller decides which grids
// accept input.
QTableWidget *NewGrid(const char *name, const char *heading, int width, QWidget *parent)
{
    auto *grid = new QTableWidget(0, 1, parent);
    grid->setObjectName(QLatin1String(name));
    grid->setHorizontalHeaderLabels({QLatin1String(heading)});
    grid->verticalHeader()->hide();
    grid->setColumnWidth(0, width);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setFocusPolicy(Qt::StrongFocus);
    return grid;
}

const char kStartHint[] = "Wcisnij (Scan) aby rozpoczac wyszukiwanie dostepnych sieci Wi-Fi ";

}  // namespace

TFormNetworks::TFormNetworks(QWidget *parent) : QWidget(parent)
{
    SetupWindow(this, QStringLiteral("FormNetworks"), QStringLiteral("Networks"));
    BuildControls();
}

TFormNetworks::~TFormNetworks()
{
    // Disconnecting first keeps WorkerTerminated from running during destruction; the worker is
    // then asked to stop and waited for before it is deleted.
    if (FWorker) {
        disconnect(FWorker, nullptr, this, nullptr);
        FWorker->requestInterruption();
        FWorker->wait();
        delete FWorker;
        FWorker = nullptr;
    }
    // Restores the host's flags and timer if the form goes away mid-scan; it does nothing when no
    // scan is active.
    EndScan();
}

void TFormNetworks::BuildControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(NewLabel(QStringLiteral("LabelList"), QStringLiteral("Lista Sieci Wi-Fi"), this));
    auto *grids = new QHBoxLayout;
    StringGrid1 = NewGrid("StringGrid1", "Network Name", 279, this);
    StringGrid2 = NewGrid("StringGrid2", "Auth Mode", 89, this);
    StringGrid3 = NewGrid("StringGrid3", "Signal", 47, this);
    // Only the name grid can be clicked, so the selected row comes from it.
    StringGrid2->setEnabled(false);
    StringGrid3->setEnabled(false);
    grids->addWidget(StringGrid1, 6);
    grids->addWidget(StringGrid2, 2);
    grids->addWidget(StringGrid3, 1);
    layout->addLayout(grids, 1);
    LabelNet = NewLabel(QStringLiteral("LabelNet"), QLatin1String(kStartHint), this);
    LabelNet->setWordWrap(true);
    layout->addWidget(LabelNet);
    layout->addWidget(NewLabel(QStringLiteral("LabelHint"),
                               QStringLiteral("Po wybraniu sieci wpisz haslo i nacisnij Konfiguruj."), this));
    auto *buttons = new QHBoxLayout;
    ButtonScan = new QPushButton(QStringLiteral("Scan.."), this);
    ButtonScan->setObjectName(QStringLiteral("ButtonScan"));
    ButtonConnect = new QPushButton(QStringLiteral("Wybierz"), this);
    ButtonConnect->setObjectName(QStringLiteral("ButtonConnect"));
    ButtonConnect->setEnabled(false);
    ButtonCancel = new QPushButton(QStringLiteral("Cancel"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    for (QPushButton *b : {ButtonScan, ButtonConnect, ButtonCancel}) buttons->addWidget(b);
    layout->addLayout(buttons);
    resize(460, 420);

    connect(ButtonScan, &QPushButton::clicked, this, &TFormNetworks::ButtonScanClick);
    connect(ButtonConnect, &QPushButton::clicked, this, &TFormNetworks::ButtonConnectClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &TFormNetworks::ButtonCancelClick);
    // The lambda takes only the new current row; changes while a scan refills the grids are
    // ignored.
    connect(StringGrid1, &QTableWidget::currentCellChanged, this,
            [this](int row) { if (!FScanning) SelectNetworkRow(row); });
}

void TFormNetworks::ShowStatus(const char *pl, const char *en)
{
    // The texts are decoded as UTF-8 because the Polish strings carry diacritics.
    SetBilingualCaption(LabelNet, {QString::fromUtf8(pl), QString::fromUtf8(en)});
}

void TFormNetworks::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Styles are reloaded only for shows the program triggers, not for ones the window system
    // restores.
    if (event->spontaneous()) return;
    if (ISetupHost *host = ISetupHost::Current()) LoadLoginStyle(DefaultStylesFolder(), host->StyleName());
}

void TFormNetworks::ClearList()
{
    FNetworks.clear();
    FSelectedRow = -1;
    for (QTableWidget *grid : {StringGrid1, StringGrid2, StringGrid3}) grid->setRowCount(0);
    ButtonConnect->setEnabled(false);
}

void TFormNetworks::ButtonScanClick()
{
    if (FScanning) return;
    ClearList();
    // Kept in host_ so that EndScan, which may run later from a callback or the destructor,
    // restores the same host.
    host_ = ISetupHost::Current();
    if (!host_) return;
    const TDeviceBusyFlags busy = host_->BusyFlags();
    // Any of these flags means the device link is in use, so the scan is refused rather than
    // queued.
    if (busy.connectingInProgress || busy.comTimerInProgress || busy.wifiTypeInProgress) {
        ShowStatus("Trwa komunikacja z urządzeniem. Spróbuj ponownie.", "Device communication in progress. Please retry.");
        return;
    }
    // The network name query may take seconds: the scan holds the device while it is asked.
    FTimerWasEnabled = host_->PortTimerActive();
    host_->SetPortTimerActive(false);
    host_->SetConnectingInProgress(true);
    FScanning = true;
    // Cleared for each scan; Cancel sets it, and the SSID-check callback reads it before any
    // worker starts.
    FCancelRequested = false;
    ButtonScan->setEnabled(false);
    SetPlainToolTip(LabelNet, QString());
    IWiFiSsidSource *ssid = &host_->SsidSource();
    // The SSID query runs as a setup task; an empty result reaches the callback as an empty
    // optional, which value_or(false) treats as not joined.
    RunSetupTask<bool>(
        this, [ssid] { return ssid->GetCurrentWiFiSSID() == QLatin1String(kConfigAccessPointSsid); },
        [self = this](std::optional<bool> joined) {
            // A cancel during the SSID check ends the scan here, so no worker is started.
            if (self->FCancelRequested) {
                self->EndScan();
                self->ShowStatus("Skanowanie anulowane.", "Scan cancelled.");
                emit self->ScanFinished();
                return;
            }
            if (!joined.value_or(false)) {
                self->EndScan();
                self->ShowStatus("Połącz z Vantorel_Config i zezwól na odczyt sieci Wi-Fi.",
                                                   "Connect to Vantorel_Config and allow Wi-Fi network access.");
                emit self->ScanFinished();
                return;
            }
            self->StartWorker();
        });
}

void TFormNetworks::StartWorker()
{
    // The previous worker is kept until now so WorkerTerminated could read its results; it is
    // replaced here.
    delete FWorker;
    FWorker = nullptr;
    ShowStatus("Wyszukiwanie sieci Wi-Fi…", "Searching for Wi-Fi networks…");
    const TDeviceConfig &device = TAppConfig::Current().device;
    FWorker = new TWiFiScanWorker(device.host, quint16(device.port), Clock::System());
    connect(FWorker, &QThread::finished, this, &TFormNetworks::WorkerTerminated);
    FWorker->start();
}

void TFormNetworks::EndScan()
{
    if (!FScanning) return;
    FScanning = false;
    if (host_) {
        host_->SetConnectingInProgress(false);
        host_->SetPortTimerActive(FTimerWasEnabled);
    }
    ButtonScan->setEnabled(true);
}

void TFormNetworks::WorkerTerminated()
{
    // The scan state is ended before the outcome is shown, so buttons and host flags recover on
    // every path, including a null worker.
    EndScan();
    if (!FWorker) return;
    if (FWorker->Cancelled) {
        ShowStatus("Skanowanie anulowane.", "Scan cancelled.");
    } else if (FWorker->ErrorText == QLatin1String("Scan timed out")) {
        ShowStatus("Brak odpowiedzi urządzenia. Sprawdź połączenie i aktualizację firmware Pontalink.",
                               "No device response. Check the connection and Pontalink firmware update.");
    } else if (!FWorker->ErrorText.isEmpty()) {
        ShowStatus("Skanowanie nieudane. Sprawdź połączenie i firmware urządzenia.",
                               "Scan failed. Check the connection and device firmware.");
        SetPlainToolTip(LabelNet, FWorker->ErrorText);
    } else {
        FNetworks = FWorker->Networks;
        for (QTableWidget *grid : {StringGrid1, StringGrid2, StringGrid3}) grid->setRowCount(int(FNetworks.size()));
        for (int i = 0; i < FNetworks.size(); ++i) {
            const TScannedNetwork &n = FNetworks[i];
            // Empty names get a placeholder in the grid only; FNetworks keeps the empty SSID, and
            // IsSupportedSSID judges that empty value.
            StringGrid1->setItem(i, 0, new QTableWidgetItem(n.SSID.isEmpty() ? QStringLiteral("(hidden SSID)") : n.SSID));
            StringGrid2->setItem(i, 0, new QTableWidgetItem(AuthModeName(n.Auth)));
            StringGrid3->setItem(i, 0, new QTableWidgetItem(QString::number(n.RSSI)));
        }
        // No row is chosen after a scan, so Connect stays disabled until the user picks one; the
        // explicit reset below covers the case where no cell change is signalled.
        StringGrid1->clearSelection();
        StringGrid1->setCurrentCell(-1, -1);
        FSelectedRow = -1;
        ButtonConnect->setEnabled(false);
        if (FNetworks.isEmpty())
            ShowStatus("Nie znaleziono sieci Wi-Fi.", "No Wi-Fi networks found.");
        else
            ShowStatus("Wybierz sieć z listy.", "Select a network from the list.");
    }
    emit ScanFinished();
}

void TFormNetworks::SelectNetworkRow(int row)
{
    if (FScanning) return;
    FSelectedRow = -1;
    ButtonConnect->setEnabled(false);
    // Out-of-range rows, including -1 when the selection is cleared, leave nothing selected and
    // Connect disabled.
    if (row < 0 || row >= FNetworks.size()) return;
    FSelectedRow = row;
    const QString ssid = FNetworks[row].SSID;
    const bool supported = IsSupportedSSID(ssid);
    ButtonConnect->setEnabled(supported);
    if (supported)
        SetPlainCaption(LabelNet, ssid);
    else
        ShowStatus("Ta nazwa sieci nie jest obsługiwana przez obecną konfigurację urządzenia.",
                   "This network name is not supported by the current device configuration.");
}

void TFormNetworks::ButtonConnectClick()
{
    if (FScanning || FSelectedRow < 0 || FSelectedRow >= FNetworks.size()) return;
    const TScannedNetwork &n = FNetworks[FSelectedRow];
    if (!IsSupportedSSID(n.SSID)) return;
    ISetupHost *host = ISetupHost::Current();
    if (!host) return;
    QString ssid, password;
    host->MainWifiCredentials(ssid, password);
    // The stored password is kept only for the same network with security. With "Home"/"pw1"
    // stored, choosing "Home" with nonzero Auth keeps "pw1". Choosing "Cafe", or "Home" with Auth
    // 0, sends an empty password.
    if (ssid != n.SSID || n.Auth == 0) password.clear();
    host->SetMainWifiCredentials(n.SSID, password, false);
    hide();
}

void TFormNetworks::ButtonCancelClick()
{
    // Cancel during a scan only requests the stop. The scan still ends through its callback or
    // WorkerTerminated, which restore the host and emit ScanFinished after the window is hidden.
    if (FScanning) {
        FCancelRequested = true;
        if (FWorker) FWorker->requestInterruption();
        ShowStatus("Kończenie skanowania…", "Finishing the current scan…");
    }
    hide();
}

}  // namespace vantorel
