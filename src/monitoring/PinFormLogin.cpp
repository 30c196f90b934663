#include "monitoring/PinFormLogin.h"

#include "common/Clock.h"
#include "common/DebugLog.h"
#include "common/LanguageTables.h"
#include "common/NumFmt.h"
#include "monitoring/AnrAsyncIO.h"
#include "monitoring/DbConnection.h"
#include "monitoring/DirectHTTP.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringList>
#include <QTimer>
#include <QUrl>

namespace vantorel {

namespace {

constexpr int kWaitLimitMs = 10000;
constexpr int kWaitStepMs = 500;
constexpr int kPingTimeoutMs = 2000;
constexpr int kPingAttempts = 4;
constexpr int kPingWaitMs = 500;

bool ServerAnswers(KeptConnection &connection, const TDatabaseConfig &database, QString &failure)
{
    QSqlError error;
    if (connection.Run(database, QStringLiteral("SELECT 1"), {}, &error)) return true;
    failure = SqlErrorText(error);
    return false;
}

// One account's check; nullopt when the statement failed.
std::optional<bool> CheckAccount(KeptConnection &connection, const TDatabaseConfig &database, const QString &sql,
                                 const QString &login, const QString &password, int *model, QString &failure)
{
    QSqlError error;
    const std::optional<TSqlRows> rows = connection.Run(
        database, sql, {{QStringLiteral(":login"), login}, {QStringLiteral(":pass"), password}}, &error);
    if (!rows) {
        failure = SqlErrorText(error);
        return std::nullopt;
    }
    const bool found = !rows->rows.isEmpty();
    if (found && model) *model = rows->rows.first().value(0).toInt();
    return found;
}

}  // namespace

bool HasEqualLogins(const std::array<QString, 3> &logins)
{
    for (int a = 0; a < 3; ++a) {
        for (int b = a + 1; b < 3; ++b) {
            if (!logins[a].isEmpty() && logins[a] == logins[b]) return true;
        }
    }
    return false;
}

TServerLoginResult CheckServerLogin(const TServerLoginInput &in, KeptConnection &connection, Clock &clock)
{
    TServerLoginResult result;
    const qint64 start = clock.MonotonicMs();
    QString failure;
    while (!ServerAnswers(connection, in.database, failure)) {
        if (clock.MonotonicMs() - start >= kWaitLimitMs) {
            result.outcome = TServerLoginResult::Outcome::TimedOut;
            result.error = failure;
            return result;
        }
        clock.SleepMs(kWaitStepMs);
    }

    // The password compares as the exact UTF-8 bytes it was stored with: the column's own
    // collation may ignore case and accents, and even utf8mb4_bin ignores trailing blanks.
    // Converting first keeps an accented password matching whatever character set the column has.
    static const QString kMatch = QStringLiteral(
        " FROM vt_customers WHERE BINARY E_login = :login"
        " AND CAST(CONVERT(E_pass USING utf8mb4) AS BINARY) = CAST(CONVERT(:pass USING utf8mb4) AS BINARY) LIMIT 1");
    static const QString kFirst = QStringLiteral("SELECT VTR_Mod") + kMatch;
    static const QString kOther = QStringLiteral("SELECT 1") + kMatch;
    const std::array<bool, 3> checked{true, in.account2On, in.account3On};
    for (int i = 0; i < 3; ++i) {
        if (!checked[i]) continue;
        const std::optional<bool> found = CheckAccount(connection, in.database, i == 0 ? kFirst : kOther, in.logins[i],
                                                       in.passwords[i], i == 0 ? &result.model : nullptr, failure);
        if (!found) {
            result.outcome = TServerLoginResult::Outcome::ServerError;
            result.error = failure;
            result.found = {};
            return result;
        }
        result.found[i] = *found;
    }
    result.outcome = TServerLoginResult::Outcome::Checked;
    return result;
}

QString RefusedAccountsMessage(const TServerLoginResult &result, const TServerLoginInput &in)
{
    const std::array<bool, 3> checked{true, in.account2On, in.account3On};
    QStringList lines;
    for (int i = 0; i < 3; ++i) {
        if (!checked[i] || result.found[i]) continue;
        const QString n = QString::number(i + 1);
        lines << L(QStringLiteral("Login %1 lub hasło nie zostały znalezione. Spróbuj ponownie.").arg(n),
                   QStringLiteral("Login %1 or password not found. Please try again.").arg(n));
    }
    return lines.join(QStringLiteral("\r\n"));
}

std::optional<QString> CheckDirectTarget(const QString &address, const QString &portText)
{
    if (address.isEmpty())
        return L(QStringLiteral("Wpisz adres IP urządzenia Vantorel."),
                 QStringLiteral("Please enter Vantorel device IP address."));
    const QStringList parts = address.split(QLatin1Char('.'));
    bool formatOk = parts.size() == 4;
    for (const QString &part : parts) {
        const std::optional<qint64> value = NumFmt::ParseInt(part.trimmed());
        if (!value || *value < 0 || *value > 255) formatOk = false;
    }
    if (!formatOk)
        return L(QStringLiteral("Adres IP ma nieprawidłowy format."), QStringLiteral("IP address format is invalid."));
    if (portText.isEmpty())
        return L(QStringLiteral("Wpisz port połączenia."), QStringLiteral("Please enter connection port."));
    const std::optional<qint64> port = NumFmt::ParseInt(portText);
    if (!port) return L(QStringLiteral("Port musi być liczbą."), QStringLiteral("Port must be a number."));
    if (*port < 1 || *port > 65535)
        return L(QStringLiteral("Port jest poza dozwolonym zakresem."), QStringLiteral("Port is out of valid range."));
    return std::nullopt;
}

bool PingReplyAccepted(int status, const QByteArray &body)
{
    if (status != 200) return false;
    const QString text = QString::fromUtf8(body);
    if (text.isEmpty()) return false;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) return false;
    const QJsonValue ok = doc.object().value(QStringLiteral("ok"));
    return ok.isDouble() && ok.toDouble() == 1.0;
}

bool TestDirectConnection(const QString &address, const QString &port, const QString &password)
{
    const QUrl url = ControllerApiUrl(address, port, QStringLiteral("ping"), password.trimmed());
    if (!url.isValid()) return false;

    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.get(QNetworkRequest(url));
    const auto body = std::make_shared<TBoundedBody>();
    BoundReply(reply, {kPingTimeoutMs, kPingTimeoutMs, kMaxControllerReplyBytes}, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) loop.exec();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool transferOk = reply->error() == QNetworkReply::NoError && !body->oversized;
    reply->deleteLater();
    return transferOk && PingReplyAccepted(status, body->bytes);
}

bool PingDirectController(const QString &address, const QString &port, const QString &password, Clock &clock)
{
    for (int attempt = 0; attempt < kPingAttempts; ++attempt) {
        if (TestDirectConnection(address, port, password)) return true;
        qCDebug(lcVantorel) << "Ponowny Ping";
        clock.SleepMs(kPingWaitMs);
    }
    return false;
}

}  // namespace vantorel
