#include "monitoring/DirectHTTP.h"

#include "common/JsonMembers.h"
#include "monitoring/StartupLog.h"
#include "monitoring/StartupRecovery.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScopeGuard>
#include <QTimer>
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
    const std::optional<QUrl> url = DirectCommandUrl(TAccounts::Instance().snapshot().accounts[std::size_t(account - 1)],
                                                     command);
    if (!url) return;
    SetHttpBusy(account, true);

    QNetworkRequest request(*url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = manager_->get(request);
    inFlight_.insert(reply, {account, command.trimmed().toLower(), false});

    // Two limits: connecting (until the request is out), then the answer.
    auto *limit = new QTimer(reply);
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, reply, &QNetworkReply::abort);
    limit->start(limits_.connectMs);
    connect(reply, &QNetworkReply::requestSent, this, [this, reply, limit] {
        auto it = inFlight_.find(reply);
        if (it == inFlight_.end() || it->sent) return;
        it->sent = true;
        limit->start(limits_.responseMs);
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { Finished(reply); });
}

void TDirectHelper::Finished(QNetworkReply *reply)
{
    reply->deleteLater();
    const TInFlight request = inFlight_.take(reply);
    if (shutdown_ || request.account == 0) return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::NoError) {
        ApplyDirectResponse(request.account, request.command,
                            status == 200 ? QString::fromUtf8(reply->readAll()).trimmed() : QString());
    } else {
        // Refused, timed out, closed before the whole answer, or an error status.
        ApplyDirectFailure(request.account);
    }
}

void TDirectHelper::ApplyDirectResponse(int account, const QString &command, const QString &jsonText)
{
    const auto clearBusy = qScopeGuard([this, account] { SetHttpBusy(account, false); });
    const std::optional<QJsonObject> reply = ParseJsonObject(jsonText);
    const bool connected = reply && JsonInt(*reply, QStringLiteral("ok"), 0) == 1;
    try {
        target_.RecordDirectConnectionResult(account, connected);
        if (connected) target_.ApplyDirectReply(account, command, *reply);
    } catch (const std::exception &e) {
        WriteStartupLog(QStringLiteral("direct-") + command, account, ExceptionText(e));
    }
}

void TDirectHelper::ApplyDirectFailure(int account)
{
    SetHttpBusy(account, false);
    target_.RecordDirectConnectionResult(account, false);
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
