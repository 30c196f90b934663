#pragma once
// The location picker window: it opens the map page of the local server in the user's browser
// and waits for the point chosen there; the point is taken only when the user accepts it here.
#include "charts/LocationMap.h"

#include <QDialog>
#include <QUrl>

class QLabel;
class QPushButton;

namespace vantorel {

// Opens an address in the user's browser; tests record it instead.
class IUrlOpener {
public:
    virtual ~IUrlOpener() = default;
    virtual bool OpenUrl(const QUrl &url) = 0;
};
// The desktop's default browser.
IUrlOpener &DesktopUrlOpener();

// A failure to start the server or open the browser, with the message to show.
struct TLocationPickerError {
    QString message;
};

class TLocationMapForm : public QDialog {
    Q_OBJECT
public:
    TLocationMapForm(TLocationMapServer &server, IUrlOpener &opener, QWidget *parent = nullptr);
    ~TLocationMapForm() override;

    // Shows the picker modally; true and the chosen values when the user accepts, otherwise the
    // values stay. Raises TLocationPickerError.
    static bool Execute(QWidget *parent, double &latitude, double &longitude, QString &name, QString &timezone,
                        IUrlOpener &opener = DesktopUrlOpener(),
                        TLocationMapServer &server = TLocationMapServer::Shared());

    QLabel *LblInstructions = nullptr;
    QLabel *LblSelected = nullptr;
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

private:
    void StartMapServer();
    void OpenMapInBrowser();
    void Selected(const TMapSelection &selection);

    TLocationMapServer &FServer;
    IUrlOpener &opener_;
    quint16 FServerPort = 0;
};

}  // namespace vantorel
