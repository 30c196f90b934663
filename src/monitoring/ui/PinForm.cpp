#include "monitoring/ui/PinForm.h"

#include "common/Clock.h"
#include "common/LanguageTables.h"
#include "common/MainThread.h"
#include "monitoring/Accounts.h"
#include "monitoring/DbWorkers.h"
#include "common/LocalSettings.h"
#include "monitoring/ui/FlowPictures.h"
#include "monitoring/ui/LoginHost.h"
#include "widgets/ControlLookup.h"
#include "widgets/Language.h"
#include "widgets/SettingsBinding.h"
#include "widgets/Styles.h"
#include "widgets/WindowSetup.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QThreadPool>
#include <QVBoxLayout>

namespace vantorel {

namespace {

// Polish and English pair that RestoreTitle puts back on Label1 once a login attempt is refused,
// fails or has shown the main window.
TBiText DefaultTitle()
{
    return {QStringLiteral("Vantorel – logowanie użytkownika"), QStringLiteral("Vantorel Account User Login")};
}

// Every host call in this file goes through here, and FormCreate already uses it from the
// constructor, so a host must be set before the window is created; the check is an assertion only.
ILoginHost &Host()
{
    ILoginHost *host = ILoginHost::Current();
    Q_ASSERT(host);
    return *host;
}

// Account numbers are 1-based here, as the host takes them.
void EnableCard(int account, bool on)
{
    Host().EnableAccountCard(account, on);
}

// Returns the same pointer after naming it, so a control can be created, named and stored in one
// expression; the names are what FindControl-style lookups match on.
template <typename T>
T *Named(T *control, const QString &name)
{
    control->setObjectName(name);
    return control;
}

}  // namespace

// Only the style is read here; the accounts and mode are read on each show by FormShow.
TFormLogin::TFormLogin(QWidget *parent) : QWidget(parent)
{
    SetupWindow(this, QStringLiteral("FormLogin"), QStringLiteral("Vantorel Pin Access"));
    BuildControls();
    FormCreate();
}

// Accounts 2 and 3 start with their edits disabled, until their check box is ticked.
void TFormLogin::BuildControls()
{
    resize(392, 660);
    auto *column = new QVBoxLayout(this);

    Label1 = NewLabel(QStringLiteral("Label1"), QStringLiteral("Vantorel Account User Login"), this);
    column->addWidget(Label1);

    // Account 1's edits carry no number suffix, while the groups, labels and port edits are
    // numbered from 1.
    static constexpr const char *kLogin[3] = {"EditULogin", "EditULogin2", "EditULogin3"};
    static constexpr const char *kPassword[3] = {"EditUPassword", "EditUPassword2", "EditUPassword3"};
    for (int i = 0; i < 3; ++i) {
        const QString n = QString::number(i + 1);
        auto *group = Named(new QGroupBox(QStringLiteral("Vantorel ") + n, this), QStringLiteral("GroupBox") + n);
        auto *grid = new QVBoxLayout(group);
        // The address and its port on one row, as they are written together; the port shows in
        // direct mode only.
        auto *loginRow = new QHBoxLayout;
        LoginLabel[i] = NewLabel(QStringLiteral("LabelLogin") + n, QStringLiteral("Login"), group);
        EditULogin[i] = Named(new QLineEdit(group), QLatin1String(kLogin[i]));
        LabelPort[i] = NewLabel(QStringLiteral("LabelPortE") + n, QStringLiteral("Port:  "), group);
        // Default ports are 8080 + i + 1, so 8081, 8082 and 8083 for the three accounts.
        EditDirectPort[i] =
            Named(new QLineEdit(QString::number(8080 + i + 1), group), QStringLiteral("EditDirectPortE") + n);
        // Wide enough for the text "655350" in the edit's font, plus 16 pixels.
        EditDirectPort[i]->setMaximumWidth(
            EditDirectPort[i]->fontMetrics().horizontalAdvance(QStringLiteral("655350")) + 16);
        loginRow->addWidget(LoginLabel[i]);
        loginRow->addWidget(EditULogin[i], 1);
        loginRow->addWidget(LabelPort[i]);
        loginRow->addWidget(EditDirectPort[i]);
        EditUPassword[i] = Named(new QLineEdit(group), QLatin1String(kPassword[i]));
        grid->addLayout(loginRow);
        grid->addWidget(EditUPassword[i]);
        // Each keystroke refreshes the swap buttons and the accounts; with loading_ set, both
        // calls return at once.
        for (QLineEdit *edit : {EditULogin[i], EditUPassword[i]}) {
            edit->setEchoMode(QLineEdit::Password);
            connect(edit, &QLineEdit::textChanged, this, &TFormLogin::CredentialsChange);
        }
        // The ports play no part in whether a swap is allowed, so a port change only updates the
        // accounts.
        connect(EditDirectPort[i], &QLineEdit::textChanged, this, &TFormLogin::SyncAccounts);
        // Only accounts 2 and 3 get an on/off box; SyncAccounts treats account 1 as always
        // enabled.
        if (i > 0) {
            auto *check = Named(new QCheckBox(QStringLiteral("Vantorel %1 Enabled").arg(n), group),
                                QStringLiteral("CheckBoxVantore") + n);
            grid->addWidget(check);
            (i == 1 ? CheckBoxVantore2 : CheckBoxVantore3) = check;
            EditULogin[i]->setEnabled(false);
            EditUPassword[i]->setEnabled(false);
            // i is captured by value, so the handler gets account number 2 or 3.
            connect(check, &QCheckBox::toggled, this, [this, i] { CheckBoxVantoreChange(i + 1); });
        }
        GroupBox[i] = group;
        column->addWidget(group);
    }

    auto *swapRow = new QHBoxLayout;
    ButtonSwap12 = Named(new QPushButton(QStringLiteral("1 ↕ 2"), this), QStringLiteral("ButtonSwap12"));
    ButtonSwap23 = Named(new QPushButton(QStringLiteral("2 ↕ 3"), this), QStringLiteral("ButtonSwap23"));
    // Enabled only by UpdateSwapButtons, once both accounts involved are on and filled.
    ButtonSwap12->setEnabled(false);
    ButtonSwap23->setEnabled(false);
    swapRow->addWidget(ButtonSwap12);
    swapRow->addWidget(ButtonSwap23);
    column->addLayout(swapRow);
    // The sender is passed along so one handler serves both swaps and can tell which pair to
    // exchange.
    connect(ButtonSwap12, &QPushButton::clicked, this, [this] { SwapCredentialsClick(ButtonSwap12); });
    connect(ButtonSwap23, &QPushButton::clicked, this, [this] { SwapCredentialsClick(ButtonSwap23); });

    GroupBox4 = Named(new QGroupBox(QStringLiteral("Connection Type"), this), QStringLiteral("GroupBox4"));
    auto *modeLayout = new QVBoxLayout(GroupBox4);
    RadioModeSerwer = Named(new QRadioButton(QStringLiteral("Server Mode (Default)"), GroupBox4),
                            QStringLiteral("RadioModeSerwer"));
    RadioModeDirect = Named(new QRadioButton(QStringLiteral("Direct Mode (Local Network)"), GroupBox4),
                            QStringLiteral("RadioModeDirect"));
    // Server mode is only the starting state; FillFromSettings checks the stored mode.
    RadioModeSerwer->setChecked(true);
    Label8 = NewLabel(QStringLiteral("Label8"), QStringLiteral("Subnet Mask: 255.255.255.0"), GroupBox4);
    modeLayout->addWidget(RadioModeSerwer);
    modeLayout->addWidget(RadioModeDirect);
    modeLayout->addWidget(Label8);
    column->addWidget(GroupBox4);
    // Both radios share GroupBox4 and are auto-exclusive, so any switch toggles RadioModeSerwer
    // and this one connection sees every change of mode.
    connect(RadioModeSerwer, &QRadioButton::toggled, this, &TFormLogin::RadioModeSerwerChange);

    auto *buttons = new QHBoxLayout;
    Button1 = Named(new QPushButton(QStringLiteral("Login"), this), QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = Named(new QPushButton(QStringLiteral("Cancel"), this), QStringLiteral("Button2"));
    Button3 = Named(new QPushButton(QStringLiteral("Show"), this), QStringLiteral("Button3"));
    Button4 = Named(new QPushButton(QStringLiteral("Register"), this), QStringLiteral("Button4"));
    for (QPushButton *b : {Button1, Button2, Button3, Button4}) buttons->addWidget(b);
    column->addLayout(buttons);
    Button5 = Named(new QPushButton(QStringLiteral("Kreator Rejestracji oraz Połączenia WiFi. >>>"), this),
                    QStringLiteral("Button5"));
    column->addWidget(Button5);
    connect(Button1, &QPushButton::clicked, this, &TFormLogin::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFormLogin::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TFormLogin::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TFormLogin::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TFormLogin::Button5Click);

    LogVersion = NewLabel(QStringLiteral("LogVersion"), QStringLiteral("Version: "), this);
    column->addWidget(LogVersion);
    column->addStretch(1);
}

// Ignores the screen size and sets all three scale factors to 1.0; a window that is not a
// TFormLogin is left alone.
void TFormLogin::ScaleControls(QWidget *window, int width, int height)
{
    Q_UNUSED(width);
    Q_UNUSED(height);
    if (auto *login = qobject_cast<TFormLogin *>(window))
        login->ScaleX_Glob = login->ScaleY_Glob = login->FinalScaleFo = 1.0;
}

void TFormLogin::FormCreate()
{
    // With no primary screen, an empty QSize is passed on, which ScaleControls ignores anyway.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSize size = screen ? screen->size() : QSize();
    ScaleControls(this, size.width(), size.height());
    const TStyleSetting style = ReadLoginCreatedSettings(Host().Store());
    combstyl = style.index;
    stylenam = style.name;
}

// Does the show-time filling while still hidden and flags it, so the show that follows skips a
// second FormShow; a visible window is left as it is.
void TFormLogin::PrepareShow()
{
    if (isVisible()) return;
    FormShow();
    showPrepared_ = true;
}

void TFormLogin::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Shows the window system sends on its own (such as a restore) never refill the window;
    // std::exchange clears the flag so only the first show after PrepareShow is skipped.
    if (!event->spontaneous() && !std::exchange(showPrepared_, false)) FormShow();
}

void TFormLogin::keyPressEvent(QKeyEvent *event)
{
    // A plain window has no default button of its own: Enter presses the focused button, as in
    // a dialog, and "Login" from anywhere else.
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QWidget::keyPressEvent(event);
        return;
    }
    // A focused push button takes Enter, so Enter on Cancel cancels; with no button focused, Login
    // is pressed.
    auto *focused = qobject_cast<QPushButton *>(focusWidget());
    QPushButton *button = focused ? focused : Button1;
    // While a login runs Button1 is disabled, so Enter does nothing then.
    if (button->isEnabled() && button->isVisible()) button->click();
}

void TFormLogin::FormShow()
{
    ILoginHost &host = Host();
    // Each show starts logged out; loading_ silences the textChanged handlers while the edits are
    // filled below.
    host.SetLoginOK(false);
    loading_ = true;
    for (int i = 0; i < 3; ++i) {
        // Cleared first, so an edit still empty when the saved passwords arrive is one the user
        // has not typed in.
        EditULogin[i]->clear();
        EditUPassword[i]->clear();
    }
    // Everything the local settings hold is in place before the window's first frame. The saved
    // passwords come from the credential store, which may take its time: the password edits say
    // so and fill in once they are read, nothing else moves; nothing is saved over them meanwhile.
    FillFromSettings();
    ShowPasswordWait(true);
    // Clearing the wait flag must come before RunHeld, which does nothing while waitingSecrets_ is
    // still set.
    host.Store().LoadSecrets(this, [this] {
        ShowPasswordWait(false);
        FillPasswords();
        RunHeld();
    });
}

// On becoming false, the stored settings are pushed to the now existing windows, then any held
// actions run if the passwords have also been read.
void TFormLogin::SetWindowsPending(bool pending)
{
    windowsPending_ = pending;
    if (pending) return;
    FollowInOtherWindows();
    RunHeld();
}

// The handlers pass a lambda that calls themselves, so a held action later runs from the start,
// checks included; actions keep their order.
bool TFormLogin::HeldUntilReady(std::function<void()> action)
{
    if (!waitingSecrets_ && !windowsPending_) return false;
    held_.push_back(std::move(action));
    return true;
}

void TFormLogin::RunHeld()
{
    if (waitingSecrets_ || windowsPending_) return;
    // The list is taken out before the loop, so nothing run from it can change the container being
    // walked; both flags are clear here, so no action is held again.
    for (const std::function<void()> &action : std::exchange(held_, {})) action();
}

void TFormLogin::ShowPasswordWait(bool waiting)
{
    waitingSecrets_ = waiting;
    const QString text = waiting ? L(QStringLiteral("Wczytywanie zapisanego hasła…"),
                                     QStringLiteral("Reading the saved password…"))
                                 : QString();
    // A placeholder shows only while its edit is empty, so a typed password hides the notice.
    for (QLineEdit *edit : EditUPassword) edit->setPlaceholderText(text);
}

void TFormLogin::FillFromSettings()
{
    ILoginHost &host = Host();
    // Kept so FollowInOtherWindows can later give the registration window the same settings this
    // window was filled from.
    stored_ = ReadLoginShownSettings(host.Store());
    const TLoginSettings &s = stored_;
    // Only the login window's slot is given; the registration window gets its share in
    // FollowInOtherWindows.
    ApplyLoginShownSettings(s, {nullptr, this, nullptr});
    // The password fields set here are replaced by FillPasswords once the credential store has
    // answered.
    FS1 = s.serverLogins[0], FSP1 = s.serverPasswords[0], FS2 = s.serverLogins[1], FSP2 = s.serverPasswords[1];
    FS3 = s.serverLogins[2], FSP3 = s.serverPasswords[2];
    FD1 = s.directAddresses[0], FDP1 = s.directPasswords[0], FD2 = s.directAddresses[1];
    FDP2 = s.directPasswords[1], FD3 = s.directAddresses[2], FDP3 = s.directPasswords[2];

    // FInitMode makes RadioModeSerwerChange ignore the toggle that setChecked fires, so loading
    // the stored mode writes nothing back to the store.
    FInitMode = true;
    (s.serverMode ? RadioModeSerwer : RadioModeDirect)->setChecked(true);
    FCurrentServerMode = s.serverMode;
    Visible_Connection_Mode();
    LoadModeDataToEdits(s.serverMode);
    FInitMode = false;
    // loading_ is cleared only once the edits hold their final texts, so the swap buttons and
    // accounts are computed once, from those texts.
    loading_ = false;
    UpdateSwapButtons();
    SyncAccounts();
    LogVersion->setText(host.StampVersion());
    // Laid out now, and as tall as its contents need in the mode shown: its first frame is final.
    SettleLayouts();
    // The width is kept; the height follows sizeHint, which depends on whether the mode shows the
    // port rows and the Register and wizard buttons.
    resize(width(), sizeHint().height());

    LoadLoginStyle(DefaultStylesFolder(), stylenam);
    // Returns at once while the other windows are pending or there is no main window;
    // SetWindowsPending(false) runs it again later.
    FollowInOtherWindows();
}

void TFormLogin::FillPasswords()
{
    // Both modes' password fields are overwritten; only the mode shown reaches the edits below.
    const TLoginPasswords stored = ReadLoginPasswords(Host().Store());
    FSP1 = stored.server[0], FSP2 = stored.server[1], FSP3 = stored.server[2];
    FDP1 = stored.direct[0], FDP2 = stored.direct[1], FDP3 = stored.direct[2];
    // One typed meanwhile is the user's and stays.
    const std::array<QString, 3> &shown = FCurrentServerMode ? stored.server : stored.direct;
    for (int i = 0; i < 3; ++i) {
        if (EditUPassword[i]->text().isEmpty()) EditUPassword[i]->setText(shown[i]);
    }
}

void TFormLogin::FollowInOtherWindows()
{
    ILoginHost &host = Host();
    // The stored settings reach the other windows once only they exist, here or from
    // SetWindowsPending.
    if (windowsPending_ || !host.MainWindow()) return;
    ApplyLoginShownSettings(stored_, {nullptr, nullptr, host.RegistrationWindow()});
    ApplyModeToMainWindow();
    // The main window's grid picture is chosen from the stored style name.
    if (auto *grid = FindControl<TFlowPicture>(host.MainWindow(), QStringLiteral("ImageGrid")))
        grid->SetImage(GridPicture(GridImageIndex(stylenam)));
    // Run again so the version reaches the main window now that it exists; the returned text is
    // not needed here.
    host.StampVersion();
}

// Follows the radio, not FCurrentServerMode. Direct mode shows the ports and the subnet label,
// labels the login edits "IP", hides Register and the wizard, and disables accounts 2 and 3.
void TFormLogin::Visible_Connection_Mode()
{
    const bool server = RadioModeSerwer->isChecked();
    Label8->setVisible(!server);
    for (int i = 0; i < 3; ++i) {
        LabelPort[i]->setVisible(!server);
        EditDirectPort[i]->setVisible(!server);
        LoginLabel[i]->setText(server ? QStringLiteral("Login") : QStringLiteral("IP"));
    }
    GroupBox4->setTitle(server ? QStringLiteral("Connection Type: Server mode")
                               : QStringLiteral("Connection Type: Direct LAN mode"));
    Button4->setVisible(server);
    Button5->setVisible(server);
    GroupBox[1]->setEnabled(server);
    GroupBox[2]->setEnabled(server);
    ApplyModeToMainWindow();
}

// Direct mode forces static IP on the main window and locks both radios. Server mode unlocks them
// but leaves whichever is checked. Any control not found is skipped.
void TFormLogin::ApplyModeToMainWindow()
{
    const bool server = RadioModeSerwer->isChecked();
    QWidget *f = Host().MainWindow();
    if (!f) return;
    auto *dynamicIp = FindControl<QAbstractButton>(f, QStringLiteral("RadioDynamicIP"));
    auto *staticIp = FindControl<QAbstractButton>(f, QStringLiteral("RadioStaticIP"));
    if (!server) {
        if (dynamicIp) dynamicIp->setChecked(false);
        if (staticIp) staticIp->setChecked(true);
    }
    if (dynamicIp) dynamicIp->setEnabled(server);
    if (staticIp) staticIp->setEnabled(server);
    for (const char *name : {"Button3", "Button5", "Button6"}) {
        if (QWidget *button = FindControl<QPushButton>(f, QLatin1String(name))) button->setVisible(server);
    }
}

// Even slots are logins and odd slots passwords; for i = 1 the edits get texts[2] and texts[3],
// that is FS2 and FSP2 in server mode.
void TFormLogin::LoadModeDataToEdits(bool serverMode)
{
    const std::array<QString, 6> texts = serverMode ? std::array<QString, 6>{FS1, FSP1, FS2, FSP2, FS3, FSP3}
                                                    : std::array<QString, 6>{FD1, FDP1, FD2, FDP2, FD3, FDP3};
    for (int i = 0; i < 3; ++i) {
        EditULogin[i]->setText(texts[2 * i]);
        EditUPassword[i]->setText(texts[2 * i + 1]);
    }
}

// Only logins are trimmed, so a password's spaces are kept.
void TFormLogin::ReadEdits(std::array<QString, 3> &logins, std::array<QString, 3> &passwords) const
{
    for (int i = 0; i < 3; ++i) {
        logins[i] = EditULogin[i]->text().trimmed();
        passwords[i] = EditUPassword[i]->text();
    }
}

std::array<QString, 3> TFormLogin::PortTexts() const
{
    return {EditDirectPort[0]->text().trimmed(), EditDirectPort[1]->text().trimmed(),
            EditDirectPort[2]->text().trimmed()};
}

// Called after the radio has already changed, so FCurrentServerMode still names the mode the edits
// show and the edits are saved into that mode's fields. After a swap the mode is unchanged and the
// edits simply reload what was just saved.
void TFormLogin::SaveCurrentModeAndLoadTargetData()
{
    TAccountTexts typed;
    ReadEdits(typed.logins, typed.passwords);
    const bool newMode = RadioModeSerwer->isChecked();
    QString *fields[6] = {&FS1, &FSP1, &FS2, &FSP2, &FS3, &FSP3};
    QString *direct[6] = {&FD1, &FDP1, &FD2, &FDP2, &FD3, &FDP3};
    // Points at the six fields of the mode being left.
    QString **target = FCurrentServerMode ? fields : direct;
    for (int i = 0; i < 3; ++i) {
        *target[2 * i] = typed.logins[i];
        *target[2 * i + 1] = typed.passwords[i];
    }
    const TAccountTexts server{{FS1, FS2, FS3}, {FSP1, FSP2, FSP3}};
    const TAccountTexts directTexts{{FD1, FD2, FD3}, {FDP1, FDP2, FDP3}};
    std::optional<std::array<QString, 3>> ports;
    // Port edits are visible only in direct mode, so ports are passed only when leaving direct
    // mode.
    if (!FCurrentServerMode) ports = PortTexts();
    WriteModeSwitch(Host().Store(), server, directTexts, ports, newMode);
    // Updated before the edits are reloaded, so the next save targets the mode now shown.
    FCurrentServerMode = newMode;
    Visible_Connection_Mode();
    LoadModeDataToEdits(newMode);
    SyncAccounts();
}

void TFormLogin::RadioModeSerwerChange()
{
    // Ignores the toggle fired while FillFromSettings puts the stored mode in place.
    if (FInitMode) return;
    // Both modes' passwords are saved with the switch: not before they are read.
    if (HeldUntilReady([this] { SaveCurrentModeAndLoadTargetData(); })) return;
    SaveCurrentModeAndLoadTargetData();
}

void TFormLogin::CheckBoxVantoreChange(int account)
{
    // Only accounts 2 and 3 have a box, so account is 2 or 3 and indexes 1 or 2.
    QCheckBox *check = account == 2 ? CheckBoxVantore2 : CheckBoxVantore3;
    EditULogin[account - 1]->setEnabled(check->isChecked());
    EditUPassword[account - 1]->setEnabled(check->isChecked());
    UpdateSwapButtons();
    SyncAccounts();
}

void TFormLogin::CredentialsChange()
{
    UpdateSwapButtons();
    SyncAccounts();
}

void TFormLogin::UpdateSwapButtons()
{
    // Skipped while the window is filling; FillFromSettings calls it once at the end.
    if (loading_) return;
    // Untrimmed texts, so a login of only spaces counts as filled.
    auto filled = [this](int i) { return !EditULogin[i]->text().isEmpty() && !EditUPassword[i]->text().isEmpty(); };
    // isEnabled is false while GroupBox[1] or GroupBox[2] is disabled, so no swap is possible in
    // direct mode.
    const bool on2 = CheckBoxVantore2->isEnabled() && CheckBoxVantore2->isChecked();
    const bool on3 = CheckBoxVantore3->isEnabled() && CheckBoxVantore3->isChecked();
    ButtonSwap12->setEnabled(on2 && filled(0) && filled(1));
    // Swapping 2 and 3 needs account 2 on as well as account 3.
    ButtonSwap23->setEnabled(on2 && on3 && filled(1) && filled(2));
}

void TFormLogin::SwapCredentialsClick(QPushButton *sender)
{
    if (HeldUntilReady([this, sender] { SwapCredentialsClick(sender); })) return;
    // A held click may run after the texts changed, so the enabled state is refreshed before it is
    // trusted.
    UpdateSwapButtons();
    if (sender != ButtonSwap12 && sender != ButtonSwap23) return;
    if (!sender->isEnabled()) return;
    // ButtonSwap12 exchanges edits 0 and 1, ButtonSwap23 edits 1 and 2.
    const int a = sender == ButtonSwap12 ? 0 : 1;
    const int b = a + 1;
    auto swapTexts = [](QLineEdit *x, QLineEdit *y) {
        const QString t = x->text();
        x->setText(y->text());
        y->setText(t);
    };
    swapTexts(EditULogin[a], EditULogin[b]);
    swapTexts(EditUPassword[a], EditUPassword[b]);
    if (!FCurrentServerMode) swapTexts(EditDirectPort[a], EditDirectPort[b]);
    // Saves the exchanged texts into the current mode's fields and the store; the mode itself does
    // not change.
    SaveCurrentModeAndLoadTargetData();
    UpdateSwapButtons();
}

void TFormLogin::Button3Click()
{
    // The button's own text holds the state: "Show" means the edits are masked now.
    const bool unmask = Button3->text() == QLatin1String("Show");
    Button3->setText(unmask ? QStringLiteral("Hide") : QStringLiteral("Show"));
    for (int i = 0; i < 3; ++i) {
        // Logins are masked along with passwords, as BuildControls sets both to password echo.
        EditULogin[i]->setEchoMode(unmask ? QLineEdit::Normal : QLineEdit::Password);
        EditUPassword[i]->setEchoMode(unmask ? QLineEdit::Normal : QLineEdit::Password);
    }
}

void TFormLogin::SyncAccounts()
{
    // Suppressed while FormShow fills the edits, so half-filled texts never reach TAccounts.
    if (loading_) return;
    TAccounts &accounts = TAccounts::Instance();
    accounts.SetMode(RadioModeSerwer->isChecked() ? TConnectionMode::Server : TConnectionMode::Direct);
    for (int i = 0; i < 3; ++i) {
        TAccount a;
        a.login = EditULogin[i]->text();
        a.password = EditUPassword[i]->text();
        // Ports are copied in both modes, even while their edits are hidden.
        a.port = PortFromText(EditDirectPort[i]->text());
        // Account 1 is always enabled; 2 and 3 follow their box's tick, whether or not the box is
        // enabled.
        a.enabled = i == 0 || (i == 1 ? CheckBoxVantore2 : CheckBoxVantore3)->isChecked();
        accounts.SetAccount(i + 1, a);
    }
}

void TFormLogin::ShowMessage(const QString &text)
{
    // The login window's every message is a refusal or a failure.
    Host().ShowMessageAsync(text, TMessageKind::Warning);
}

void TFormLogin::RestoreTitle()
{
    SetBilingualCaption(Label1, DefaultTitle());
}

// Each login path shown here ends here, whether the login succeeded, was refused or failed, so
// Button1 comes back and listeners hear LoginFinished.
void TFormLogin::EndLogin()
{
    Button1->setEnabled(true);
    loginRunning_ = false;
    emit LoginFinished();
}

void TFormLogin::PushSyncSetAccounts(const std::array<QString, 3> &, const std::array<QString, 3> &) {}

// Unticking a box fires toggled, which disables its edits and refreshes the accounts before the
// cards are set.
void TFormLogin::SettleSwitches(const std::array<QString, 3> &logins, const std::array<QString, 3> &passwords)
{
    if (logins[1].isEmpty() || passwords[1].isEmpty()) CheckBoxVantore2->setChecked(false);
    if (logins[2].isEmpty() || passwords[2].isEmpty()) CheckBoxVantore3->setChecked(false);
    EnableCard(2, CheckBoxVantore2->isChecked());
    EnableCard(3, CheckBoxVantore3->isChecked());
}

// A QPointer guards the callback, so it is dropped if the login window is destroyed before the
// main window is up.
void TFormLogin::ShowMainWindow(std::function<void()> shown)
{
    QPointer<TFormLogin> self(this);
    Host().ShowMainWindow([self, shown = std::move(shown)] {
        if (self) shown();
    });
}

void TFormLogin::Button1Click()
{
    // A click held while the window was loading runs the whole handler later, checks included.
    if (HeldUntilReady([this] { Button1Click(); })) return;
    // Disabled here, before anything else, so a quick second click cannot start a second login.
    if (loginRunning_) return;
    Button1->setEnabled(false);
    loginRunning_ = true;
    if (RadioModeSerwer->isChecked()) Login_ServerMode();
    else Login_DirectMode();
}

void TFormLogin::Login_ServerMode()
{
    TServerLoginInput in;
    ReadEdits(in.logins, in.passwords);
    // Settled first, so an account with an empty login or password is not sent for checking.
    SettleSwitches(in.logins, in.passwords);
    in.account2On = CheckBoxVantore2->isChecked();
    in.account3On = CheckBoxVantore3->isChecked();
    SetBilingualCaption(Label1, {QStringLiteral("Łączenie... Proszę czekać..."), QStringLiteral("Connecting... Please wait...")});

    // The last argument tells the check which mode it is: false here, true in direct mode.
    if (const std::optional<QString> refused = BrokenAccountText(in.logins, in.passwords, false)) {
        ShowMessage(*refused);
        RestoreTitle();
        EndLogin();
        return;
    }
    if (HasEqualLogins(in.logins)) {
        ShowMessage(L(QStringLiteral("Loginy nie mogą być takie same. Użyj różnych loginów."),
                      QStringLiteral("Logins cannot be the same. Please use different logins.")));
        RestoreTitle();
        EndLogin();
        return;
    }
    in.database = Host().DatabaseConfig();
    // A clock from SetClock wins; otherwise the system clock is used.
    Clock *clock = clock_ ? clock_ : &Clock::System();
    QPointer<TFormLogin> self(this);
    // The check blocks on a database worker; its result returns to the GUI thread through
    // PostToReceiver with the QPointer, and in is copied into both lambdas.
    RunOnDbWorker([self, in, clock](KeptConnection &connection) {
        const TServerLoginResult result = CheckServerLogin(in, connection, *clock);
        PostToReceiver(self, [in, result](TFormLogin *login) { login->FinishServerLogin(in, result); });
    });
    // The readers' and the other workers' connects overlap the check's: on a slow link the
    // login and the reads right after it then wait for one connect, not two in a row.
    Host().ConnectReaders(in.database, {true, in.account2On, in.account3On});
    OpenDbWorkers(in.database);
}

void TFormLogin::FinishServerLogin(const TServerLoginInput &in, const TServerLoginResult &result)
{
    using Outcome = TServerLoginResult::Outcome;
    // A timeout leaves its own text in the title rather than restoring it, and shows no message.
    if (result.outcome == Outcome::TimedOut) {
        SetBilingualCaption(Label1, {QStringLiteral("Przekroczono czas połączenia."), QStringLiteral("Connection timed out.")});
        EndLogin();
        return;
    }
    if (result.outcome == Outcome::ServerError) {
        ShowMessage(L(QStringLiteral("Błąd połączenia z serwerem. Sprawdź połączenie z internetem i spróbuj ponownie."),
                      QStringLiteral("Server connection error. Please check your internet connection and try again.")));
        RestoreTitle();
        EndLogin();
        return;
    }
    // Set before the refusal check, so what the server found is recorded even for a refused login;
    // Cancel in server mode clears it.
    TAccounts::Instance().SetAvailable(result.found);
    const QString refused = RefusedAccountsMessage(result, in);
    if (!refused.isEmpty()) {
        ShowMessage(refused);
        RestoreTitle();
        EndLogin();
        return;
    }
    ILoginHost &host = Host();
    host.SetControllerModel(result.model);
    // The saved logins are the trimmed ones from ReadEdits.
    FS1 = in.logins[0], FSP1 = in.passwords[0], FS2 = in.logins[1], FSP2 = in.passwords[1];
    FS3 = in.logins[2], FSP3 = in.passwords[2];
    // The port texts are stored with a server login too, though their edits are hidden in this
    // mode.
    WriteServerLogin(host.Store(), {in.logins, in.passwords}, in.account2On, in.account3On,
                     PortTexts());
    host.SetLoginOK(true);
    // Cleared after the store was written, so the stored texts keep them; each clear fires
    // textChanged and so updates the accounts.
    if (!in.account2On) {
        EditULogin[1]->clear();
        EditUPassword[1]->clear();
    }
    if (!in.account3On) {
        EditULogin[2]->clear();
        EditUPassword[2]->clear();
    }
    std::array<QString, 3> logins, passwords;
    // Read after the clearing, so accounts that are off hand on empty texts.
    ReadEdits(logins, passwords);
    PushSyncSetAccounts(logins, passwords);
    // Plain this is enough: ShowMainWindow only runs the callback while the window still exists.
    ShowMainWindow([this] {
        RestoreTitle();
        EndLogin();
    });
}

void TFormLogin::Login_DirectMode()
{
    std::array<QString, 3> logins, passwords;
    ReadEdits(logins, passwords);
    // Only account 1 is used for the connection; accounts 2 and 3 are saved but get no check.
    const QString address = logins[0];
    const std::array<QString, 3> ports = PortTexts();
    SettleSwitches(logins, passwords);
    const bool on2 = CheckBoxVantore2->isChecked();
    const bool on3 = CheckBoxVantore3->isChecked();
    SetBilingualCaption(Label1, {QStringLiteral("Łączenie lokalne... Proszę czekać..."),
                      QStringLiteral("Direct connection... Please wait...")});
    // Refused before the texts are stored: stored, a broken one would come back changed.
    if (const std::optional<QString> refused = BrokenAccountText(logins, passwords, true)) {
        ShowMessage(*refused);
        RestoreTitle();
        EndLogin();
        return;
    }
    // Stored before the target check, so an address or port refused below is still saved.
    FD1 = logins[0], FDP1 = passwords[0], FD2 = logins[1], FDP2 = passwords[1], FD3 = logins[2];
    FDP3 = passwords[2];
    WriteDirectLogin(Host().Store(), {logins, passwords}, on2, on3, ports);

    // Checks account 1's address together with account 1's port.
    if (const std::optional<QString> refused = CheckDirectTarget(address, ports[0])) {
        ShowMessage(*refused);
        RestoreTitle();
        EndLogin();
        return;
    }
    // The URL takes the address as typed; only the format check trims its parts.
    const QString typedAddress = address;
    const QString password = passwords[0];
    const QString port = ports[0];
    Clock *clock = clock_ ? clock_ : &Clock::System();
    QPointer<TFormLogin> self(this);
    // The ping blocks on a thread-pool thread; its outcome returns to the GUI thread through
    // PostToReceiver.
    QThreadPool::globalInstance()->start([self, typedAddress, port, password, clock] {
        const bool ok = PingDirectController(typedAddress, port, password, *clock);
        PostToReceiver(self, [ok](TFormLogin *login) {
            if (!ok) {
                login->ShowMessage(L(QStringLiteral("Nie można połączyć się z Vantorel ."),
                                     QStringLiteral("Cannot connect to Vantorel (4 attempts).")));
                login->RestoreTitle();
                login->EndLogin();
                return;
            }
            // A direct login leaves cards 2 and 3 off and SetLoginOK false even when the ping
            // succeeds.
            EnableCard(2, false);
            EnableCard(3, false);
            PushSyncSetAccounts({}, {});
            Host().SetLoginOK(false);
            login->ShowMainWindow([login] {
                login->RestoreTitle();
                login->EndLogin();
            });
        });
    });
}

// Opens the main window without logging in.
void TFormLogin::Button2Click()
{
    if (HeldUntilReady([this] { Button2Click(); })) return;
    PushSyncSetAccounts({}, {});
    Host().SetLoginOK(false);
    // A cancelled server login leaves no account available, whatever a refused attempt found.
    if (RadioModeSerwer->isChecked()) TAccounts::Instance().SetAvailable({false, false, false});
    ShowMainWindow([this] {
        // Runs once the main window is up: every card is off, and in direct mode the mode is
        // applied again to the now shown main window.
        for (int n = 1; n <= 3; ++n) EnableCard(n, false);
        if (RadioModeDirect->isChecked()) {
            Visible_Connection_Mode();
            // Only the address edits are cleared; the passwords stay, and each clear refreshes the
            // accounts.
            for (QLineEdit *edit : EditULogin) edit->clear();
        }
    });
}

void TFormLogin::Button4Click()
{
    if (HeldUntilReady([this] { Button4Click(); })) return;
    Host().ShowRegistration();
    // Hidden rather than closed, so closeEvent and WindowClosed are not triggered.
    hide();
}

// The wizard opens only in server mode and while no USB or access-point job of the main window
// runs.
void TFormLogin::Button5Click()
{
    if (HeldUntilReady([this] { Button5Click(); })) return;
    if (!RadioModeSerwer->isChecked()) {
        ShowMessage(L(QStringLiteral("Kreator rejestracji wymaga trybu serwerowego."),
                      QStringLiteral("The registration wizard requires server mode.")));
        return;
    }
    if (Host().DeviceJobRunning()) {
        ShowMessage(L(QStringLiteral("Poczekaj na zakonczenie biezacej operacji urzadzenia."),
                      QStringLiteral("Wait for the current device operation to finish.")));
        return;
    }
    Host().ShowWizard();
}

void TFormLogin::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // Unlike Host(), a missing host is tolerated here, and the close is then only not reported.
    if (ILoginHost *host = ILoginHost::Current()) host->WindowClosed(this);
}

}  // namespace vantorel
