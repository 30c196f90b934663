/*
 * Runs the location picker for one caller: Execute seeds the form with the caller's coordinates,
 * name and time zone, starts the shared local map server and makes this form its only picker, then
 * opens the map page in a browser and waits modally. Each point chosen on the page arrives through
 * the server's Selected signal, overwrites the form's fields and enables Accept. The fields are
 * copied back to the caller only on Accept. The destructor hands the server back without stopping
 * it, so the next picker can reuse it.
 */
#include "charts/ui/LocationMapForm.h"

#include "widgets/Language.h"
#include "widgets/WindowSetup.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace vantorel {

namespace {

// The text shown once a browser has taken the page; the two bilingual texts below cover the wait
// and the failure.
const QString MapOpened =
    QStringLiteral("Mapa zostala otwarta w przegladarce. Wybierz punkt, a nastepnie wroc do aplikacji.");
const TBiText OpeningMap{QStringLiteral("Otwieranie mapy w przeglądarce..."),
                         QStringLiteral("Opening the map in the browser...")};
const TBiText BrowserNotOpened{
    QStringLiteral("Nie można otworzyć mapy w przeglądarce. Otwórz poniższy adres w przeglądarce, wybierz punkt "
                   "i wróć do aplikacji."),
    QStringLiteral("The map could not be opened in a browser. Open the address below in a browser, choose a point "
                   "and return to the application.")};

}  // namespace

TLocationMapForm::TLocationMapForm(TLocationMapServer &server, IUrlOpener &opener, QWidget *parent)
    : QDialog(parent), FServer(server), opener_(opener)
{
    SetupWindow(this, QStringLiteral("LocationMapForm"), QStringLiteral("Wybor lokalizacji"));
    auto *layout = new QVBoxLayout(this);
    LblInstructions = NewLabel(QStringLiteral("LblInstructions"), MapOpened, this);
    LblInstructions->setWordWrap(true);
    // Starts empty; Execute calls UpdateSelectionLabel before the dialog is shown, which fills it.
    LblSelected = NewLabel(QStringLiteral("LblSelected"), QString(), this);
    WrapWithinWidth(LblSelected);
    layout->addWidget(LblInstructions);
    layout->addWidget(LblSelected);
    LblAddress = NewLabel(QStringLiteral("LblAddress"), QString(), this);
    SetBilingualCaption(LblAddress, {QStringLiteral("Adres mapy:"), QStringLiteral("Map address:")});
    layout->addWidget(LblAddress);
    auto *address = new QHBoxLayout;
    // Read-only but selectable; a long address scrolls inside the edit instead of widening the
    // window.
    EdtAddress = new QLineEdit(this);
    EdtAddress->setObjectName(QStringLiteral("EdtAddress"));
    EdtAddress->setReadOnly(true);
    BtnCopyAddress = new QPushButton(this);
    BtnCopyAddress->setObjectName(QStringLiteral("BtnCopyAddress"));
    SetBilingualCaption(BtnCopyAddress, {QStringLiteral("Kopiuj"), QStringLiteral("Copy")});
    // Without this, pressing Enter while Copy has focus would copy the address instead of reaching
    // Accept, the default button.
    BtnCopyAddress->setAutoDefault(false);
    address->addWidget(EdtAddress, 1);
    address->addWidget(BtnCopyAddress);
    layout->addLayout(address);
    auto *buttons = new QHBoxLayout;
    BtnCancel = new QPushButton(QStringLiteral("Anuluj"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnAccept = new QPushButton(QStringLiteral("Zatwierdz"), this);
    BtnAccept->setObjectName(QStringLiteral("BtnAccept"));
    BtnAccept->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(BtnCancel);
    buttons->addWidget(BtnAccept);
    layout->addLayout(buttons);
    connect(BtnAccept, &QPushButton::clicked, this, &TLocationMapForm::BtnAcceptClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TLocationMapForm::BtnCancelClick);
    connect(BtnCopyAddress, &QPushButton::clicked, this, &TLocationMapForm::BtnCopyAddressClick);
    setMinimumWidth(340);
    FitHeightToText(this);
}

// The check keeps a newer picker that has already taken over the server from being dropped when an
// older window is destroyed.
TLocationMapForm::~TLocationMapForm()
{
    // The server keeps running for the next use; it only forgets this window.
    if (FServer.Picker() == this) FServer.SetPicker(nullptr);
}

void TLocationMapForm::StartMapServer()
{
    // A port of 0 means the server did not start. The exception leaves Execute before this form is
    // registered as picker, so the destructor has nothing to undo.
    FServerPort = FServer.Start();
    if (FServerPort == 0) throw TLocationPickerError{QStringLiteral("Nie mozna uruchomic lokalnego serwera mapy.")};
    // The last picker to use the server takes its selections.
    if (QObject *previous = FServer.Picker()) FServer.disconnect(previous);
    FServer.SetPicker(this);
    connect(&FServer, &TLocationMapServer::Selected, this, &TLocationMapForm::Selected);
}

void TLocationMapForm::OpenMapInBrowser()
{
    // The address carries the server's port and token, and the current point, time zone and name,
    // so the page can open at the caller's present location.
    const QUrl url = MapPageUrl(FServerPort, FServer.Token(), FLatitude, FLongitude, FTimezone, FLocationName);
    // The fully encoded form can be pasted into a browser as it stands; cursor 0 shows the start
    // of a long address rather than its end.
    EdtAddress->setText(url.toString(QUrl::FullyEncoded));
    EdtAddress->setCursorPosition(0);
    // The instructions say the map is open only once a browser took it.
    SetBilingualCaption(LblInstructions, OpeningMap);
    // The final caption depends on the opener's answer; on failure the text points the user to the
    // address field.
    opener_.OpenUrl(url, this, [this](bool opened) {
        if (opened) SetPlainCaption(LblInstructions, MapOpened);
        else SetBilingualCaption(LblInstructions, BrowserNotOpened);
    });
}

// Each selection replaces the previous one; nothing reaches the caller until Accept.
void TLocationMapForm::Selected(const TMapSelection &selection)
{
    FLatitude = selection.Latitude;
    FLongitude = selection.Longitude;
    FLocationName = selection.Name;
    FTimezone = selection.Timezone;
    FHasSelection = true;
    UpdateSelectionLabel();
}

void TLocationMapForm::UpdateSelectionLabel()
{
    LblSelected->setText(FHasSelection ? MapSelectionText(FLocationName, FLatitude, FLongitude)
                                       : QStringLiteral("Wybierz punkt w przegladarce i wroc do aplikacji."));
    BtnAccept->setEnabled(FHasSelection);
}

void TLocationMapForm::BtnAcceptClick()
{
    // Guards a direct call, since the button itself is disabled while there is no selection.
    if (!FHasSelection) return;
    accept();
}

void TLocationMapForm::BtnCancelClick()
{
    reject();
}

void TLocationMapForm::BtnCopyAddressClick()
{
    // Selecting the text shows the user what was copied.
    EdtAddress->selectAll();
    QGuiApplication::clipboard()->setText(EdtAddress->text());
}

bool TLocationMapForm::Execute(QWidget *parent, double &latitude, double &longitude, QString &name,
                               QString &timezone, IUrlOpener &opener, TLocationMapServer &server)
{
    // The unique_ptr destroys the dialog on every way out, including the exception from
    // StartMapServer.
    auto form = std::make_unique<TLocationMapForm>(server, opener, parent);
    form->FLatitude = latitude;
    form->FLongitude = longitude;
    form->FLocationName = name;
    form->FTimezone = timezone;
    // The caller's starting values alone cannot be accepted; a point has to be chosen on the map
    // first.
    form->FHasSelection = false;
    form->UpdateSelectionLabel();
    form->StartMapServer();
    form->OpenMapInBrowser();
    // On cancel or close, the caller's references are left untouched.
    if (form->exec() != QDialog::Accepted) return false;
    latitude = form->FLatitude;
    longitude = form->FLongitude;
    name = form->FLocationName;
    timezone = form->FTimezone;
    return true;
}

}  // namespace vantorel
