#include "charts/ui/LocationMapForm.h"

#include "widgets/WindowSetup.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace vantorel {

namespace {

class TDesktopUrlOpener : public IUrlOpener {
public:
    bool OpenUrl(const QUrl &url) override { return QDesktopServices::openUrl(url); }
};

}  // namespace

IUrlOpener &DesktopUrlOpener()
{
    static TDesktopUrlOpener opener;
    return opener;
}

TLocationMapForm::TLocationMapForm(TLocationMapServer &server, IUrlOpener &opener, QWidget *parent)
    : QDialog(parent), FServer(server), opener_(opener)
{
    SetupWindow(this, QStringLiteral("LocationMapForm"), QStringLiteral("Wybor lokalizacji"));
    auto *layout = new QVBoxLayout(this);
    LblInstructions = NewLabel(QStringLiteral("LblInstructions"),
                               QStringLiteral("Mapa zostala otwarta w przegladarce. Wybierz punkt, a nastepnie wroc do aplikacji."),
                               this);
    LblInstructions->setWordWrap(true);
    LblSelected = NewLabel(QStringLiteral("LblSelected"), QString(), this);
    LblSelected->setWordWrap(true);
    layout->addWidget(LblInstructions);
    layout->addWidget(LblSelected);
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
    setMinimumWidth(340);
}

TLocationMapForm::~TLocationMapForm()
{
    // The server keeps running for the next use; it only forgets this window.
    if (FServer.Picker() == this) FServer.SetPicker(nullptr);
}

void TLocationMapForm::StartMapServer()
{
    FServerPort = FServer.Start();
    if (FServerPort == 0) throw TLocationPickerError{QStringLiteral("Nie mozna uruchomic lokalnego serwera mapy.")};
    // The last picker to use the server takes its selections.
    if (QObject *previous = FServer.Picker()) FServer.disconnect(previous);
    FServer.SetPicker(this);
    connect(&FServer, &TLocationMapServer::Selected, this, &TLocationMapForm::Selected);
}

void TLocationMapForm::OpenMapInBrowser()
{
    if (!opener_.OpenUrl(MapPageUrl(FServerPort, FLatitude, FLongitude, FTimezone, FLocationName))) {
        throw TLocationPickerError{QStringLiteral("Nie mozna otworzyc mapy w przegladarce.")};
    }
}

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
    if (!FHasSelection) return;
    accept();
}

void TLocationMapForm::BtnCancelClick()
{
    reject();
}

bool TLocationMapForm::Execute(QWidget *parent, double &latitude, double &longitude, QString &name,
                               QString &timezone, IUrlOpener &opener, TLocationMapServer &server)
{
    auto form = std::make_unique<TLocationMapForm>(server, opener, parent);
    form->FLatitude = latitude;
    form->FLongitude = longitude;
    form->FLocationName = name;
    form->FTimezone = timezone;
    form->FHasSelection = false;
    form->UpdateSelectionLabel();
    form->StartMapServer();
    form->OpenMapInBrowser();
    if (form->exec() != QDialog::Accepted) return false;
    latitude = form->FLatitude;
    longitude = form->FLongitude;
    name = form->FLocationName;
    timezone = form->FTimezone;
    return true;
}

}  // namespace vantorel
