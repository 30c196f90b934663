#include "monitoring/DirectHTTP.h"

#include "common/JsonMembers.h"
#include "common/MainThread.h"
#include "monitoring/StartupLog.h"
#include "monitoring/StartupRecovery.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <exception>

namespace vantorel {

QUrl ControllerApiUrl(const QString &address, const QString &port, const QString &command,
                      const QString &password)
{
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(password));
    return QUrl(QStringLiteral("http://") + address + QLatin1Char(':') + port + QStringLiteral("/api?")
                + command + QLatin1Char('&') + encoded);
}

std::optional<QUrl> DirectCommandUrl(const TAccount &account, const QString &command)
{
    const QString cmd = command.trimmed().toLower();
    const QString address = account.login.trimmed();
    const QString password = account.password.trimmed();
    if (cmd.isEmpty() || address.isEmpty() || password.isEmpty() || account.port < 1 || account.port > 65535)
        return std::nullopt;
    const QUrl url = ControllerApiUrl(address, QString::number(account.port), cmd, password);
    if (!url.isValid()) return std::nullopt;
    return url;
}

bool TDirectAccountState::CountFailure(int &failures, bool &loaded)
{
    constexpr int kAttempts = 3;
    if (++failures >= kAttempts) loaded = true;
    return loaded;
}

QString DirectLastDataText(const QDateTime &replyTime, bool english)
{
    const QString head = english ? QStringLiteral("Last Data: ") : QStringLiteral("Ostatnie Dane: ");
    if (!replyTime.isValid()) return head + (english ? QStringLiteral("none") : QStringLiteral("brak"));
    return head + replyTime.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

bool LengthToldOneWay(const std::optional<QByteArray> &contentLength, bool transferEncoding)
{
    if (!contentLength) return true;
    if (transferEncoding) return false;
    std::optional<qulonglong> told;
    for (const QByteArray &part : contentLength->split(',')) {
        const QByteArray value = part.trimmed();
        const bool digits = !value.isEmpty() && std::all_of(value.cbegin(), value.cend(), [](char c) {
            return c >= '0' && c <= '9';
        });
        bool ok = false;
        const qulonglong length = value.toULongLong(&ok);
        if (!digits || !ok || (told && *told != length)) return false;
        told = length;
    }
    return true;
}

void CollectBoundedBody(QNetworkReply *reply, qint64 maxBytes, const std::shared_ptr<TBoundedBody> &body)
{
    // Qt's own buffer stays small as well: the reply reads from the socket only as this drains it.
    constexpr qint64 kReadChunk = 64 * 1024;
    reply->setReadBufferSize(kReadChunk);
    auto refuse = [reply, body] {
        body->refused = true;
        reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, maxBytes, refuse] {
        // Qt takes the first of several lengths and reads any other text as no length at all.
        const std::optional<QByteArray> length =
            reply->hasRawHeader("Content-Length") ? std::optional(reply->rawHeader("Content-Length")) : std::nullopt;
        if (!LengthToldOneWay(length, reply->hasRawHeader("Transfer-Encoding"))) {
            refuse();
            return;
        }
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() > maxBytes) refuse();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, maxBytes, body, refuse] {
        // One byte past the bound tells an oversized answer; nothing more is kept.
        body->bytes += reply->read(maxBytes + 1 - body->bytes.size());
        if (body->bytes.size() > maxBytes) refuse();
    });
}

void BoundReply(QNetworkReply *reply, const TDirectLimits &limits, const std::shared_ptr<TBoundedBody> &body)
{
    CollectBoundedBody(reply, limits.maxReplyBytes, body);
    auto *limit = new QTimer(reply);
    limit->setSingleShot(true);
    QObject::connect(limit, &QTimer::timeout, reply, &QNetworkReply::abort);
    limit->start(limits.connectMs);
    // Once only: a request sent again on a fresh connection does not buy the answer more time.
    QObject::connect(reply, &QNetworkReply::requestSent, limit, [limit, ms = limits.responseMs] { limit->start(ms); },
                     Qt::SingleShotConnection);
}

TDirectHelper::TDirectHelper(IDirectLinkTarget &target, QObject *parent)
    : QObject(parent), target_(target), manager_(new QNetworkAccessManager(this))
{
    // The controllers are on the local network; a proxy from the environment would not reach them.
    manager_->setProxy(QNetworkProxy::NoProxy);
}

TDirectHelper::~TDirectHelper()
{
    StartShutdown();
}

bool TDirectHelper::IsHttpBusy(int account) const
{
    return account >= 1 && account <= 3 && busy_[std::size_t(account - 1)];
}

void TDirectHelper::SetHttpBusy(int account, bool busy)
{
    if (shutdown_ || account < 1 || account > 3) return;
    busy_[std::size_t(account - 1)] = busy;
}

void TDirectHelper::Get_Direct_Command_Data(int account, const QString &command)
{
    if (shutdown_ || account < 1 || account > 3 || IsHttpBusy(account)) return;
    const TAccountsSnapshot accounts = TAccounts::Instance().snapshot();
    const std::optional<QUrl> url = DirectCommandUrl(accounts.accounts[std::size_t(account - 1)], command);
    if (!url) return;
    SetHttpBusy(account, true);

    QNetworkRequest request(*url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = manager_->get(request);
    auto body = std::make_shared<TBoundedBody>();
    BoundReply(reply, limits_, body);
    inFlight_.insert(reply, {account, command.trimmed().toLower(), body, SessionStampOf(accounts, account)});
    connect(reply, &QNetworkReply::finished, this, [this, reply] { Finished(reply); });
}

void TDirectHelper::Finished(QNetworkReply *reply)
{
    reply->deleteLater();
    const TInFlight request = inFlight_.take(reply);
    if (shutdown_ || request.account == 0) return;
    if (reply->error() != QNetworkReply::NoError || request.body->refused) {
        // Refused, timed out, too long, its length told two ways, closed before the whole answer,
        // or an error status.
        ApplyDirectFailure(request);
        return;
    }
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) {
        ApplyDirectResponse(request, std::nullopt);
        return;
    }
    // Parsing costs what the answer's size costs: it runs on a pool thread, and the result comes
    // back to the window's thread. The account stays busy until then.
    const QPointer<TDirectHelper> self(this);
    QThreadPool::globalInstance()->start([self, request] {
        std::optional<QJsonObject> parsed = ParseJsonObject(QString::fromUtf8(request.body->bytes).trimmed());
        PostToReceiver(self, [request, parsed = std::move(parsed)](TDirectHelper *helper) {
            if (!helper->shutdown_) helper->ApplyDirectResponse(request, parsed);
        });
    });
}

void TDirectHelper::ApplyDirectResponse(const TInFlight &request, const std::optional<QJsonObject> &reply)
{
    const int account = request.account;
    const QString &command = request.command;
    const auto clearBusy = qScopeGuard([this, account] { SetHttpBusy(account, false); });
    // The controller answered an address or a session that is no longer the account's.
    if (!IsSameSession(request.asked)) return;
    const bool connected = reply && JsonInt(*reply, QStringLiteral("ok"), 0) == 1;
    // The reply is applied before the result is recorded: the status then shows the values it
    // brought.
    try {
        if (connected) target_.ApplyDirectReply(account, command, *reply);
    } catch (const std::exception &e) {
        WriteStartupLog(QStringLiteral("direct-") + command, account, ExceptionText(e));
    }
    target_.RecordDirectConnectionResult(account, connected);
}

void TDirectHelper::ApplyDirectFailure(const TInFlight &request)
{
    SetHttpBusy(request.account, false);
    if (IsSameSession(request.asked)) target_.RecordDirectConnectionResult(request.account, false);
}

void TDirectHelper::StartShutdown()
{
    shutdown_ = true;
    const QList<QNetworkReply *> replies = inFlight_.keys();
    inFlight_.clear();
    for (QNetworkReply *reply : replies) {
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
    }
}

}  // namespace vantorel
