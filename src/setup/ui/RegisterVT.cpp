/*
 * Collects account details for the connected Vantorel device and registers them in the server
 * database. The EID and model come from the USB link when the window is shown. Register stays
 * enabled only in server mode, with a valid identity and no registration running. A click
 * validates the fields, runs RegisterAccount on a setup task and maps each result to a bilingual
 * message; a created account clears the fields and returns to the login window. Showing sets
 * SetSprawdzajUID and the port timer from the server mode; hiding or cancelling turns
 * SetSprawdzajUID off.
 */
#include "setup/ui/RegisterVT.h"

#include "common/LanguageTables.h"
#include "common/SavesInFlight.h"
#include "monitoring/UsbLink.h"
#include "setup/RegistrationDatabase.h"
#include "setup/RegistrationRules.h"
#include "setup/SetupHost.h"
#include "setup/SetupTasks.h"
#include "widgets/Language.h"
#include "widgets/Styles.h"
#include "widgets/WindowSetup.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace vantorel {

TFormRegistering::TFormRegistering(QWidget *parent) : QWidget(parent)
{
    SetupWindow(this, QStringLiteral("FormRegistering"), QStringLiteral("Registering..."));
    BuildControls();
}

void TFormRegistering::BuildControls()
{
    auto *layout = new QVBoxLayout(this);
    // Labels indexes 0 to 5 caption the six fields, 6 is the title and 7 to 9 are notes; their
    // object names run from Label1 to Label10, one above the index.
    Labels[6] = NewLabel(QStringLiteral("Label7"), QString(), this);
    SetBilingualCaption(Labels[6], {QStringLiteral("Utwórz konto Vantorel"), QStringLiteral("Create your Vantorel account")});
    layout->addWidget(Labels[6]);
    LabelEID = NewLabel(QStringLiteral("LabelEID"), QStringLiteral("EID: "), this);
    QFont big = LabelEID->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    LabelEID->setFont(big);
    layout->addWidget(LabelEID);

    GroupBox1 = new QGroupBox(QStringLiteral("Registration"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto *grid = new QGridLayout(GroupBox1);
    // The rows are in grid order, so i gives both the grid row and the index into Labels.
    const std::array<std::tuple<QLineEdit **, const char *, const char *>, 6> rows{{
        {&EditLogin, "EditLogin", "Username"},
        {&EditPassword, "EditPassword", "Password"},
        {&EditRepeatPassword, "EditRepeatPassword", "Repeat Password"},
        {&Editemail, "Editemail", "Email"},
        {&EditINV_model, "EditINV_model", "Inverter Model"},
        {&EditBMS_Model, "EditBMS_Model", "BMS Model"},
    }};
    for (int i = 0; i < 6; ++i) {
        const auto &[edit, name, caption] = rows[i];
        Labels[i] = NewLabel(QStringLiteral("Label%1").arg(i + 1), QLatin1String(caption), GroupBox1);
        *edit = new QLineEdit(GroupBox1);
        (*edit)->setObjectName(QLatin1String(name));
        grid->addWidget(Labels[i], i, 0);
        grid->addWidget(*edit, i, 1);
    }
    EditPassword->setEchoMode(QLineEdit::Password);
    EditRepeatPassword->setEchoMode(QLineEdit::Password);
    layout->addWidget(GroupBox1);

    ProgressRegistering = new QProgressBar(this);
    ProgressRegistering->setObjectName(QStringLiteral("ProgressRegistering"));
    ProgressRegistering->setRange(0, 0);  // busy, no steps
    ProgressRegistering->hide();
    layout->addWidget(ProgressRegistering);

    auto *buttons = new QHBoxLayout;
    ButtonRegister = new QPushButton(QStringLiteral("Register"), this);
    ButtonRegister->setObjectName(QStringLiteral("ButtonRegister"));
    // Stays disabled until SetDeviceIdentity finds that CanRegister allows it.
    ButtonRegister->setEnabled(false);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    buttons->addWidget(ButtonRegister);
    buttons->addWidget(Button2);
    layout->addLayout(buttons);

    // These three labels hold the long notes that FormShow sets, so they wrap.
    for (int i = 7; i <= 9; ++i) {
        Labels[i] = NewLabel(QStringLiteral("Label%1").arg(i + 1), QString(), this);
        Labels[i]->setWordWrap(true);
        layout->addWidget(Labels[i]);
    }
    layout->addStretch(1);
    resize(370, 560);

    connect(ButtonRegister, &QPushButton::clicked, this, &TFormRegistering::ButtonRegisterClick);
    connect(Button2, &QPushButton::clicked, this, &TFormRegistering::Button2Click);
}

ISetupHost *TFormRegistering::Host() const
{
    // The host is looked up on every call, so each caller checks it for null.
    return ISetupHost::Current();
}

void TFormRegistering::ShowLangMessage(const QString &pl, const QString &en, TMessageKind kind)
{
    OpenMessageBox(this, kind, windowTitle(), L(pl, en));
}

bool TFormRegistering::CanRegister() const
{
    const ISetupHost *host = Host();
    // Every condition must hold; a registration in flight blocks a second one even with a valid
    // EID.
    return !FRegistering && host && host->ServerMode() && IsValidDeviceIdentity(FDeviceEID, FDeviceModel);
}

void TFormRegistering::SetDeviceIdentity(qint32 eid, qint32 model)
{
    FDeviceEID = eid;
    FDeviceModel = model;
    // An invalid pair shows "EID: ---", and CanRegister then keeps Register disabled.
    LabelEID->setText(IsValidDeviceIdentity(eid, model) ? QStringLiteral("EID: %1").arg(eid) : QStringLiteral("EID: ---"));
    ButtonRegister->setEnabled(CanRegister());
}

void TFormRegistering::ButtonRegisterClick()
{
    if (FRegistering) return;
    ISetupHost *host = Host();
    // Server mode is checked on its own first so that its message is shown; CanRegister would also
    // fail without it but would give the connection message.
    if (!host || !host->ServerMode()) {
        ShowLangMessage(QStringLiteral("Rejestracja jest dostepna tylko w trybie serwerowym."),
                        QStringLiteral("Registration is available only in server mode."), TMessageKind::Warning);
        return;
    }
    if (!CanRegister()) {
        ShowLangMessage(QStringLiteral("Najpierw polacz Vantorel przez USB lub Wi-Fi i poczekaj na poprawny EID."),
                        QStringLiteral("Connect Vantorel via USB or Wi-Fi and wait for a valid EID first."),
                        TMessageKind::Warning);
        return;
    }
    // The login and password are taken as typed, while the email and model fields are trimmed. The
    // repeated password goes to validation only and is not part of the input sent.
    const TRegistrationInput input{FDeviceEID,          FDeviceModel,
                                   EditLogin->text(),   EditPassword->text(),
                                   Editemail->text().trimmed(), EditINV_model->text().trimmed(),
                                   EditBMS_Model->text().trimmed()};
    TBiText message;
    if (!ValidateRegistrationInput(input.login, input.password, EditRepeatPassword->text(), input.email,
                                   input.inverterModel, input.bmsModel, message)) {
        ShowLangMessage(message.pl, message.en, TMessageKind::Warning);
        return;
    }
    FRegistering = true;
    ButtonRegister->setEnabled(false);
    ProgressRegistering->show();
    const TDatabaseConfig config = host->Database();
    // The config and input are copied into the task, and the BeginSave() result is captured with
    // them, so it lives as long as the task's callable.
    RunSetupTask<TRegistrationResult>(
        this, [config, input, save = BeginSave()] { return RegisterAccount(config, input); },
        [self = this](std::optional<TRegistrationResult> result) {
            self->FRegistering = false;
            self->ProgressRegistering->hide();
            // An empty result means no outcome reached the form, so it is reported as unconfirmed,
            // with the advice to try logging in.
            if (!result) {
                self->ShowLangMessage(QStringLiteral("Nie potwierdzono rejestracji. Sprawdz polaczenie i sprobuj ponownie. "
                                                     "Jesli konto jest juz zajete, sprobuj sie zalogowac."),
                                      QStringLiteral("Registration was not confirmed. Check your connection and try again. "
                                                     "If the account already exists, try logging in."),
                                      TMessageKind::Warning);
            } else {
                switch (*result) {
                // Only a created account clears the fields, opens the login window and hides this
                // one; other results keep the entries for a retry.
                case rrCreated:
                    for (QLineEdit *e : {self->EditLogin, self->EditPassword, self->EditRepeatPassword, self->Editemail,
                                         self->EditINV_model, self->EditBMS_Model})
                        e->clear();
                    self->ShowLangMessage(
                        QStringLiteral("Konto zostalo utworzone. Zaloguj sie danymi z rejestracji."),
                        QStringLiteral("Account successfully created. Please log in using your registration details."),
                        TMessageKind::Information);
                    if (ISetupHost *h = self->Host()) h->ShowLoginWindow();
                    self->hide();
                    break;
                case rrLoginExists:
                    self->ShowLangMessage(QStringLiteral("Ten login jest juz zajety. Wybierz inny login."),
                                          QStringLiteral("This login is already taken. Choose another login."),
                                          TMessageKind::Warning);
                    break;
                case rrDeviceExists:
                    self->ShowLangMessage(QStringLiteral("To urzadzenie EID jest juz zarejestrowane. Zaloguj sie."),
                                          QStringLiteral("This device EID is already registered. Please log in."),
                                          TMessageKind::Warning);
                    break;
                case rrBusy:
                    self->ShowLangMessage(QStringLiteral("Rejestracja jest chwilowo zajeta. Sprobuj ponownie."),
                                          QStringLiteral("Registration is temporarily busy. Please try again."),
                                          TMessageKind::Warning);
                    break;
                case rrSentUnconfirmed: {
                    const TBiText unconfirmed = RegistrationSentUnconfirmedText();
                    self->ShowLangMessage(unconfirmed.pl, unconfirmed.en, TMessageKind::Warning);
                    break;
                }
                case rrNonTransactionalTables:
                    self->ShowLangMessage(
                        QStringLiteral("Baza nie potwierdza obslugi transakcji dla czterech tabel rejestracji. Nie "
                                       "zapisano konta. Skontaktuj sie z administratorem."),
                        QStringLiteral("The database does not confirm transaction support for all four registration "
                                       "tables. No account was saved. Contact the administrator."),
                        TMessageKind::Warning);
                    break;
                }
            }
            // Register's state is recomputed from the current host and identity instead of being
            // re-enabled, and RegistrationFinished fires for every outcome.
            self->ButtonRegister->setEnabled(self->CanRegister());
            emit self->RegistrationFinished();
        });
}

void TFormRegistering::Button2Click()
{
    // Cancel returns to the login window and turns SetSprawdzajUID off before hiding.
    if (ISetupHost *host = Host()) {
        host->ShowLoginWindow();
        host->Usb().SetSprawdzajUID(false);
    }
    hide();
}

void TFormRegistering::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only shows the program triggers reset the form; the window system restoring it leaves the
    // entries and identity alone.
    if (!event->spontaneous()) FormShow();
}

void TFormRegistering::FormShow()
{
    ISetupHost *host = Host();
    if (!host) return;
    const bool server = host->ServerMode();
    // The identity is cleared on each show and set again only in server mode when USB is
    // connected.
    ClearDeviceIdentity();
    ApplyWindowLanguage(this);
    // The texts keep both languages, so a language change while the window is open reaches them.
    if (!server) {
        // Direct mode blanks the two numbered notes and shows only the notice in Labels[7].
        SetPlainCaption(Labels[8], QString());
        SetPlainCaption(Labels[9], QString());
        SetBilingualCaption(Labels[7], {QStringLiteral("Tryb Direct nie wymaga rejestracji konta. Wroc do okna logowania."),
                                        QStringLiteral("Direct mode does not require account registration. Return to the login window.")});
    } else {
        // Server mode restores the English captions of the username and email rows and shows the
        // two model rows.
        Labels[0]->setText(QStringLiteral("Username"));
        Labels[3]->setText(QStringLiteral("Email"));
        for (QWidget *w : std::initializer_list<QWidget *>{Labels[4], Labels[5], EditINV_model, EditBMS_Model}) w->show();
        if (host->Usb().USB_Connected()) SetDeviceIdentity(host->Usb().EID(), host->Usb().VTR_Mod());
        SetBilingualCaption(Labels[7],
                            {QStringLiteral("Aby utworzyc konto, urzadzenie Vantorel musi byc podlaczone do portu USB lub do "
                                            "sieci Wi-Fi Vantorel Config. Jesli nie widzisz numeru EID, oznacza to, ze "
                                            "Vantorel nie jest rozpoznany przez USB i nie jest polaczony z siecia Vantorel "
                                            "Config."),
                             QStringLiteral("To create an account, the Vantorel device must be connected to the USB port or to "
                                            "the Vantorel Config Wi-Fi network. If you do not see the EID number, it means "
                                            "that Vantorel is not recognized via USB and is not connected to the Vantorel "
                                            "Config network.")});
        SetBilingualCaption(Labels[8],
                            {QStringLiteral("2. Utracone haslo mozna zresetowac, piszac do pomocy technicznej Vantorel z "
                                            "adresu e-mail podanego przy rejestracji i podajac EID; wszystkie dane "
                                            "zostana utracone."),
                             QStringLiteral("2. A lost password can be reset by writing to Vantorel support from the "
                                            "e-mail address used for registration and giving the EID; all data will "
                                            "be lost.")});
        SetBilingualCaption(Labels[9],
                            {QStringLiteral("3. Numer EID to identyfikator Twojego urzadzenia Vantorel. Po zarejestrowaniu "
                                            "urzadzenie zostanie cyfrowo przypisane do uzytkownika. Rejestrujac "
                                            "urzadzenie, uzytkownik zgadza sie na utrate mozliwosci jego zwrotu."),
                             QStringLiteral("3. The EID number identifies your Vantorel device. After registration, the "
                                            "device will be digitally assigned to the user. By registering the device, "
                                            "the user agrees to waive the possibility of returning it.")});
    }
    LoadLoginStyle(DefaultStylesFolder(), host->StyleName());
    // The EID retry is reset, and SetSprawdzajUID and the port timer follow the mode: both on in
    // server mode, both off in direct mode.
    host->Usb().ResetEIDRetry();
    host->Usb().SetSprawdzajUID(server);
    host->SetPortTimerActive(server);
}

void TFormRegistering::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A hide the program triggers turns SetSprawdzajUID off, as Button2Click does.
    if (ISetupHost *host = Host(); host && !event->spontaneous()) host->Usb().SetSprawdzajUID(false);
}

void TFormRegistering::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // The login window is hidden behind this one; closing it ends the program while it is the main form.
    if (ISetupHost *host = Host()) host->CloseLoginWindow();
}

}  // namespace vantorel
