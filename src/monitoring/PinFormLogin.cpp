/*
 * Runs the login checks without widgets. Local checks cover the typed logins, passwords, address
 * and port. One SQL statement checks up to three server accounts against vt_customers, and an HTTP
 * ping reaches the controller in direct mode. CheckServerLogin fills a TServerLoginResult, which
 * Accepted and RefusedAccountsMessage then read together with the input. Both must get the same
 * TServerLoginInput, since the account switches are taken from it again. The waits run on the
 * given Clock, and TestDirectConnection spins its own event loop, so these calls block the thread
 * they run on.
 */
#include "monitoring/PinFormLogin.h"

#include "common/Clock.h"
#include "common/DebugLog.h"
#include "common/LanguageTables.h"
#include "common/NumFmt.h"
#include "common/TypedText.h"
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

// The server wait stops once 10 s have passed since the first try, checked after each unreachable
// failure. With 500 ms steps and failures that come at once, that is about twenty tries.
constexpr int kWaitLimitMs = 10000;
constexpr int kWaitStepMs = 500;
// One ping gets 2000 ms; up to four pings are made, with 500 ms between them.
constexpr int kPingTimeoutMs = 2000;
constexpr int kPingAttempts = 4;
constexpr int kPingWaitMs = 500;

// The accounts' checks in one statement, so that a login costs one round trip once connected:
// a row for each account found, with its number. The login compares exactly; the password as the
// exact UTF-8 bytes it was stored with: the column's own collation may ignore case and accents,
// and even utf8mb4_bin ignores trailing blanks. Converting first keeps an accented password
// matching whatever character set the column has. An account not checked is given no login and
// matches nothing.
const TReadSql kCheckAccounts(
    "SELECT a.n, c.VTR_Mod FROM (SELECT 1 AS n, :login1 AS login, :pass1 AS pass"
    " UNION ALL SELECT 2, :login2, :pass2 UNION ALL SELECT 3, :login3, :pass3) a"
    " JOIN vt_customers c ON BINARY c.E_login = a.login"
    " AND CAST(CONVERT(c.E_pass USING utf8mb4) AS BINARY) = CAST(CONVERT(a.pass USING utf8mb4) AS BINARY)"
    " ORDER BY a.n");

}  // namespace

bool HasEqualLogins(const std::array<QString, 3> &logins)
{
    for (int a = 0; a < 3; ++a) {
        for (int b = a + 1; b < 3; ++b) {
            // Empty logins are skipped, so two unused account fields never count as equal. The
            // comparison is exact, case included.
            if (!logins[a].isEmpty() && logins[a] == logins[b]) return true;
        }
    }
    return false;
}

std::optional<QString> BrokenAccountText(const std::array<QString, 3> &logins, const std::array<QString, 3> &passwords,
                                         bool direct)
{
    for (int i = 0; i < 3; ++i) {
        const QString n = QString::number(i + 1);
        // In direct mode the first text is the controller's address, so its refusal names "IP n"
        // instead of "Login n".
        const TBiText login = direct ? TBiText::Same(QStringLiteral("IP ") + n) : TBiText::Same(QStringLiteral("Login ") + n);
        std::optional<TBiText> refusal = BrokenTextRefusal(logins[i], login);
        // A password is checked only when its login passed. The order is login 1, password 1,
        // login 2 and so on, and the first broken text wins.
        if (!refusal) refusal = BrokenTextRefusal(passwords[i], {QStringLiteral("Hasło ") + n, QStringLiteral("Password ") + n});
        if (refusal) return L(*refusal);
    }
    return std::nullopt;
}

TServerLoginResult CheckServerLogin(const TServerLoginInput &in, KeptConnection &connection, Clock &clock)
{
    TServerLoginResult result;
    const std::array<bool, 3> checked{true, in.account2On, in.account3On};
    TSqlValues values;
    for (int i = 0; i < 3; ++i) {
        const QString n = QString::number(i + 1);
        // An account that is not checked binds NULL for its login and password. The JOIN's
        // equality with NULL is never true, so that account yields no row.
        values.append({QStringLiteral(":login") + n, checked[i] ? QVariant(in.logins[i]) : QVariant()});
        values.append({QStringLiteral(":pass") + n, checked[i] ? QVariant(in.passwords[i]) : QVariant()});
    }
    // Waits for the server: a connection that cannot be made is tried again 500 ms apart.
    const qint64 start = clock.MonotonicMs();
    std::optional<TSqlRows> rows;
    QSqlError error;
    while (!(rows = connection.Run(in.database, kCheckAccounts, values, &error))) {
        // Any failure other than an unreachable server ends the check at once, without another
        // try.
        if (!ServerUnreachable(error)) {
            result.outcome = TServerLoginResult::Outcome::ServerError;
            result.error = SqlErrorText(error);
            return result;
        }
        // The error of the last try is kept for the log.
        if (clock.MonotonicMs() - start >= kWaitLimitMs) {
            result.outcome = TServerLoginResult::Outcome::TimedOut;
            result.error = SqlErrorText(error);
            return result;
        }
        clock.SleepMs(kWaitStepMs);
    }
    for (const QSqlRecord &row : std::as_const(rows->rows)) {
        const int account = row.value(0).toInt();
        // Row numbers outside 1..3 are ignored. Two customer rows matching one account give two
        // rows, and only the first counts, so the model comes from the first row of account 1.
        if (account < 1 || account > 3 || result.found[account - 1]) continue;
        result.found[account - 1] = true;
        if (account == 1) result.model = row.value(1).toInt();
    }
    result.outcome = TServerLoginResult::Outcome::Checked;
    return result;
}

QString RefusedAccountsMessage(const TServerLoginResult &result, const TServerLoginInput &in)
{
    const std::array<bool, 3> checked{true, in.account2On, in.account3On};
    QStringList lines;
    for (int i = 0; i < 3; ++i) {
        // Only accounts that were checked and not found get a line. Accounts switched off stay
        // silent even though found is false for them.
        if (!checked[i] || result.found[i]) continue;
        const QString n = QString::number(i + 1);
        lines << L(QStringLiteral("Login %1 lub hasło nie zostały znalezione. Spróbuj ponownie.").arg(n),
                   QStringLiteral("Login %1 or password not found. Please try again.").arg(n));
    }
    // Lines are joined with CR LF and have no break after the last one.
    return lines.join(QStringLiteral("\r\n"));
}

std::optional<QString> CheckDirectTarget(const QString &address, const QString &portText)
{
    if (address.isEmpty())
        return L(QStringLiteral("Wpisz adres IP urządzenia Vantorel."),
                 QStringLiteral("Please enter Vantorel device IP address."));
    // Every part is still parsed after a wrong count, so the result is just one format error.
    // Trimming lets "1. 2 .3.4" pass.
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
    // Port 0 and anything above 65535 are refused after the number itself parsed.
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
    // "ok" must be a JSON number equal to 1: the string "1" or true fail.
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
    // If the reply had already finished, its finished signal came before the connect, and exec
    // would never return.
    if (!reply->isFinished()) loop.exec();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A body marked refused fails the ping even when the transfer itself reported no error.
    const bool transferOk = reply->error() == QNetworkReply::NoError && !body->refused;
    reply->deleteLater();
    return transferOk && PingReplyAccepted(status, body->bytes);
}

bool PingDirectController(const QString &address, const QString &port, const QString &password, Clock &clock)
{
    for (int attempt = 0; attempt < kPingAttempts; ++attempt) {
        // The wait follows every failure, the last one included, so a fully failed ping run costs
        // four extra 500 ms sleeps.
        if (TestDirectConnection(address, port, password)) return true;
        qCDebug(lcVantorel) << "Ponowny Ping";
        clock.SleepMs(kPingWaitMs);
    }
    return false;
}

}  // namespace vantorel
