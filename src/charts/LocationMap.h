#pragma once
// The location picker's local web server: the map page and the map library it needs, and the
// point the page sends back. It listens on 127.0.0.1 only, answers its own page (no other
// origin) and runs on the thread that owns it, so a selection arrives there as a signal.
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <QtHttpServer/QAbstractHttpServer>
#include <optional>

namespace vantorel {

struct TMapSelection {
    double Latitude = 0;
    double Longitude = 0;
    QString Name;
    QString Timezone;
};

// "/select" query keys; nullopt unless lat and lon are plain decimals with "." (no "nan",
// "inf", exponent or ",").
std::optional<TMapSelection> ParseMapSelection(const QUrlQuery &query);

// The page's address with the point to show first.
QUrl MapPageUrl(quint16 port, double latitude, double longitude, const QString &timezone, const QString &name);

// "name  (lat, lon)" with five decimals in the user's number format.
QString MapSelectionText(const QString &name, double latitude, double longitude);

// Where the Debian package of the map library puts its files.
QString DefaultMapLibraryRoot();

class TLocationMapServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    static constexpr quint16 FirstPort = 18765;
    static constexpr quint16 LastPort = 18775;

    explicit TLocationMapServer(const QString &libraryRoot = DefaultMapLibraryRoot(), QObject *parent = nullptr);

    // Listens on the first free port of 18765..18775 (the running port when already listening);
    // 0 when none is free.
    quint16 Start();
    quint16 Port() const { return port_; }

    // The window that takes selections; while none is set a selection is dropped.
    void SetPicker(QObject *picker) { picker_ = picker; }
    QObject *Picker() const { return picker_; }

    // The one server of the run, parented to the application; created on first use.
    static TLocationMapServer &Shared();

signals:
    void Selected(const vantorel::TMapSelection &selection);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    QString libraryRoot_;
    quint16 port_ = 0;
    QPointer<QObject> picker_;
};

}  // namespace vantorel

Q_DECLARE_METATYPE(vantorel::TMapSelection)
