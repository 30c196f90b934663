#pragma once
// The location picker window: it opens the map page of the local server in the user's browser
// and waits for the point chosen there; the point is taken only when the user accepts it here.
// The page's address is always shown, so the user can open it by hand where no browser starts.
#include "charts/LocationMap.h"
#include "platform/UrlOpener.h"

#include <QDialog>
#include <QUrl>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vantorel {

// A failure to start the server, with the message to show.
struct TLocationPickerError {
    QString message;
};

class TLocationMapForm : public QDialog {
    Q_OBJECT
public:
    TLocationMapForm(TLocationMapServer &server, IUrlOpener &opener, QWidget *parent = nullptr);
    ~TLocationMapForm() override;

    // Shows the picker modally; true and the chosen values when the user accepts, otherwise the
    // values stay. Raises TLocationPickerError when the server cannot start; where no browser
    // takes the page, the window says so and the user opens its address by hand.
    static bool Execute(QWidget *parent, double &latitude, double &longitude, QString &name, QString &timezone,
                        IUrlOpener &opener = DesktopUrlOpener(),
                        TLocationMapServer &server = TLocationMapServer::Shared());

    QLabel *LblInstructions = nullptr;
    QLabel *LblSelected = nullptr;
    QLabel *LblAddress = nullptr;
    QLineEdit *EdtAddress = nullptr;
    QPushButton *BtnCopyAddress = nullptr;
    QPushButton *BtnCancel = nullptr;
    QPushButton *BtnAccept = nullptr;

    double FLatitude = 0;
    double FLongitude = 0;
    QString FLocationName;
    QString FTimezone;
    bool FHasSelection = false;

    void UpdateSelectionLabel();
    void BtnAcceptClick();
    void BtnCancelClick();
    void BtnCopyAddressClick();

private:
    void StartMapServer();
    void OpenMapInBrowser();
    void Selected(const TMapSelection &selection);

    TLocationMapServer &FServer;
    IUrlOpener &opener_;
    quint16 FServerPort = 0;
};

}  // namespace vantorel
