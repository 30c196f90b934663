#pragma once
// The location picker's local web server: the map page and the map library it needs, and the
// point the page sends back. It listens on 127.0.0.1 only and answers its own page (no other
// origin); a point is taken only with the run's secret token, which the page's address alone
// carries, so no other page open in the browser can send one. Requests are read on a thread of
// their own, each up to a size and a time bound, and the connections it holds are bounded, so no
// peer can hold the window's thread, its memory or its descriptors; a selection arrives on the
// server's own thread as a signal.
#include "common/Clock.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <atomic>
#include <chrono>
#include <optional>

namespace vantorel {

struct TMapSelection {
    double Latitude = 0;
    double Longitude = 0;
    QString Name;
    QString Timezone;
};

// The longest name and time zone a point may carry. A place with its region and country, as the
// page's search lists it, stays well within the name's bound, the longest zone name within the
// other's.
inline constexpr qsizetype MapNameLimit = 200;
inline constexpr qsizetype MapTimezoneLimit = 64;

// "/select" query keys; nullopt unless lat and lon are plain decimals with "." (no "nan",
// "inf", exponent or ","), name and tz are UTF-8 within their bounds, the name without a line
// break, another control character or a bidirectional control, and tz empty or a zone name in the
// zone database's form (ASCII letters, digits, ".", "_", "+", "-" in parts joined by "/").
std::optional<TMapSelection> ParseMapSelection(const QUrlQuery &query);

// The page's address with the run's token and the point to show first.
QUrl MapPageUrl(quint16 port, const QByteArray &token, double latitude, double longitude, const QString &timezone,
                const QString &name);

// "name  (lat, lon)" with five decimals in the user's number format.
QString MapSelectionText(const QString &name, double latitude, double longitude);

// Where the Debian package of the map library puts its files.
QString DefaultMapLibraryRoot();

// The request line and headers may take this much; more is refused. The page's longest request
// (a place name in the query, and the same address again as Referer) stays far below it.
inline constexpr qsizetype MapRequestHeadLimit = 16 * 1024;

// What the server answers to the bytes of one request received so far.
struct TMapAnswer {
    enum class TBody { Json, Page, LibraryFile };
    int status = 200;
    TBody body = TBody::Json;
    int libraryFile = -1;                    // TBody::LibraryFile: the index into the library's files
    std::optional<TMapSelection> selection;  // "/select" taken: hand it to the picker
};

// What a request is checked against.
struct TMapServerState {
    quint16 port = 0;
    QByteArray token;            // the run's secret, which "/select" must carry
    bool pickerWaiting = false;  // some window takes a selection now
};

// nullopt while the head is not complete. The head alone decides: no route takes a body, so a
// request announcing one is refused, and Host and Origin are checked before anything else. A line
// that ends otherwise than in CR LF is refused as soon as it is seen: such a head never ends.
std::optional<TMapAnswer> AnswerMapRequest(QByteArrayView received, const TMapServerState &server);

class TMapConnections;

class TLocationMapServer : public QTcpServer {
    Q_OBJECT
public:
    static constexpr quint16 FirstPort = 18765;
    static constexpr quint16 LastPort = 18775;
    // Connections held at once (a browser opens a few); the oldest gives way to a new one.
    static constexpr int ConnectionLimit = 64;

    explicit TLocationMapServer(const QString &libraryRoot = DefaultMapLibraryRoot(), QObject *parent = nullptr);
    ~TLocationMapServer() override;

    // Listens on the first free port of 18765..18775 (the running port when already listening);
    // 0 when none is free.
    quint16 Start();
    quint16 Port() const { return port_; }
    // The run's secret, drawn from the system's source of randomness.
    QByteArray Token() const { return token_; }

    // The window that takes selections; while none is set a selection is refused.
    void SetPicker(QObject *picker);
    QObject *Picker() const { return picker_; }

    // How long a connection may take to send its whole request, however it trickles in, and then
    // to take its answer and close; it is cut once that has passed. Set before Start.
    void SetRequestTimeout(std::chrono::milliseconds timeout) { requestTimeout_ = timeout; }
    // The clock that times the connections. Set before Start.
    void SetClock(Clock &clock) { clock_ = &clock; }

    // The one server of the run, parented to the application; created on first use.
    static TLocationMapServer &Shared();

signals:
    void Selected(const vantorel::TMapSelection &selection);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    friend class TMapConnections;
    bool PickerWaiting() const { return pickerWaiting_.load(); }

    quint16 port_ = 0;
    const QByteArray token_;
    QPointer<QObject> picker_;
    std::atomic<bool> pickerWaiting_{false};
    std::chrono::milliseconds requestTimeout_{10000};
    Clock *clock_ = &Clock::System();
    QTimer acceptRetry_;
    QThread thread_;
    TMapConnections *connections_ = nullptr;
};

}  // namespace vantorel

Q_DECLARE_METATYPE(vantorel::TMapSelection)
