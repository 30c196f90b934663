/*
 * Offers four updates from one scrolling page: the program installer over FTP, controller firmware
 * uploaded from one of three offered grid rows or a chosen .hex file, the ESP32 WiFi module update
 * ordered through the database, and a BMS expander update request, plus switching the account's
 * configuration-mode flag. Attach must come first to give the window its host, checker and store;
 * the checker's Finished signal refills both grids. Every long action runs on a QtConcurrent pool
 * task with copied inputs, and its results come back through PostToReceiver with a QPointer to the
 * window. The download, the upload, the flag write and the expander request also hold a BeginSave
 * token, so the end of the program waits for them. Showing the window pauses the host's poll
 * timer; hiding it cancels a running download and resumes the timer.
 */
#include "setup/ui/Update_checkVT.h"

#include "common/Clock.h"
#include "common/LanguageTables.h"
#include "common/MainThread.h"
#include "common/SavesInFlight.h"
#include "common/SettingsStore.h"
#include "monitoring/FirmwareVersionInfo.h"
#include "monitoring/SessionStamp.h"
#include "monitoring/WiFiModuleInfo.h"
#include "platform/FtpClient.h"
#include "platform/WiFiSsid.h"
#include "setup/UpdateChecker.h"
#include "setup/UpdateFlags.h"
#include "setup/UpdateRules.h"
#include "widgets/Language.h"
#include "widgets/Styles.h"
#include "widgets/WindowSetup.h"
#include "widgets/WrapGroupBox.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace vantorel {

namespace {

// The object name lets findChild and style sheets address the button.
QPushButton *NewButton(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

// Every bar starts empty on a 0..100 percent range; SetTransfer later replaces
// ProgressBarFirmware's maximum with the chunk count.
QProgressBar *NewBar(const QString &name, QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    bar->setObjectName(name);
    bar->setRange(0, 100);
    bar->setValue(0);
    return bar;
}

// QColor::name() gives #rrggbb, so the alpha byte is dropped: 0x80FF0000 and 0xFFFF0000 both give
// "color: #ff0000;".
void SetColour(QLabel *label, quint32 argb)
{
    label->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(argb).name()));
}

// The item is made on the first write to a cell; its flags omit Qt::ItemIsEditable, so the cell
// stays read-only even apart from the grid's edit triggers.
void SetCell(QTableWidget *grid, int row, int column, const QString &text)
{
    auto *item = grid->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        grid->setItem(row, column, item);
    }
    item->setText(text);
}

// A cell that was never written reads as an empty string, so FillFirmwareGrid's comparison treats
// it like an empty offer.
QString Cell(QTableWidget *grid, int row, int column)
{
    auto *item = grid->item(row, column);
    return item ? item->text() : QString();
}

// Hands the upload job's display calls to the window's thread.
class TPostedUploadView final : public IUploadJobView {
public:
    // Made on the window's thread as the upload starts: what it tells the main window's status
    // line is dropped once a newer action has the line.
    TPostedUploadView(QPointer<TFormUpdate> window, IUpdateHost *host,
                      std::function<void(const QString &, TMessageKind)> message)
        : window_(std::move(window)), status_(host ? host->StatusLine().Reserve() : TStatusAction()),
          message_(std::move(message))
    {
    }
    // Each view method copies its arguments into the posted lambda, because the job's own texts
    // need not live until the window's thread runs it.
    void SetStatus(const TBiText &t) override
    {
        PostToReceiver(window_, [t](TFormUpdate *w) { SetBilingualCaption(w->LabelFirmware, t); });
    }
    // The maximum is held at 1 or more: with chunks 0 the range would be 0..0, which QProgressBar
    // draws as a busy indicator. An empty text keeps the label's earlier caption.
    void SetTransfer(int chunk, int chunks, const TBiText &t) override
    {
        PostToReceiver(window_, [=](TFormUpdate *w) {
            w->ProgressBarFirmware->setMaximum(qMax(1, chunks));
            w->ProgressBarFirmware->setValue(chunk);
            if (!t.IsEmpty()) SetBilingualCaption(w->Labelproc, t);
        });
    }
    // The second bar stays on its 0..100 range, so percent is set directly.
    void SetProgramming(int percent, const TBiText &t) override
    {
        PostToReceiver(window_, [=](TFormUpdate *w) {
            w->ProgressBarFirmware2->setValue(percent);
            if (!t.IsEmpty()) SetBilingualCaption(w->Labelproc2, t);
        });
    }
    // The callback is copied into a local so the lambda holds the function itself rather than this
    // view, which may already be gone when the lambda runs.
    void ShowMessage(const TBiText &t, TMessageKind kind) override
    {
        auto message = message_;
        PostToReceiver(window_, [t, kind, message](TFormUpdate *) { message(L(t), kind); });
    }
    // Only the Yes answer opens the Windows location settings; No just closes the box.
    void AskLocationPermission() override
    {
        PostToReceiver(window_, [](TFormUpdate *w) {
            auto *box = OpenMessageBox(
                w, QMessageBox::Information, L(QStringLiteral("Wymagane zezwolenie"), QStringLiteral("Permission required")),
                L(QStringLiteral("Aby wykryć sieć Vantorel_Config, włącz Lokalizację w Windows:\r\n"
                                 "• Ustawienia → Prywatność i zabezpieczenia → Lokalizacja → Włącz\r\n"
                                 "• Zezwól aplikacjom klasycznym na dostęp do lokalizacji\r\n\r\n"
                                 "Czy chcesz teraz otworzyć te ustawienia?"),
                  QStringLiteral("To detect the Vantorel_Config network, enable Location in Windows:\r\n"
                                 "• Settings → Privacy & security → Location → Turn On\r\n"
                                 "• Allow desktop apps to access location\r\n\r\nOpen these settings now?")),
                QMessageBox::Yes | QMessageBox::No);
            // Yes has the accept role in QMessageBox, so accepted() fires only for it; the URI
            // opens the Location page of Windows Settings.
            QObject::connect(box, &QMessageBox::accepted, [] {
                QDesktopServices::openUrl(QUrl(QStringLiteral("ms-settings:privacy-location")));
            });
        });
    }
    // The reservation is copied into the lambda; per the constructor's rule, a newer action's
    // reservation makes this Show drop out.
    void SetInfo(const TBiText &t) override
    {
        PostToReceiver(window_, [t, status = status_](TFormUpdate *) { status.Show(t); });
    }

private:
    // Becomes null once the window is destroyed, which is what every posted call is addressed to.
    QPointer<TFormUpdate> window_;
    // Without a host this is a default-built TStatusAction.
    TStatusAction status_;
    std::function<void(const QString &, TMessageKind)> message_;
};

}  // namespace

// The WiFi name comes from the system source and times from the system clock until SetClock
// replaces it. FProgrammingUncertain is shared with each upload job, which sets it across threads,
// hence the atomic.
TFormUpdate::TFormUpdate(QWidget *parent)
    : QWidget(parent), ssid_(std::make_shared<SystemWiFiSsidSource>()), clock_(&Clock::System()),
      FProgrammingUncertain(std::make_shared<std::atomic<bool>>(false))
{
    SetupWindow(this, QStringLiteral("FormUpdate"), QStringLiteral("Update Software Check..."));
    resize(604, 676);

    auto *outer = new QVBoxLayout(this);
    // The whole page sits in a scroll area, so a window smaller than the page still reaches every
    // group.
    QScrollArea *scroll = NewScrollArea(this, QStringLiteral("UpdateScroll"), Qt::ScrollBarAsNeeded);
    outer->addWidget(scroll);
    auto *page = new QWidget;
    scroll->setWidget(page);
    auto *layout = new QVBoxLayout(page);

    Label1 = NewLabel(QStringLiteral("Label1"), QString(), page);
    Label1->setWordWrap(true);
    layout->addWidget(Label1);
    auto *appRow = new QHBoxLayout;
    // Button1 downloads the installer; FormCreate disables it and FormShow enables it only when a
    // newer version is offered.
    Button1 = NewButton(QStringLiteral("Button1"), QStringLiteral("YES"), page);
    Button2 = NewButton(QStringLiteral("Button2"), QStringLiteral("Cancel"), page);
    appRow->addWidget(Button1);
    appRow->addWidget(Button2);
    appRow->addStretch(1);
    layout->addLayout(appRow);

    // Holds the new-functions text and the installer download's progress bar.
    GroupBox1 = new QGroupBox(QStringLiteral("Nowe funkcje."), page);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto *g1 = new QVBoxLayout(GroupBox1);
    Label2 = NewLabel(QStringLiteral("Label2"), QString(), GroupBox1);
    Label2->setWordWrap(true);
    downProgressBar = NewBar(QStringLiteral("downProgressBar"), GroupBox1);
    g1->addWidget(Label2);
    g1->addWidget(downProgressBar);
    layout->addWidget(GroupBox1);

    // The two long captions wrap: on one line either would make the page wider than the window.
    auto *firmware = new TWrapGroupBox(
        QStringLiteral("Vantorel Firmware (Głowne konto 1)  (Wykonywac w trybie konfiguracji.)"), page);
    GroupBox2 = firmware;
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    QVBoxLayout *g2 = firmware->Column();
    auto *fwRow = new QHBoxLayout;
    Label3 = NewLabel(QStringLiteral("Label3"), QString(), GroupBox2);
    Label4 = NewLabel(QStringLiteral("Label4"), QStringLiteral("Nazwa pliku:"), GroupBox2);
    fwRow->addWidget(Label3);
    fwRow->addWidget(Label4, 1);
    g2->addLayout(fwRow);
    // Three rows, one per offered firmware (FirmVNum[0..2] and FirmVFile[0..2]); column 0 gets the
    // version text and column 1 the file name.
    StringGrid1 = new QTableWidget(3, 3, GroupBox2);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    g2->addWidget(StringGrid1);
    LabelFirmware = NewLabel(QStringLiteral("LabelFirmware"), QString(), GroupBox2);
    LabelFirmware->setWordWrap(true);
    g2->addWidget(LabelFirmware);
    auto *fwButtons = new QHBoxLayout;
    ButtonDF = NewButton(QStringLiteral("ButtonDF"), QStringLiteral("YES"), GroupBox2);
    // Opens the file dialog for a local .hex file in place of a grid row.
    Button3 = NewButton(QStringLiteral("Button3"), QStringLiteral("Wybierz...."), GroupBox2);
    Button4 = NewButton(QStringLiteral("Button4"), QStringLiteral("Cancel"), GroupBox2);
    fwButtons->addWidget(ButtonDF);
    fwButtons->addWidget(Button3);
    fwButtons->addWidget(Button4);
    fwButtons->addStretch(1);
    g2->addLayout(fwButtons);
    ProgressBarFirmware = NewBar(QStringLiteral("ProgressBarFirmware"), GroupBox2);
    Labelproc = NewLabel(QStringLiteral("Labelproc"), QString(), GroupBox2);
    ProgressBarFirmware2 = NewBar(QStringLiteral("ProgressBarFirmware2"), GroupBox2);
    Labelproc2 = NewLabel(QStringLiteral("Labelproc2"), QString(), GroupBox2);
    Labelproc2->setWordWrap(true);
    g2->addWidget(ProgressBarFirmware);
    g2->addWidget(Labelproc);
    g2->addWidget(ProgressBarFirmware2);
    g2->addWidget(Labelproc2);
    auto *configRow = new QHBoxLayout;
    Button_ConfigON = NewButton(QStringLiteral("Button_ConfigON"), QStringLiteral("Config Mode ON"), GroupBox2);
    Button_ConfigOFF = NewButton(QStringLiteral("Button_ConfigOFF"), QStringLiteral("Config Mode OFF"), GroupBox2);
    configRow->addWidget(Button_ConfigON);
    configRow->addWidget(Button_ConfigOFF);
    configRow->addStretch(1);
    g2->addLayout(configRow);
    layout->addWidget(GroupBox2);

    // Enabled by FormShow only when ExpansionUpdateAvailable allows it.
    ButtonX4Update = NewButton(QStringLiteral("ButtonX4Update"), QStringLiteral("Aktualizacja expandera BMS"), page);
    layout->addWidget(ButtonX4Update);

    auto *wifiModule = new TWrapGroupBox(
        QStringLiteral("ESP32 WiFi Firmware (Głowne konto 1) (Wykonywac w trybie Normalnym, Zalogowanym..)"), page);
    GroupBox3 = wifiModule;
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    QVBoxLayout *g3 = wifiModule->Column();
    LabelWiFiFirmwareVersion = NewLabel(QStringLiteral("LabelWiFiFirmwareVersion"), QString(), GroupBox3);
    // One row: column 0 holds the module's offered version text, column 1 its details.
    StringGrid2 = new QTableWidget(1, 2, GroupBox3);
    StringGrid2->setObjectName(QStringLiteral("StringGrid2"));
    LabelESPFirmware = NewLabel(QStringLiteral("LabelESPFirmware"), QString(), GroupBox3);
    LabelESPFirmware->setWordWrap(true);
    auto *espRow = new QHBoxLayout;
    ButtonEF = NewButton(QStringLiteral("ButtonEF"), QStringLiteral("YES"), GroupBox3);
    Button5 = NewButton(QStringLiteral("Button5"), QStringLiteral("Cancel"), GroupBox3);
    espRow->addWidget(ButtonEF);
    espRow->addWidget(Button5);
    espRow->addStretch(1);
    g3->addWidget(LabelWiFiFirmwareVersion);
    g3->addWidget(StringGrid2);
    g3->addWidget(LabelESPFirmware);
    g3->addLayout(espRow);
    layout->addWidget(GroupBox3);
    layout->addStretch(1);

    connect(Button1, &QPushButton::clicked, this, &TFormUpdate::Button1Click);
    // All three cancel buttons share Button2Click, so any of them stops a running installer
    // download, and with none running closes the window; none of them stops a firmware upload.
    for (QPushButton *cancel : {Button2, Button4, Button5})
        connect(cancel, &QPushButton::clicked, this, &TFormUpdate::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TFormUpdate::Button3Click);
    connect(ButtonDF, &QPushButton::clicked, this, &TFormUpdate::ButtonDFClick);
    connect(Button_ConfigON, &QPushButton::clicked, this, &TFormUpdate::Button_ConfigONClick);
    connect(Button_ConfigOFF, &QPushButton::clicked, this, &TFormUpdate::Button_ConfigOFFClick);
    connect(ButtonEF, &QPushButton::clicked, this, &TFormUpdate::ButtonEFClick);
    connect(ButtonX4Update, &QPushButton::clicked, this, &TFormUpdate::ButtonX4UpdateClick);
    // Only the row matters: a click anywhere in a row selects that row's offer.
    connect(StringGrid1, &QTableWidget::cellClicked, this, [this](int row, int) { StringGrid1SelectCell(row); });
    connect(StringGrid2, &QTableWidget::cellClicked, this, [this](int row, int) { StringGrid2SelectCell(row); });
    // FormCreate needs every widget above to exist.
    FormCreate();
}

TFormUpdate::~TFormUpdate()
{
    // The pool task holds its own copy of the cancel token, so cancelling here stops the transfer
    // after the window is gone.
    if (download_) download_->Cancel();
}

// All three action buttons start disabled; each is enabled only once a choice or offer exists.
void TFormUpdate::FormCreate()
{
    Button1->setEnabled(false);
    ButtonDF->setEnabled(false);
    ButtonEF->setEnabled(false);
    for (QTableWidget *grid : {StringGrid1, StringGrid2}) {
        grid->horizontalHeader()->hide();
        grid->verticalHeader()->hide();
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        grid->setFocusPolicy(Qt::StrongFocus);
        grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    StringGrid1->setColumnWidth(0, 150);
    StringGrid1->setColumnWidth(1, 150);
    StringGrid1->horizontalHeader()->setStretchLastSection(true);
    // Fixed to exactly three rows plus 4 px of frame, e.g. a row height of 30 gives 94 px; with no
    // vertical scroll bar the grid never scrolls.
    StringGrid1->setFixedHeight(StringGrid1->rowHeight(0) * 3 + 4);
    StringGrid2->setColumnWidth(0, 150);
    StringGrid2->horizontalHeader()->setStretchLastSection(true);
    StringGrid2->setFixedHeight(StringGrid2->rowHeight(0) + 4);
}

// A null checker leaves the grids to be filled only on show. Each call with a checker adds another
// connection, so repeated calls refresh the grids more than once per check.
void TFormUpdate::Attach(IUpdateHost *host, TUpdateChecker *checker, TSettingsStore *store)
{
    host_ = host;
    checker_ = checker;
    store_ = store;
    if (checker_)
        connect(checker_, &TUpdateChecker::Finished, this,
                [this] { ApplyUpdateCheckUI(checker_->Result()); });
}

void TFormUpdate::SetClock(Clock *clock)
{
    // Passing null goes back to the system clock. The pointer is handed raw to upload and WiFi
    // tasks, so a clock set here must outlive them.
    clock_ = clock ? clock : &Clock::System();
}

void TFormUpdate::SetMessagePresenter(std::function<void(const QString &)> presenter)
{
    // With a presenter set, Message loses the message kind and shows no box of its own.
    presenter_ = std::move(presenter);
}

void TFormUpdate::Message(const QString &text, TMessageKind kind)
{
    if (presenter_) presenter_(text);
    else OpenMessageBox(this, kind, windowTitle(), text);
}

// Without a host every caller sees a default-built state.
TUpdateHostState TFormUpdate::HostState() const
{
    return host_ ? host_->UpdateHostState() : TUpdateHostState();
}

// A row that is not offered shows two empty cells. The comparison runs before the cells are
// overwritten: if the selected row's version or file name changes, the waiting choice is dropped,
// so ButtonDF never uploads a file other than the one the user saw. Selected_Firmware_Row 5
// matches no row, so a local file choice is never dropped here.
void TFormUpdate::FillFirmwareGrid()
{
    for (int row = 0; row < 3; ++row) {
        const QString &digits = view_.info.FirmVNum[row];
        const QString &file = view_.info.FirmVFile[row];
        const bool offered = FirmwareRowOffered(digits, file);
        const QString version = offered ? GridVersionText(digits) : QString();
        const QString name = offered ? file : QString();
        if (row == Selected_Firmware_Row && (version != Cell(StringGrid1, row, 0) || name != Cell(StringGrid1, row, 1)))
            DropFirmwareChoice();
        SetCell(StringGrid1, row, 0, version);
        SetCell(StringGrid1, row, 1, name);
    }
}

void TFormUpdate::FillWiFiModuleGrid(const TUpdateInfo &info)
{
    // The cell is kept in both languages so a language change can rewrite it; a changed offer
    // drops a waiting choice, as in FillFirmwareGrid.
    const TBiText cell = WiFiModuleCellText(info.ESP_ver);
    if (cell != wifiModuleCell_) DropWiFiModuleChoice();
    wifiModuleCell_ = cell;
    ShowWiFiModuleCell();
    // Details are shown only beside a non-empty version cell.
    SetCell(StringGrid2, 0, 1, cell.IsEmpty() ? QString() : info.ESP_details);
}

void TFormUpdate::ShowWiFiModuleCell()
{
    SetCell(StringGrid2, 0, 0, L(wifiModuleCell_));
}

void TFormUpdate::DropFirmwareChoice()
{
    // Row 5 means no grid row is chosen; rows 0..2 are the offers.
    Selected_Firmware_Row = 5;
    Firmware_other_File_Is_Checked = false;
    // The button is enabled exactly while a choice waits, its prompt on the label; otherwise the
    // label says what an upload did or does.
    if (!ButtonDF->isEnabled()) return;
    // Reached only while a choice waits, so an upload's result text on the label survives this
    // call.
    localfile.clear();
    ButtonDF->setEnabled(false);
    SetPlainCaption(LabelFirmware, QString());
}

void TFormUpdate::DropWiFiModuleChoice()
{
    // During and after an update the label keeps that update's result.
    if (!ButtonEF->isEnabled()) return;  // nothing offered, or the update runs
    ButtonEF->setEnabled(false);
    SetPlainCaption(LabelESPFirmware, QString());
}

void TFormUpdate::ApplyUpdateCheckUI(const TUpdateCheckResult &result)
{
    // A check that could not read the table leaves the last shown offers in place.
    if (!result.tableRead) return;
    view_.info = result.info;
    view_.newFunctions = result.info.FUpdateNewFunctions;
    Label2->setText(view_.newFunctions);
    FillWiFiModuleGrid(result.info);
    FillFirmwareGrid();
}

void TFormUpdate::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // FormShow runs on every showing, not just the first.
    FormShow();
}

void TFormUpdate::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (download_) download_->Cancel();
    // Undoes the pause FormShow put on the host's poll timer.
    if (host_) host_->SetPollTimerEnabled(true);
}

void TFormUpdate::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The other captions are not rewritten here; only the stored WiFi cell is redrawn in the new
    // language.
    if (event->type() == QEvent::LanguageChange) ShowWiFiModuleCell();
}

void TFormUpdate::FormShow()
{
    const TUpdateHostState s = HostState();
    // Uses the live firmware version, while the grid and colours below use view_.firmwareVer.
    const bool expansion = ExpansionUpdateAvailable(s.loginOK, s.serverMode, s.login1, s.liveFirmwareVer);
    ButtonX4Update->setText(ExpansionButtonText(expansion, s.statusText));
    ButtonX4Update->setEnabled(expansion);
    LoadWindowStyle(DefaultStylesFolder(), s.styleName, IsEN(),
                    [this](const QString &text) { Message(text, TMessageKind::Warning); });
    Label2->clear();
    // The configuration buttons exist only for a logged-in account; their enabled state waits for
    // the flags read below.
    Button_ConfigON->setVisible(s.loginOK);
    Button_ConfigOFF->setVisible(s.loginOK);
    // A choice left from an earlier showing never survives into this one.
    DropFirmwareChoice();
    if (host_) host_->SetPollTimerEnabled(false);

    view_.firmwareVer = s.firmwareVer;
    view_.wifiFirmwareVersion = s.wifiFirmwareVersion;
    view_.wifiFlashMB = s.wifiFlashMB;
    // The checker's info replaces the view's only when its table was read.
    if (checker_ && checker_->Result().tableRead) view_.info = checker_->Result().info;
    // The check's own store on the same file shares these values: its writes are here at once.
    if (store_) ApplyFData(LoadFData(*store_), s.loginOK, s.liveFirmwareVer, view_);
    Label2->setText(view_.newFunctions);
    FillFirmwareGrid();
    ShowWiFiModuleCell();
    ApplyWindowLanguage(this);

    const TFirmwareAvailability availability = FirmwareAvailability(view_.firmwareVer);
    // A firmware without available updates locks the grid, and StringGrid1SelectCell then ignores
    // clicks.
    if (!availability.gridEnabled) StringGrid1->setEnabled(false);
    if (!availability.text.IsEmpty()) SetBilingualCaption(LabelFirmware, availability.text);

    const TAppVersionLine line = AppVersionLine(s.versionNr, view_.info.newver, view_.info.vername_tmp, s.versionString);
    SetBilingualCaption(Label1, line.text);
    // Stays disabled while a download runs, even when a newer version is offered.
    Button1->setEnabled(line.downloadEnabled && !download_);

    SetBilingualCaption(Label3, CurrentFirmwareText(view_.firmwareVer));
    // The colour compares the running firmware with the first offered row's version.
    SetColour(Label3, CurrentFirmwareColour(view_.firmwareVer, view_.info.FirmVNum[0]));
    if (!s.loginOK) {
        Button_ConfigON->setEnabled(false);
        Button_ConfigOFF->setEnabled(false);
    }
    SetBilingualCaption(LabelWiFiFirmwareVersion,
                        WiFiFirmwareText(WiFiVersionWithFlash(view_.wifiFirmwareVersion, view_.wifiFlashMB)));
    SetColour(LabelWiFiFirmwareVersion, WiFiFirmwareColour(view_.wifiFirmwareVersion, view_.info.ESP_ver));

    // The network name and the configuration flags take a process and a server round trip.
    const auto ssid = ssid_;
    // The task gets copies of the configuration and login, so it never reads the window's members.
    const TDatabaseConfig database = TAppConfig::Current().database;
    const bool loginOK = s.loginOK;
    const QString login = s.login1.trimmed();
    // The session stamp is taken now and checked when the flags come back.
    const TSessionStamp asked = SessionStampOf(1);
    QPointer<TFormUpdate> self(this);
    (void)QtConcurrent::run([self, ssid, database, loginOK, login, asked] {
        const QString network = ssid->GetCurrentWiFiSSID();
        // On the configuration access point the flags are not read and the host's port timer is
        // stopped.
        const bool onConfig = network == QLatin1String(kConfigAccessPointSsid);
        TFlagResult flags;
        const bool read = loginOK && !onConfig;
        if (read) flags = ReadCommandFlags(database, login);
        PostToReceiver(self, [onConfig, read, flags, asked](TFormUpdate *w) {
            if (onConfig && w->host_) w->host_->StopPortTimer();
            // Flags of account 1 in an earlier session say nothing about this one.
            if (read && flags.error.isEmpty() && IsSameSession(asked)) {
                const bool on = ConfigModeOn(flags.flags);
                w->Button_ConfigON->setEnabled(!on);
                w->Button_ConfigOFF->setEnabled(on);
            }
            // Emitted whatever the outcome, including when no flags were read.
            emit w->WorkDone(QStringLiteral("show"));
        });
    });
}

void TFormUpdate::Button2Click()
{
    // While the installer comes down, Cancel ends the download and the window says so.
    if (download_) {
        download_->Cancel();
        return;
    }
    close();
}

void TFormUpdate::Button1Click()
{
    // A second click during a download does nothing.
    if (download_) return;
    Button1->setEnabled(false);
    const QString remote = view_.info.remotefile;
    const TUpdateServerConfig server = TAppConfig::Current().updateServer;
    const TFtpLimits limits = downloadLimits_;
    // The same token is shared with the task, Button2Click and the destructor; download_ being
    // non-null is what marks a running download.
    download_ = NewFtpCancel();
    QPointer<TFormUpdate> self(this);
    downProgressBar->setValue(0);
    // The end of the program waits for the download to end, so its partial file goes with it.
    (void)QtConcurrent::run([self, remote, server, limits, cancel = download_, save = BeginSave()] {
        QString error, local;
        TFtpFailure failure = TFtpFailure::Failed;
        try {
            local = DownloadPath(FirmwareFolder(), remote);
            // A refused name becomes a std::runtime_error, so it ends as TFtpFailure::Failed.
            if (local.isEmpty()) throw std::runtime_error(RefusedNameText(remote).toStdString());
            TFtpClient ftp(server, limits, cancel);
            ftp.Download(remote, local, [self](qint64 received, qint64 total) {
                if (total <= 0) return;
                // qint64 keeps the product from overflowing on large files; received 512 of 2048
                // bytes gives 25, and any excess over total is held at 100. An unknown total posts
                // nothing.
                const int percent = int(qMin<qint64>(100, received * 100 / total));
                PostToReceiver(self, [percent](TFormUpdate *w) { w->downProgressBar->setValue(percent); });
            });
            // The goodbye happens before the cancel check, so a cancel during it still discards
            // the file.
            ftp.Disconnect();
            // A cancel that ended the goodbye came before the outcome: nothing is kept.
            if (cancel->IsCancelled()) {
                QFile::remove(local);
                throw TFtpError(TFtpFailure::Cancelled, QStringLiteral("Cancelled"));
            }
        } catch (const TFtpError &e) {
            error = QString::fromUtf8(e.what());
            failure = e.Kind();
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        PostToReceiver(self, [error, failure, local, limits](TFormUpdate *w) {
            // Clearing the token ends the running state, so Cancel closes the window again.
            w->download_.reset();
            w->Button1->setEnabled(true);
            if (!error.isEmpty()) {
                w->downProgressBar->setValue(0);
                // A window closed during the download was left on purpose: nothing to tell.
                if (failure != TFtpFailure::Cancelled || w->isVisible())
                    w->Message(L(InstallerDownloadFailureText(failure, error, limits)), TMessageKind::Warning);
            } else {
                w->downProgressBar->setValue(100);
                // The user installs it: the program never runs what it downloaded.
                w->Message(L(QStringLiteral("Pobrano nową wersję:\r\n") + local +
                                 QStringLiteral("\r\nZamknij program i uruchom instalator."),
                             QStringLiteral("New version downloaded:\r\n") + local +
                                 QStringLiteral("\r\nClose the program and run the installer.")),
                           TMessageKind::Information);
                // Opens the folder holding the installer, not the installer itself.
                QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(local).path()));
            }
            emit w->WorkDone(QStringLiteral("download"));
        });
    });
}

void TFormUpdate::Button3Click()
{
    // The dialog opens without blocking and deletes itself when closed; fileSelected fires only
    // for an accepted, existing file.
    auto *dialog = new QFileDialog(this, QStringLiteral("Wybierz plik firmware (.hex)"), FirmwareFolder(),
                                   QStringLiteral("HEX files (*.hex);;All files (*.*)"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this, &TFormUpdate::ChooseLocalFile);
    dialog->open();
}

void TFormUpdate::ChooseLocalFile(const QString &path)
{
    SetBilingualCaption(LabelFirmware, FirmwareChoiceText(QFileInfo(path).fileName()));
    ButtonDF->setEnabled(true);
    Firmware_other_File_Is_Checked = true;
    localfile = path;
    // Row 5 tells ButtonDFClick to upload localfile rather than a grid row's file.
    Selected_Firmware_Row = 5;
}

void TFormUpdate::StringGrid1SelectCell(int row)
{
    if (!StringGrid1->isEnabled()) return;
    const QString version = Cell(StringGrid1, row, 0);
    // A version of 0 or 1 characters, such as the empty cells of a row not offered, counts as no
    // offer and drops any waiting choice.
    if (version.size() <= 1) {
        DropFirmwareChoice();
        return;
    }
    ButtonDF->setEnabled(true);
    Firmware_other_File_Is_Checked = false;
    Selected_Firmware_Row = row;
    SetBilingualCaption(LabelFirmware, FirmwareChoiceText(version));
}

void TFormUpdate::ButtonDFClick()
{
    ButtonDF->setEnabled(false);
    // Rows 0..2 resolve the offered file's path in the firmware folder; row 5 keeps the path
    // chosen with Button3.
    if (Selected_Firmware_Row >= 0 && Selected_Firmware_Row <= 2)
        localfile = DownloadPath(FirmwareFolder(), view_.info.FirmVFile[Selected_Firmware_Row]);
    const QString file = localfile;
    // The shared pointers, the copies and the raw clock pointer are captured so the task needs
    // nothing from the window while it runs.
    const auto uncertain = FProgrammingUncertain;
    const auto ssid = ssid_;
    const TDeviceConfig device = TAppConfig::Current().device;
    const TUploadTimings timings = timings_;
    Clock *clock = clock_;
    QPointer<TFormUpdate> self(this);
    auto missing = [self](const QString &text) {
        PostToReceiver(self, [text](TFormUpdate *w) { w->Message(text, TMessageKind::Warning); });
    };
    // The view lives as long as the task holds it; its message callback checks that the window
    // still exists before using it.
    auto view = std::make_shared<TPostedUploadView>(self, host_, [self](const QString &text, TMessageKind kind) {
        if (self) self->Message(text, kind);
    });
    // An upload cut off half way can leave the module without firmware: the end of the program
    // waits for it, as for a save.
    (void)QtConcurrent::run([=, save = BeginSave()] {
        // A missing file is reported and the job is skipped, with the same ending as an upload.
        if (!QFileInfo::exists(file)) {
            missing(L(QStringLiteral("Brak pliku firmware w lokalizacji:\r\n") + file,
                      QStringLiteral("Firmware file not found at:\r\n") + file));
        } else {
            TFirmwareUploadJob job(device, *ssid, *clock, *view, *uncertain, timings);
            job.Run(file);
        }
        PostToReceiver(self, [uncertain](TFormUpdate *w) {
            // The button comes back unless the job left FProgrammingUncertain set; localfile is
            // kept and row 5 is set, so a later click uploads the same file again.
            w->ButtonDF->setEnabled(!*uncertain);
            w->Selected_Firmware_Row = 5;
            emit w->WorkDone(QStringLiteral("upload"));
        });
    });
}

void TFormUpdate::WriteConfigMode(bool on)
{
    const QString login = HostState().login1.trimmed();
    const TDatabaseConfig database = TAppConfig::Current().database;
    QPointer<TFormUpdate> self(this);
    // The buttons' states are remembered so a failed write can put them back; both stay disabled
    // while the write runs.
    const bool onBefore = Button_ConfigON->isEnabled();
    const bool offBefore = Button_ConfigOFF->isEnabled();
    Button_ConfigON->setEnabled(false);
    Button_ConfigOFF->setEnabled(false);
    // A write: the end of the program waits for it.
    (void)QtConcurrent::run([=, save = BeginSave()] {
        const TFlagResult r = SetCommandFlag(database, login, kFlagConfigMode, on ? QLatin1Char('1') : QLatin1Char('0'));
        PostToReceiver(self, [=](TFormUpdate *w) {
            // The warning is chosen in order: an unconfirmed send first, then an empty error as no
            // vt_parameters row for the account, else the server's error text.
            if (!r.ok()) {
                w->Button_ConfigON->setEnabled(onBefore);
                w->Button_ConfigOFF->setEnabled(offBefore);
                w->Message(r.unsure            ? L(FlagSentUnconfirmedText())
                           : r.error.isEmpty() ? L(QStringLiteral("Brak wpisu vt_parameters dla konta ") + login + QLatin1Char('.'),
                                                   QStringLiteral("No vt_parameters row for account ") + login + QLatin1Char('.'))
                                               : r.error,
                           TMessageKind::Warning);
            } else {
                // After a confirmed write only the button for the opposite mode is enabled.
                w->Button_ConfigON->setEnabled(!on);
                w->Button_ConfigOFF->setEnabled(on);
                if (on) {
                    auto *box = OpenMessageBox(
                        w, QMessageBox::Information, w->windowTitle(),
                        L(QStringLiteral("Właczono zdalnie tryb konfiguracji. Nastąpi zamknięcie aplikacji. Uruchom "
                                         "aplikację ponownie bez logowania na konto w celu aktualizacji firmware."),
                          QStringLiteral("Remote configuration mode has been enabled. The application will now close. "
                                         "Please restart the application without logging into your account to "
                                         "update the firmware.")));
                    // The host is copied out so the close runs when the box finishes, whatever the
                    // user clicks.
                    IUpdateHost *host = w->host_;
                    QObject::connect(box, &QMessageBox::finished, w, [host] {
                        if (host) host->CloseMainWindow();
                    });
                }
            }
            emit w->WorkDone(QStringLiteral("config"));
        });
    });
}

void TFormUpdate::Button_ConfigONClick()
{
    WriteConfigMode(true);
}

void TFormUpdate::Button_ConfigOFFClick()
{
    WriteConfigMode(false);
}

void TFormUpdate::StringGrid2SelectCell(int row)
{
    // Only row 0 exists; any other row is passed an empty cell. Here the button is only ever
    // enabled, and an empty choice text leaves the label as it was.
    const TEspChoice choice = EspChoice(row == 0 ? wifiModuleCell_ : TBiText(), view_.wifiFirmwareVersion);
    if (choice.enable) ButtonEF->setEnabled(true);
    if (!choice.text.IsEmpty()) SetBilingualCaption(LabelESPFirmware, choice.text);
}

void TFormUpdate::ButtonEFClick()
{
    ButtonEF->setEnabled(false);
    // The configuration buttons are disabled for the update; only ButtonEF is enabled again at its
    // end.
    Button_ConfigON->setEnabled(false);
    Button_ConfigOFF->setEnabled(false);
    const QString login = HostState().login1.trimmed();
    const TDatabaseConfig database = TAppConfig::Current().database;
    Clock *clock = clock_;
    QPointer<TFormUpdate> self(this);
    (void)QtConcurrent::run([=] {
        QString error;
        // RunWiFiModuleUpdate fills error and reports the seconds left to wait; each count is
        // posted to the label.
        const TWiFiUpdateEnd end = RunWiFiModuleUpdate(database, login, *clock, [self](int left) {
            PostToReceiver(self, [left](TFormUpdate *w) {
                SetBilingualCaption(w->LabelESPFirmware, {QStringLiteral("Aktualizowanie... Proszę czekać: %1 s").arg(left),
                                                          QStringLiteral("Uploading... Please wait: %1 s").arg(left)});
            });
        }, error);
        PostToReceiver(self, [end, error, login](TFormUpdate *w) {
            // Each end sets the label; the two ends that need the user's attention also open a
            // warning.
            switch (end) {
            case TWiFiUpdateEnd::Done:
                SetBilingualCaption(w->LabelESPFirmware, {QStringLiteral("Aktualizacja zakończona OK!"), QStringLiteral("Update completed OK!")});
                break;
            case TWiFiUpdateEnd::Failed:
                SetBilingualCaption(w->LabelESPFirmware, {QStringLiteral("Niepowodzenie aktualizacji!"), QStringLiteral("Update failed!")});
                break;
            case TWiFiUpdateEnd::TimedOut:
                // This caption has no English form and shows the same text in both languages.
                SetPlainCaption(w->LabelESPFirmware, QStringLiteral("Timeout - brak odpowiedzi!"));
                break;
            case TWiFiUpdateEnd::SentUnconfirmed:
                SetBilingualCaption(w->LabelESPFirmware, FlagSentUnconfirmedText());
                w->Message(L(FlagSentUnconfirmedText()), TMessageKind::Warning);
                break;
            case TWiFiUpdateEnd::NotWritten: {
                // An empty error means no vt_parameters row was found for the account, as in
                // WriteConfigMode.
                const TBiText why = error.isEmpty()
                    ? TBiText{QStringLiteral("Brak wpisu vt_parameters dla konta ") + login + QLatin1Char('.'),
                              QStringLiteral("No vt_parameters row for account ") + login + QLatin1Char('.')}
                    : TBiText::Same(error);
                SetBilingualCaption(w->LabelESPFirmware, {QStringLiteral("Nie zlecono aktualizacji: ") + why.pl,
                                                          QStringLiteral("Update not ordered: ") + why.en});
                w->Message(L(why), TMessageKind::Warning);
                break;
            }
            }
            // The button comes back after every end, so the update can be ordered again.
            w->ButtonEF->setEnabled(true);
            emit w->WorkDone(QStringLiteral("wifi"));
        });
    });
}

void TFormUpdate::ButtonX4UpdateClick()
{
    const TUpdateHostState s = HostState();
    // The login argument is a fixed non-empty text, so this check turns on login state, server
    // mode and firmware alone; an empty login is rejected silently just below.
    if (!ExpansionUpdateAvailable(s.loginOK, s.serverMode, QStringLiteral("x"), s.liveFirmwareVer)) {
        Message(QStringLiteral("Wymagane jest zalogowane konto serwerowe Vantorel 7 lub nowszego."),
                TMessageKind::Warning);
        return;
    }
    const QString login = s.login1.trimmed();
    if (login.isEmpty()) return;
    auto *box = OpenMessageBox(this, QMessageBox::Question, windowTitle(),
                               QStringLiteral("Uruchomic aktualizacje expandera BMS dla ") + login + QLatin1Char('?'),
                               QMessageBox::Yes | QMessageBox::No);
    box->setObjectName(QStringLiteral("ExpansionConfirm"));
    // The login is captured when asking, and ConfirmExpansionUpdate compares it with the login
    // current when Yes is given.
    connect(box, &QMessageBox::accepted, this, [this, login] { ConfirmExpansionUpdate(login); });
}

void TFormUpdate::ConfirmExpansionUpdate(const QString &login)
{
    const TUpdateHostState s = HostState();
    // The state may change while the box is open: a logout, a mode change or another account
    // cancels the request silently.
    if (!s.loginOK || !s.serverMode || s.login1.trimmed() != login) return;
    const TDatabaseConfig database = TAppConfig::Current().database;
    QPointer<TFormUpdate> self(this);
    (void)QtConcurrent::run([self, database, login, save = BeginSave()] {
        const TExpansionRequest r = RequestExpansionUpdate(database, login);
        PostToReceiver(self, [r](TFormUpdate *w) {
            // Information is used only when the request was ordered; an unconfirmed send or a
            // refusal is a warning.
            w->Message(r.unsure ? L(FlagSentUnconfirmedText()) : r.message,
                       r.ordered ? TMessageKind::Information : TMessageKind::Warning);
            emit w->WorkDone(QStringLiteral("expansion"));
        });
    });
}

}  // namespace vantorel
