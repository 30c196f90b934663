#pragma once
// The controllers' HTTP interface in direct mode: one command at a time per account, sent as
// GET http://<address>:<port>/api?<command>&<password> and answered with a JSON object whose
// "ok" is 1. Runs on the window's thread without ever waiting: the request is asynchronous, the
// answer is read up to a size bound and parsed on a pool thread, and its completion is handed to
// the target on the window's thread.
#include "monitoring/Accounts.h"
#include "monitoring/SessionStamp.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUrl>
#include <array>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace vantorel {

// The controller's API address for a command. The password is percent-encoded: the controller
// accepts that form, and as typed a "&", "#", "%", "+" or blank would break the query.
QUrl ControllerApiUrl(const QString &address, const QString &port, const QString &command,
                      const QString &password);

// The address of a command to the account's controller, with the command trimmed and in lower
// case; none when the account is not asked: empty command, address or password, or a port
// outside 1..65535.
std::optional<QUrl> DirectCommandUrl(const TAccount &account, const QString &command);

// What the window keeps per account in direct mode.
struct TDirectAccountState {
    // The inverter ("ipar") and BMS ("bpar") settings were read; the poll moves on to "live".
    bool invLoaded = false;
    bool bmsLoaded = false;
    // Settings reads refused or broken off since the account became current.
    int invFailures = 0;
    int bmsFailures = 0;
    QDateTime replyTime;  // the last live reading decoded; null: none

    // Asks the account's settings again, as when it becomes current.
    void ClearLoaded()
    {
        invLoaded = bmsLoaded = false;
        invFailures = bmsFailures = 0;
    }
    // A refused or broken settings read: counted, and after the third the account goes on as if
    // loaded, so that a controller whose reply never passes is not asked forever. Answers
    // whether the account goes on.
    static bool CountFailure(int &failures, bool &loaded);
};

// "Ostatnie Dane: dd.MM.yyyy HH:mm:ss", or "... brak" before the first good reply.
QString DirectLastDataText(const QDateTime &replyTime, bool english);

// The largest answer taken from a controller. Its largest reply, the settings with their brand
// blocks, is a few kB; anything past this is not a controller's answer.
inline constexpr qint64 kMaxControllerReplyBytes = 256 * 1024;

struct TDirectLimits {
    int connectMs = 3000;   // until the request is sent
    int responseMs = 3000;  // from then until the whole answer is in, however it trickles
    qint64 maxReplyBytes = kMaxControllerReplyBytes;
};

// A reply's body, read as it arrives and never kept past a size: a reply that announces or
// brings more, or does not tell its length one plain way, is aborted and marked refused.
struct TBoundedBody {
    QByteArray bytes;
    bool refused = false;
};
// Whether a reply's head tells its body's length one plain way: no Content-Length, or one plain
// decimal length (repeated only with the same value) and no Transfer-Encoding beside it. Two
// framings, or two lengths that differ, leave it to the reader where the answer ends. Takes the
// Content-Length as Qt gives it, repeated fields joined with ", " (none when the head has none).
bool LengthToldOneWay(const std::optional<QByteArray> &contentLength, bool transferEncoding);
// Starts collecting `reply`'s body into `body`, bounded by `maxBytes`. Call it before the reply
// has delivered anything (right after the request is made).
void CollectBoundedBody(QNetworkReply *reply, qint64 maxBytes, const std::shared_ptr<TBoundedBody> &body);
// Holds `reply` to `limits`: its body as CollectBoundedBody does, and its time: connecting and
// sending within `connectMs`, then the whole answer within `responseMs` counted once from the
// request, so a peer that keeps sending a byte now and then is cut off all the same. A reply past
// a limit is aborted. Call it right after the request is made.
void BoundReply(QNetworkReply *reply, const TDirectLimits &limits, const std::shared_ptr<TBoundedBody> &body);

// Who takes the link's results, on the window's thread.
class IDirectLinkTarget {
public:
    virtual ~IDirectLinkTarget() = default;
    // Every completed or failed request of the account, after its reply was applied.
    virtual void RecordDirectConnectionResult(int account, bool connected) = 0;
    // A reply that passed the "ok" check, for the decoder of its command ("live", "ipar",
    // "bpar"); other commands are only recorded.
    virtual void ApplyDirectReply(int account, const QString &command, const QJsonObject &reply) = 0;
};

class TDirectHelper : public QObject {
    Q_OBJECT
public:
    // `target` must outlive the helper (it is the helper's parent or owns it).
    explicit TDirectHelper(IDirectLinkTarget &target, QObject *parent = nullptr);
    ~TDirectHelper() override;

    void SetLimits(const TDirectLimits &limits) { limits_ = limits; }

    // Starts one request to the account's controller as the accounts hold it now; does nothing
    // after shutdown, for an account outside 1..3, while one of the account is in flight or when
    // the account is not asked (DirectCommandUrl). Its answer reaches the target only while the
    // account's address and the session are still the ones it was sent for.
    void Get_Direct_Command_Data(int account, const QString &command);

    // Busy from the start of a request until its completion has run; false outside 1..3.
    bool IsHttpBusy(int account) const;
    void SetHttpBusy(int account, bool busy);

    // The window closes: requests in flight are dropped unanswered and nothing starts again.
    void StartShutdown();

private:
    struct TInFlight {
        int account = 0;
        QString command;
        std::shared_ptr<TBoundedBody> body;
        TSessionStamp asked;  // an answer for another address or session is dropped
    };

    void Finished(QNetworkReply *reply);
    void ApplyDirectResponse(const TInFlight &request, const std::optional<QJsonObject> &reply);
    void ApplyDirectFailure(const TInFlight &request);

    IDirectLinkTarget &target_;
    QNetworkAccessManager *manager_ = nullptr;
    TDirectLimits limits_;
    bool shutdown_ = false;
    // Touched on the window's thread only: requests and completions both run there.
    std::array<bool, 3> busy_{};
    QHash<QNetworkReply *, TInFlight> inFlight_;
};

}  // namespace vantorel
