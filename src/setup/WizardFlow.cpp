/*
 * Expresses the set-up wizard's flow as stateless functions of the values the window passes in.
 * NextMove and BackMove turn a button press on a step into a move, which is either a GoTo with a
 * target step or an action such as detection or registration. MoveAfterDetection,
 * StepAfterRegistration and StepAfterWifiConfigured choose where an operation's good outcome
 * leads. WizardOperationRefusal gates starting an operation, and RefusalText gives its message.
 * WizardView builds each step's visibility flags and bilingual texts, which are joined with CR LF
 * and prefixed with the identity line from the registration step on.
 */
#include "setup/WizardFlow.h"

namespace vantorel {

namespace {

using S = TWizardStep;

TWizardMove GoTo(TWizardStep step) { return {TWizardAction::GoTo, step}; }
// Non-GoTo moves leave step at wsWelcome; per TWizardMove, step is where GoTo leads.
TWizardMove Do(TWizardAction action) { return {action, S::wsWelcome}; }

const QString kCrLf = QStringLiteral("\r\n");

// Joins lines with CR LF between them but not before the first, so {"a", "b"} gives "a\r\nb".
TBiText Lines(std::initializer_list<const char *> pl, std::initializer_list<const char *> en)
{
    TBiText t;
    // An empty first line leaves the text empty, so the line after it gets no separator.
    for (const char *line : pl) t.pl += (t.pl.isEmpty() ? QString() : kCrLf) + QString::fromUtf8(line);
    for (const char *line : en) t.en += (t.en.isEmpty() ? QString() : kCrLf) + QString::fromUtf8(line);
    return t;
}

// The identity line ends with CR LF, so the step text starts on the next line.
TBiText Prefixed(const QString &prefix, const TBiText &text) { return {prefix + text.pl, prefix + text.en}; }

}  // namespace

TWizardMove NextMove(const TWizardFlowState &state, std::optional<bool> usbChosen)
{
    switch (state.step) {
    case S::wsWelcome: return GoTo(S::wsMethod);
    case S::wsMethod:
        // With no method chosen, Next yields the default Nothing move and the wizard stays on the
        // method step.
        if (!usbChosen) return {};
        // The choice travels in useUsb so the window can record it together with the move.
        return {TWizardAction::GoTo, S::wsConnect, *usbChosen};
    // From the connect step onward, Next starts an operation instead of moving, and the
    // operation's outcome picks the next step.
    case S::wsConnect: return Do(TWizardAction::DetectDevice);
    case S::wsRegistration: return Do(TWizardAction::RegisterDevice);
    case S::wsWifi: return Do(TWizardAction::ConfigureWifi);
    case S::wsInternet: return Do(TWizardAction::CheckRegistration);
    case S::wsDone: return Do(TWizardAction::Close);
    }
    // A step value outside the enum gets the Nothing move.
    return {};
}

TWizardMove BackMove(const TWizardFlowState &state)
{
    switch (state.step) {
    case S::wsWelcome:
    // Back on the first and last steps closes the wizard.
    case S::wsDone: return Do(TWizardAction::Close);
    case S::wsMethod: return GoTo(S::wsWelcome);
    case S::wsConnect: return GoTo(S::wsMethod);
    // Over USB, registration follows detection directly. Over the access point it is reached from
    // the internet step, so Back returns there.
    case S::wsRegistration: return GoTo(state.useUsb ? S::wsConnect : S::wsInternet);
    case S::wsWifi: return GoTo(S::wsConnect);
    // The internet step is reached after the Wi-Fi step, so Back returns there once Wi-Fi is
    // configured, and otherwise to the connect step.
    case S::wsInternet: return GoTo(state.wifiConfigured ? S::wsWifi : S::wsConnect);
    }
    return {};
}

TWizardMove MoveAfterDetection(bool useUsb)
{
    // Over USB the account is checked right after detection. Over the access point the Wi-Fi step
    // comes first.
    return useUsb ? Do(TWizardAction::CheckRegistration) : GoTo(S::wsWifi);
}

// If Wi-Fi is already configured after registration, the wizard is finished; otherwise Wi-Fi comes
// next.
TWizardStep StepAfterRegistration(bool wifiConfigured) { return wifiConfigured ? S::wsDone : S::wsWifi; }

TWizardStep StepAfterWifiConfigured(bool useUsb, bool registered)
{
    // Only a USB set-up with the account already registered finishes here. Every access-point
    // set-up, and a USB one still unregistered, goes to the internet step, where Next checks
    // registration.
    return useUsb && registered ? S::wsDone : S::wsInternet;
}

bool IsOlderFirmware(qint32 model, qint32 firmware)
{
    // For example, model 5 with firmware 32 counts as older, and with 33 it does not. Models other
    // than 4 to 7 never count as older.
    switch (model) {
    case 4: return firmware < 82;
    case 5: return firmware < 33;
    case 6:
    case 7: return firmware < 27;
    default: return false;
    }
}

QString IdentityLine(const TWizardIdentity &identity)
{
    // For example, EID 123, model 5 and firmware 40 give "EID: 123 / Vantorel 5.40\r\n".
    return QStringLiteral("EID: %1 / Vantorel %2.%3\r\n").arg(identity.EID).arg(identity.Model).arg(identity.Firmware);
}

TOperationRefusal WizardOperationRefusal(bool wizardBusy, bool serverMode, const TDeviceBusyFlags &flags)
{
    // A running wizard operation is tested first and refused without a message, so a second press
    // during one shows nothing.
    if (wizardBusy) return TOperationRefusal::Silent;
    if (!serverMode) return TOperationRefusal::NeedsServerMode;
    // Any one of the four main-window flags is enough to refuse.
    if (flags.Any()) return TOperationRefusal::OtherOperation;
    return TOperationRefusal::None;
}

TBiText RefusalText(TOperationRefusal refusal)
{
    switch (refusal) {
    case TOperationRefusal::NeedsServerMode:
        return {QStringLiteral("Kreator rejestracji wymaga trybu serwerowego."),
                QStringLiteral("The registration wizard requires server mode.")};
    case TOperationRefusal::OtherOperation:
        return {QStringLiteral("Trwa inna operacja urzadzenia. Poczekaj na jej zakonczenie."),
                QStringLiteral("Another device operation is running. Wait until it finishes.")};
    case TOperationRefusal::None:
    case TOperationRefusal::Silent: break;
    }
    // Silent and None both give empty text, so there is nothing to show.
    return {};
}

TWizardView WizardView(TWizardStep step, bool useUsb, bool methodChosen, const TWizardIdentity &identity,
                       const QString &apPassword)
{
    TWizardView v;
    v.comboLangVisible = step == S::wsWelcome;
    v.radiosVisible = step == S::wsMethod;
    // The group and the first two labels show on both the registration and Wi-Fi steps, while the
    // other four fields show only for registration.
    v.groupVisible = step == S::wsRegistration || step == S::wsWifi;
    v.accountFieldsVisible = step == S::wsRegistration;
    // Back is disabled only on the final step, although BackMove there would close the wizard.
    v.backEnabled = step != S::wsDone;
    // These defaults apply to every step unless its case below overrides them.
    v.back = {QStringLiteral("<<< Wstecz"), QStringLiteral("<<< Back")};
    v.next = {QStringLiteral("Dalej >>>"), QStringLiteral("Next >>>")};
    const QString id = IdentityLine(identity);
    switch (step) {
    case S::wsWelcome:
        v.back = {QStringLiteral("Anuluj"), QStringLiteral("Cancel")};
        v.text = Lines({"Kreator konfiguracji i rejestracji Vantorel.",
                        "Wybierz jezyk i kliknij Dalej. Przygotuj nazwe i haslo swojej sieci Wi-Fi."},
                       {"Vantorel setup and registration wizard.",
                        "Choose your language and click Next. Have your Wi-Fi network name and password ready."});
        break;
    case S::wsMethod:
        // Next stays disabled until a method is picked, matching NextMove's Nothing for no choice.
        v.nextEnabled = methodChosen;
        v.text = Lines({"Wybierz sposob polaczenia z Vantorel: USB lub siec Vantorel_Config.",
                        "Na telefonie uzyj Wi-Fi. Kreator ustawia automatyczny adres IP (DHCP)."},
                       {"Choose how to connect to Vantorel: USB or Vantorel_Config Wi-Fi.",
                        "Use Wi-Fi on a phone. The wizard uses automatic IP addressing (DHCP)."});
        break;
    case S::wsConnect:
        v.next = {QStringLiteral("Wykryj urzadzenie"), QStringLiteral("Detect device")};
        if (useUsb) {
            v.text = Lines({"Podlacz Vantorel przewodem mini USB do komputera i kliknij Wykryj urzadzenie.",
                            "Kreator sprawdzi EID oraz status konta. Komputer potrzebuje dostepu do internetu."},
                           {"Connect Vantorel to your computer with a mini USB cable and click Detect device.",
                            "The wizard will check the EID and account status. The computer needs internet access."});
        } else {
            v.text = Lines({"Wlacz Vantorel z przytrzymanym przyciskiem Config_Mode.",
                            "W ustawieniach telefonu/komputera polacz sie z Vantorel_Config, haslo: %1.",
                            "Wroc tutaj i kliknij Wykryj urzadzenie. Zezwol aplikacji na dostep do sieci lokalnej."},
                           {"Power on Vantorel while holding Config_Mode.",
                            "In phone/computer settings connect to Vantorel_Config, password: %1.",
                            "Return here and click Detect device. Allow local network access for this app."});
            // The access point's password is put into %1 after the lines are joined, in both
            // languages.
            v.text = {v.text.pl.arg(apPassword), v.text.en.arg(apPassword)};
        }
        break;
    case S::wsRegistration:
        v.group = {QStringLiteral("Rejestracja konta"), QStringLiteral("Account registration")};
        // Registration is the only step that sets all six labels.
        v.labels = {TBiText{QStringLiteral("Login"), QStringLiteral("Username")},
                    TBiText{QStringLiteral("Haslo"), QStringLiteral("Password")},
                    TBiText{QStringLiteral("Powtorz haslo"), QStringLiteral("Repeat password")},
                    TBiText::Same(QStringLiteral("E-mail")),
                    TBiText{QStringLiteral("Model falownika"), QStringLiteral("Inverter model")},
                    TBiText{QStringLiteral("Model BMS"), QStringLiteral("BMS model")}};
        v.next = {QStringLiteral("Rejestruj"), QStringLiteral("Register")};
        v.text = Prefixed(id, Lines({"Urzadzenie wymaga rejestracji. Wypelnij dane konta.",
                                     "Login i haslo: 8-20 znakow, bez polskich liter i spacji. Wielkosc liter w loginie ma znaczenie.",
                                     "E-mail: 6-20 znakow. Modele: 1-30 znakow."},
                                    {"This device needs registration. Enter your account details.",
                                     "Login/password: 8-20 characters, no Polish letters or whitespace. Login is case-sensitive.",
                                     "Email: 6-20 characters. Models: 1-30 characters."}));
        break;
    case S::wsWifi:
        v.group = {QStringLiteral("Konfiguracja Wi-Fi"), QStringLiteral("Wi-Fi configuration")};
        // Only the first two labels are set here, and the other four stay empty because
        // accountFieldsVisible is false on this step.
        v.labels[0] = TBiText::Same(QStringLiteral("SSID"));
        v.labels[1] = {QStringLiteral("Haslo Wi-Fi"), QStringLiteral("Wi-Fi password")};
        v.next = {QStringLiteral("Wyslij konfiguracje"), QStringLiteral("Send settings")};
        // The limits stated here are the same 1-29 and 8-29 byte rules that WifiCredentialRefusal
        // enforces.
        v.text = Prefixed(id, Lines({"Podaj nazwe i haslo domowej sieci Wi-Fi. Uzyjemy DHCP.",
                                     "Nazwa: 1-29 bajtow UTF-8. Haslo: 8-29 bajtow lub puste dla sieci otwartej. Dane nie beda obcinane.",
                                     "Podczas wysylania pozostan polaczony z Vantorel. Poczekaj na wynik przed zamknieciem kreatora."},
                                    {"Enter your home Wi-Fi network name and password. DHCP will be used.",
                                     "Name: 1-29 UTF-8 bytes. Password: 8-29 bytes, or empty for an open network. Nothing is truncated.",
                                     "Stay connected to Vantorel while sending. Wait for the result before closing the wizard."}));
        break;
    case S::wsInternet:
        // On this step Next is the account check that NextMove starts with CheckRegistration.
        v.next = {QStringLiteral("Sprawdz konto"), QStringLiteral("Check account")};
        v.text = Prefixed(id, Lines({"Konfiguracja zostala potwierdzona przez urzadzenie.",
                                     "Przelacz telefon/komputer na siec z internetem, a nastepnie kliknij Sprawdz konto.",
                                     "EID zostal zapamietany. Nie trzeba ponownie laczyc sie z Vantorel_Config."},
                                    {"The device acknowledged the configuration.",
                                     "Switch your phone/computer to a network with internet access, then click Check account.",
                                     "The EID is retained. Reconnecting to Vantorel_Config is not required."}));
        break;
    case S::wsDone:
        v.next = {QStringLiteral("Zakoncz"), QStringLiteral("Finish")};
        v.text = Prefixed(id, Lines({"Konto jest zarejestrowane, a urzadzenie potwierdzilo zapis konfiguracji.",
                                     "Sprawdz diode CONNECTED. Uruchom Vantorel ponownie i zaloguj sie.",
                                     "Aktualizacja czasu danych w aplikacji potwierdzi komunikacje urzadzenia z serwerem."},
                                    {"The account is registered and the device acknowledged the settings.",
                                     "Check the CONNECTED LED. Restart Vantorel and log in.",
                                     "An updating data timestamp in the app confirms communication with the server."}));
        break;
    }
    return v;
}

}  // namespace vantorel
