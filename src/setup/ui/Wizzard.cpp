/*
 * Runs the step-by-step set-up window: it detects the device over USB or Wi-Fi, checks and
 * registers the device's account in the database, and sends the home network's credentials. The
 * step logic lives outside this window. NextMove, BackMove and MoveAfterDetection choose an action
 * from TWizardFlowState, Perform dispatches it, and WizardView decides which controls show and
 * what they say, which ShowStep applies. Each device or database action runs between
 * BeginDeviceOperation and EndDeviceOperation, which hold FBusy and the host's connecting flag.
 * Its job runs away from this thread, and the callback ends the operation, moves the step and
 * emits OperationFinished. FormShow and FormClose bracket a session that switches the host's port
 * timer and UID check off and then restores them.
 */
#include "setup/ui/Wizzard.h"

#include "common/Clock.h"
#include "common/LanguageTables.h"
#include "common/MainThread.h"
#include "common/SavesInFlight.h"
#include "monitoring/UsbLink.h"
#include "platform/DeviceThread.h"
#include "setup/MainWifiSetup.h"
#include "setup/RegistrationDatabase.h"
#include "setup/RegistrationRules.h"
#include "setup/SetupHost.h"
#include "setup/SetupTasks.h"
#include "setup/WizardDeviceClient.h"
#include "setup/WizardWifiConfig.h"
#include "widgets/WindowSetup.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QThreadPool>
#include <QVBoxLayout>

namespace vantorel {

namespace {

// Sets the Qt object name and hands back the same pointer, so a control can be created, named and
// stored in one expression.
template <typename T>
T *Named(T *control, const char *name)
{
    control->setObjectName(QLatin1String(name));
    return control;
}

// A detection job's result: the identity read, whether it passed IsValidDeviceIdentity and, over
// USB, the port used, so a failed read can give up that very port.
struct TIdentityRead {
    bool ok = false;
    TWizardIdentity identity;
    const ISerialPort *port = nullptr;
};

// Compared with the key event's native virtual key; releasing it acts as Back, just as Escape
// does.
constexpr int kHardwareBackKey = 137;

}  // namespace

TFormWizzard::TFormWizzard(QWidget *parent) : QWidget(parent)
{
    SetupWindow(this, QStringLiteral("FormWizzard"), QStringLiteral("Configuration Wizzard"));
    BuildControls();
}

void TFormWizzard::BuildControls()
{
    auto *layout = new QVBoxLayout(this);
    GroupBox1 = Named(new QGroupBox(QStringLiteral("Configuration Wizzard"), this), "GroupBox1");
    auto *top = new QVBoxLayout(GroupBox1);
    LabelWiz = NewLabel(QStringLiteral("LabelWiz"), QString(), GroupBox1);
    LabelWiz->setWordWrap(true);
    LabelWiz->setMinimumHeight(90);
    LabelWiz->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    top->addWidget(LabelWiz);
    ComboLang = Named(new QComboBox(GroupBox1), "ComboLang");
    // LangText treats index 0 as Polish and any other index as English.
    ComboLang->addItems({QStringLiteral("Polski"), QStringLiteral("Angielski")});
    top->addWidget(ComboLang);
    RadioWiz1 = Named(new QRadioButton(QStringLiteral("Mini USB"), GroupBox1), "RadioWiz1");
    RadioWiz2 = Named(new QRadioButton(QStringLiteral("Wi-Fi"), GroupBox1), "RadioWiz2");
    top->addWidget(RadioWiz1);
    top->addWidget(RadioWiz2);

    GroupBox2 = Named(new QGroupBox(GroupBox1), "GroupBox2");
    auto *fields = new QGridLayout(GroupBox2);
    // Row i of the grid holds Labels[i] and the i-th edit of this table, so the order here is the
    // order of the view's six labels.
    const std::array<std::pair<QLineEdit **, const char *>, 6> edits{{{&EditLogin, "EditLogin"},
                                                                      {&EditPassword, "EditPassword"},
                                                                      {&EditRepeatPassword, "EditRepeatPassword"},
                                                                      {&Editemail, "Editemail"},
                                                                      {&EditINV_model, "EditINV_model"},
                                                                      {&EditBMS_Model, "EditBMS_Model"}}};
    for (int i = 0; i < 6; ++i) {
        Labels[i] = NewLabel(QStringLiteral("Label%1").arg(i + 1), QString(), GroupBox2);
        *edits[i].first = Named(new QLineEdit(GroupBox2), edits[i].second);
        fields->addWidget(Labels[i], i, 0);
        fields->addWidget(*edits[i].first, i, 1);
    }
    // Only the repeat-password edit is fixed to password echo here; ShowStep sets it on
    // EditPassword for the two steps that show a password.
    EditRepeatPassword->setEchoMode(QLineEdit::Password);
    top->addWidget(GroupBox2);
    layout->addWidget(GroupBox1, 1);

    auto *buttons = new QHBoxLayout;
    Button1 = Named(new QPushButton(this), "Button1");
    Button2 = Named(new QPushButton(this), "Button2");
    buttons->addWidget(Button1);
    buttons->addStretch(1);
    buttons->addWidget(Button2);
    layout->addLayout(buttons);
    resize(360, 420);

    connect(Button1, &QPushButton::clicked, this, &TFormWizzard::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFormWizzard::Button2Click);
    // Ignored while a job runs, so the job's wait text stays in place.
    connect(ComboLang, &QComboBox::currentIndexChanged, this, [this] {
        if (!FBusy) ShowStep();
    });
    for (QRadioButton *radio : {RadioWiz1, RadioWiz2}) {
        connect(radio, &QRadioButton::toggled, this, [this] {
            // On the method step the view depends on whether a radio is checked, so each toggle
            // redraws the step.
            if (!FBusy && FStep == TWizardStep::wsMethod) ShowStep();
        });
    }
}

QString TFormWizzard::LangText(const TBiText &text) const
{
    return ComboLang->currentIndex() != 0 ? text.en : text.pl;
}

void TFormWizzard::ShowMessage(const TBiText &text, TMessageKind kind)
{
    OpenMessageBox(this, kind, windowTitle(), LangText(text));
}

void TFormWizzard::Say(const TBiText &text)
{
    LabelWiz->setText(LangText(text));
}

void TFormWizzard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, such as a restore after minimizing; only a
    // show requested by the program opens a session.
    if (!event->spontaneous()) FormShow();
}

void TFormWizzard::FormShow()
{
    // An open session is not reset, so a second show keeps the step and the entries.
    if (FSessionOpen) return;
    host_ = ISetupHost::Current();
    if (!host_) return;
    FSessionOpen = true;
    // The port timer and the UID check are remembered and switched off for the whole session;
    // FormClose puts the remembered values back.
    FPreviousTimer = host_->PortTimerActive();
    FPreviousUID = host_->Usb().sprawdzajUID();
    host_->SetPortTimerActive(false);
    host_->Usb().SetSprawdzajUID(false);
    host_->SetWizardOpen(true);

    FStep = TWizardStep::wsWelcome;
    FBusy = FRegistered = FWifiConfigured = false;
    FIdentity = {};
    // The stored home-network name and password prefill the Wi-Fi step.
    host_->MainWifiCredentials(FSSID, FWifiPassword);
    // The stored default is a placeholder, never a password.
    if (FWifiPassword == QLatin1String(kStoredPasswordPlaceholder)) FWifiPassword.clear();
    // Account entries start empty each session and reach the registration step's edits through
    // ShowStep.
    FLogin.clear(), FPassword.clear(), FRepeatPassword.clear(), FEmail.clear(), FInverter.clear(), FBMS.clear();
    const int language = LanguageState().Index();
    // Only the program's language index 1 selects English; every other value falls back to Polish.
    ComboLang->setCurrentIndex(language == 1 ? 1 : 0);
    ShowStep();
}

void TFormWizzard::closeEvent(QCloseEvent *event)
{
    // A close is ignored while a job runs, so the host's flags are not restored while a job still
    // holds them.
    if (FBusy) {
        event->ignore();
        return;
    }
    FormClose();
    QWidget::closeEvent(event);
}

void TFormWizzard::FormClose()
{
    // Runs once per session; a close with no open session or no host changes nothing.
    if (!FSessionOpen || !host_) return;
    FSessionOpen = false;
    host_->SetWizardOpen(false);
    host_->Usb().SetSprawdzajUID(FPreviousUID);
    host_->SetPortTimerActive(FPreviousTimer);
    // Passwords are wiped from both the members and the edits; the login and the other account
    // entries stay until the next FormShow clears them.
    FPassword.clear(), FRepeatPassword.clear(), FWifiPassword.clear();
    EditPassword->clear();
    EditRepeatPassword->clear();
}

void TFormWizzard::keyReleaseEvent(QKeyEvent *event)
{
    // The event is accepted even while busy, so it does not travel on to the parent, but Back runs
    // only when idle.
    if (event->key() == Qt::Key_Escape || event->nativeVirtualKey() == kHardwareBackKey) {
        event->accept();
        if (!FBusy) Button1Click();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

TWizardFlowState TFormWizzard::FlowState() const
{
    // The step logic sees only the step, the chosen method and the two outcomes so far.
    return {FStep, FUseUSB, FRegistered, FWifiConfigured};
}

void TFormWizzard::Button2Click()
{
    if (FBusy) return;
    // Left empty when neither radio is checked, so NextMove can tell "no choice" from a choice of
    // Wi-Fi.
    std::optional<bool> usb;
    if (RadioWiz1->isChecked()) usb = true;
    else if (RadioWiz2->isChecked()) usb = false;
    const TWizardMove move = NextMove(FlowState(), usb);
    // The method is committed only when a plain step change leaves the method step; on other steps
    // the radios are never read into FUseUSB.
    if (FStep == TWizardStep::wsMethod && move.action == TWizardAction::GoTo) FUseUSB = move.useUsb;
    Perform(move);
}

void TFormWizzard::Button1Click()
{
    if (FBusy) return;
    Perform(BackMove(FlowState()));
}

void TFormWizzard::Perform(const TWizardMove &move)
{
    switch (move.action) {
    case TWizardAction::Nothing: break;
    case TWizardAction::GoTo: GoToStep(move.step); break;
    case TWizardAction::DetectDevice: DetectDevice(); break;
    case TWizardAction::CheckRegistration: CheckRegistration(); break;
    case TWizardAction::RegisterDevice: RegisterDevice(); break;
    case TWizardAction::ConfigureWifi: ConfigureWifi(); break;
    case TWizardAction::Close: close(); break;
    }
}

// EditLogin and EditPassword serve both the account step (login, password) and the Wi-Fi step
// (network name, password), so the edits are read into the members of the step being left; other
// steps read nothing.
void TFormWizzard::CaptureInputs()
{
    if (FStep == TWizardStep::wsRegistration) {
        FLogin = EditLogin->text();
        FPassword = EditPassword->text();
        FRepeatPassword = EditRepeatPassword->text();
        FEmail = Editemail->text();
        FInverter = EditINV_model->text();
        FBMS = EditBMS_Model->text();
    } else if (FStep == TWizardStep::wsWifi) {
        FSSID = EditLogin->text();
        FWifiPassword = EditPassword->text();
    }
}

void TFormWizzard::GoToStep(TWizardStep step)
{
    // Must run before FStep changes, or the entries would be stored into the members of the new
    // step.
    CaptureInputs();
    FStep = step;
    ShowStep();
}

void TFormWizzard::ShowStep()
{
    // Nothing is redrawn while a job runs, which is why each callback calls EndDeviceOperation
    // before GoToStep.
    if (FBusy) return;
    const QString apPassword = TAppConfig::Current().device.accessPointPassword;
    // The fourth argument tells the view whether a method has been picked at all.
    const TWizardView v = WizardView(FStep, FUseUSB, RadioWiz1->isChecked() || RadioWiz2->isChecked(), FIdentity, apPassword);
    ComboLang->setVisible(v.comboLangVisible);
    RadioWiz1->setVisible(v.radiosVisible);
    RadioWiz2->setVisible(v.radiosVisible);
    GroupBox2->setVisible(v.groupVisible);
    // Labels 0 and 1 (login and password, or network name and password) follow the group; labels 2
    // to 5 follow the account fields.
    for (int i = 0; i < 6; ++i) Labels[i]->setVisible(i < 2 ? v.groupVisible : v.accountFieldsVisible);
    for (QLineEdit *edit : {EditRepeatPassword, Editemail, EditINV_model, EditBMS_Model})
        edit->setVisible(v.accountFieldsVisible);
    Button1->setText(LangText(v.back));
    Button1->setEnabled(v.backEnabled);
    Button2->setText(LangText(v.next));
    Button2->setEnabled(v.nextEnabled);
    GroupBox2->setTitle(LangText(v.group));
    for (int i = 0; i < 6; ++i) Labels[i]->setText(LangText(v.labels[i]));
    // The members are written back into the shared edits for the step shown, so moving between
    // steps shows what was entered earlier.
    if (FStep == TWizardStep::wsRegistration) {
        EditLogin->setText(FLogin);
        EditPassword->setText(FPassword);
        EditRepeatPassword->setText(FRepeatPassword);
        Editemail->setText(FEmail);
        EditINV_model->setText(FInverter);
        EditBMS_Model->setText(FBMS);
        EditPassword->setEchoMode(QLineEdit::Password);
    } else if (FStep == TWizardStep::wsWifi) {
        EditLogin->setText(FSSID);
        EditPassword->setText(FWifiPassword);
        EditPassword->setEchoMode(QLineEdit::Password);
    }
    // The step text is set last, so a caller that needs another text calls Say after GoToStep.
    LabelWiz->setText(LangText(v.text));
}

bool TFormWizzard::BeginDeviceOperation()
{
    if (!host_) return false;
    // A silent refusal declines without a message; every other kind of refusal shows its warning.
    const TOperationRefusal refusal = WizardOperationRefusal(FBusy, host_->ServerMode(), host_->BusyFlags());
    if (refusal != TOperationRefusal::None) {
        if (refusal != TOperationRefusal::Silent) ShowMessage(RefusalText(refusal), TMessageKind::Warning);
        return false;
    }
    FBusy = true;
    host_->SetConnectingInProgress(true);
    host_->SetPortTimerActive(false);
    host_->Usb().SetSprawdzajUID(false);
    // Every control, Back included, stays locked until EndDeviceOperation.
    for (QWidget *w : std::initializer_list<QWidget *>{Button1, Button2, GroupBox2, ComboLang, RadioWiz1, RadioWiz2})
        w->setEnabled(false);
    return true;
}

void TFormWizzard::EndDeviceOperation()
{
    // A second call, or one made with no operation running, does nothing.
    if (!FBusy) return;
    host_->SetConnectingInProgress(false);
    FBusy = false;
    // The port timer and UID check stay off after each job; only FormClose restores them.
    host_->SetPortTimerActive(false);
    host_->Usb().SetSprawdzajUID(false);
    // Back stays disabled on the done step; the next ShowStep sets it again from the view.
    Button1->setEnabled(FStep != TWizardStep::wsDone);
    for (QWidget *w : std::initializer_list<QWidget *>{Button2, GroupBox2, ComboLang, RadioWiz1, RadioWiz2})
        w->setEnabled(true);
}

void TFormWizzard::DetectDevice()
{
    if (!BeginDeviceOperation()) return;
    // A new detection forgets the previous device and its account and Wi-Fi outcomes.
    FIdentity = {};
    FRegistered = FWifiConfigured = false;
    Say({QStringLiteral("Wykrywanie Vantorel. Prosze czekac..."), QStringLiteral("Detecting Vantorel. Please wait...")});
    // Over USB without a link, the connect runs first and the read follows in its callback; the
    // QPointer covers a window destroyed in the meantime.
    if (FUseUSB && !host_->Usb().USB_Connected()) {
        QPointer<TFormWizzard> self(this);
        host_->Usb().Com_Connect(
            [self] {
                if (!self) return;
                // The timer is switched off again before the read, which keeps it off for the
                // session.
                self->host_->SetPortTimerActive(false);
                self->ReadIdentity();
            },
            true);
        return;
    }
    ReadIdentity();
}

void TFormWizzard::ReadIdentity()
{
    // Checked again after a connect attempt; still having no USB ends the operation with the cable
    // text.
    if (FUseUSB && !host_->Usb().USB_Connected()) {
        EndDeviceOperation();
        Say({QStringLiteral("Nie wykryto USB Vantorel. Sprawdz kabel i sprobuj ponownie."),
             QStringLiteral("Vantorel USB was not detected. Check the cable and try again.")});
        emit OperationFinished();
        return;
    }
    UsbLinkCore *core = &host_->Usb().Core();
    const bool usb = FUseUSB;
    const TDeviceConfig device = TAppConfig::Current().device;
    host_->Device().Submit<TIdentityRead>(
        [core, usb, device] {
            TIdentityRead read;
            try {
                if (usb) {
                    // Recorded before the read, so the callback still knows which port to give up
                    // if the read throws.
                    read.port = core->Port();
                    read.identity = ReadIdentityOverUsb(core->Port(), Clock::System());
                } else {
                    read.identity = ReadIdentityOverWifi(device.host, quint16(device.port), Clock::System());
                }
                // A read that returns values failing IsValidDeviceIdentity is treated like a
                // failed read.
                read.ok = IsValidDeviceIdentity(read.identity.EID, read.identity.Model);
            } catch (const std::exception &) {
                read.ok = false;
            }
            return read;
        },
        this, [this](TIdentityRead read) { DetectionDone(read.ok, read.identity, read.port); });
}

void TFormWizzard::DetectionDone(bool ok, const TWizardIdentity &identity, const ISerialPort *usedPort)
{
    // Ended before any step change, since ShowStep does nothing while FBusy is set.
    EndDeviceOperation();
    if (!ok) {
        // Over USB the port used for the failed read is given up; for Wi-Fi read.port stays null
        // and this is skipped.
        if (FUseUSB) host_->Usb().GiveUpPort(usedPort);
        Say({QStringLiteral("Nie odczytano poprawnego EID. Sprawdz polaczenie i kliknij Wykryj urzadzenie ponownie."),
             QStringLiteral("No valid EID received. Check the connection and click Detect device again.")});
        emit OperationFinished();
        return;
    }
    FIdentity = identity;
    host_->Usb().AdoptIdentity(identity);
    // The older-firmware notice is informational only; the flow goes on regardless.
    if (IsOlderFirmware(identity.Model, identity.Firmware))
        ShowMessage({QStringLiteral("Wykryto starsze firmware Vantorel. Zalecana jest aktualizacja urzadzenia."),
                     QStringLiteral("Older Vantorel firmware detected. Updating the device is recommended.")},
                    TMessageKind::Information);
    // A plain step change ends here with OperationFinished; any other move is performed at once,
    // and this function emits no OperationFinished for it.
    const TWizardMove next = MoveAfterDetection(FUseUSB);
    if (next.action == TWizardAction::GoTo) {
        GoToStep(next.step);
        emit OperationFinished();
    } else {
        Perform(next);
    }
}

void TFormWizzard::CheckRegistration()
{
    // Without a valid identity the flow goes back to the connect step and no job is started.
    if (!IsValidDeviceIdentity(FIdentity.EID, FIdentity.Model)) {
        GoToStep(TWizardStep::wsConnect);
        return;
    }
    if (!BeginDeviceOperation()) return;
    Say({QStringLiteral("Sprawdzanie konta. Wymagany dostep do internetu..."),
         QStringLiteral("Checking account. Internet access is required...")});
    const TDatabaseConfig config = host_->Database();
    const qint32 eid = FIdentity.EID;
    // An empty optional means no answer from the database; a false answer is a valid "not
    // registered".
    RunSetupTask<bool>(
        this, [config, eid] { return DeviceExists(config, eid); },
        [this](std::optional<bool> exists) {
            EndDeviceOperation();
            if (exists) {
                FRegistered = *exists;
                GoToStep(NextStepAfterAccountCheck(FUseUSB, FRegistered, FWifiConfigured));
            } else {
                GoToStep(TWizardStep::wsInternet);
                // Say follows GoToStep so the failure text replaces the internet step's default
                // text; the identity line is prefixed in both languages.
                const QString id = IdentityLine(FIdentity);
                Say({id + QStringLiteral("Nie sprawdzono konta. Polacz telefon/komputer z internetem i kliknij Sprawdz konto ponownie."),
                     id + QStringLiteral("Account check failed. Connect your phone/computer to the internet and click Check account again.")});
            }
            emit OperationFinished();
        });
}

void TFormWizzard::RegisterDevice()
{
    // The form is read first, so validation sees what is on screen.
    CaptureInputs();
    TBiText message;
    if (!ValidateRegistrationInput(FLogin, FPassword, FRepeatPassword, FEmail, FInverter, FBMS, message)) {
        ShowMessage(message, TMessageKind::Warning);
        return;
    }
    if (!IsValidDeviceIdentity(FIdentity.EID, FIdentity.Model)) {
        GoToStep(TWizardStep::wsConnect);
        return;
    }
    if (!BeginDeviceOperation()) return;
    // Email, inverter and BMS are trimmed; login and password are sent as typed.
    const TRegistrationInput input{FIdentity.EID, FIdentity.Model, FLogin, FPassword, FEmail.trimmed(),
                                   FInverter.trimmed(), FBMS.trimmed()};
    Say({QStringLiteral("Rejestracja konta. Prosze czekac..."), QStringLiteral("Registering account. Please wait...")});
    const TDatabaseConfig config = host_->Database();
    // The value of BeginSave() is held in the task's closure together with the inputs.
    RunSetupTask<TRegistrationResult>(
        this, [config, input, save = BeginSave()] { return RegisterAccount(config, input); },
        [this](std::optional<TRegistrationResult> result) {
            EndDeviceOperation();
            // With no result the step and the entries stay as they are, so a retry sends the same
            // data.
            if (!result) {
                Say({QStringLiteral("Nie potwierdzono rejestracji. Sprawdz internet i sprobuj ponownie. Jesli konto zostalo "
                                    "zapisane, przy ponowieniu przejdziemy dalej. Dane pozostaly w formularzu."),
                     QStringLiteral("Registration was not confirmed. Check internet access and try again. If the account "
                                    "was saved, retry will continue. Your entries have been kept.")});
            } else if (*result == rrCreated || *result == rrDeviceExists) {
                FRegistered = true;
                // GoToStep runs before the passwords are cleared, because its CaptureInputs reads
                // the edits back into FPassword and FRepeatPassword while the step is still
                // registration.
                GoToStep(StepAfterRegistration(FWifiConfigured));
                FPassword.clear(), FRepeatPassword.clear();
                EditRepeatPassword->clear();
                if (*result == rrDeviceExists)
                    ShowMessage({QStringLiteral("Urzadzenie ma juz konto. Uzyj dotychczasowych danych do logowania."),
                                 QStringLiteral("The device already has an account. Use its existing login details.")},
                                TMessageKind::Information);
            } else if (*result == rrLoginExists) {
                // A taken login, like the other failures below, leaves the step unchanged so that
                // another login can be entered.
                Say({QStringLiteral("Login jest zajety. Wybierz inny login."),
                     QStringLiteral("Login is already taken. Choose another login.")});
            } else if (*result == rrSentUnconfirmed) {
                Say(RegistrationSentUnconfirmedText());
            } else if (*result == rrBusy) {
                Say({QStringLiteral("Rejestracja jest chwilowo zajeta. Sprobuj ponownie."),
                     QStringLiteral("Registration is temporarily busy. Try again.")});
            } else {
                Say({QStringLiteral("Nie zapisano konta: baza nie potwierdza transakcji dla czterech tabel. Skontaktuj sie "
                                    "z administratorem."),
                     QStringLiteral("No account saved: the database does not confirm transactions for all four tables. "
                                    "Contact the administrator.")});
            }
            emit OperationFinished();
        });
}

void TFormWizzard::ConfigureWifi()
{
    // The Wi-Fi step's edits are read first, so validation and the job use what is on screen.
    CaptureInputs();
    TBiText message;
    if (!ValidateWifiCredentials(FSSID, FWifiPassword, message)) {
        ShowMessage(message, TMessageKind::Warning);
        return;
    }
    if (!IsValidDeviceIdentity(FIdentity.EID, FIdentity.Model)) {
        GoToStep(TWizardStep::wsConnect);
        return;
    }
    if (!BeginDeviceOperation()) return;
    Say({QStringLiteral("Wysylanie konfiguracji. Poczekaj na wynik..."),
         QStringLiteral("Sending settings. Please wait for the result...")});
    UsbLinkCore *core = &host_->Usb().Core();
    const bool usb = FUseUSB;
    // Credentials, EID and configuration are copied, so the job reads no members while it runs.
    const QString ssid = FSSID, password = FWifiPassword;
    const qint32 eid = FIdentity.EID;
    const TDeviceConfig device = TAppConfig::Current().device;
    host_->Device().Submit<bool>(
        [core, usb, ssid, password, eid, device] {
            try {
                if (usb) ConfigureWifiOverUsb(UsbCallsOn(core->Port(), Clock::System()), ssid, password, eid);
                else ConfigureWifiOverAccessPoint(AccessPointCalls(Clock::System()), ssid, password, eid, device.host,
                                                  quint16(device.port));
                return true;
            } catch (const std::exception &) {
                // Any std::exception counts as "not confirmed".
                return false;
            }
        },
        this, [this](bool ok) {
            EndDeviceOperation();
            if (ok) {
                FWifiConfigured = true;
                // The credentials are passed to the host only after a confirmed configuration.
                host_->SetMainWifiCredentials(FSSID, FWifiPassword, true);
                GoToStep(StepAfterWifiConfigured(FUseUSB, FRegistered));
            } else {
                // On failure the step is unchanged and the entries stay in the edits for a retry.
                Say({QStringLiteral("Nie potwierdzono konfiguracji. Sprawdz dane i polaczenie z tym samym Vantorel, potem "
                                    "sprobuj ponownie.\r\nCzesc ustawien mogla zostac zapisana. Brak potwierdzenia nie "
                                    "oznacza, ze nic sie nie zmienilo."),
                     QStringLiteral("Configuration was not confirmed. Check the credentials and connection to the same "
                                    "Vantorel, then retry.\r\nSome settings may have been saved. Missing confirmation does "
                                    "not mean nothing changed.")});
            }
            emit OperationFinished();
        });
}

}  // namespace vantorel
