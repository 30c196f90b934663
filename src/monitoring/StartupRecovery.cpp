/*
 * Keeps the main window's start-up bookkeeping: a retry counter for the start-up chart read tied
 * to a session key, issue texts gathered into one comma-separated list, and a summary sentence
 * built from the chart and price outcomes plus that list. BuildSessionKey hashes the account
 * snapshot, so a login change makes ConsumeRetry cancel a pending retry. RunStartupStep brackets
 * each stage with begin and end log lines. It catches std::exception through SafeInvoke, so a
 * failing stage records its issue and the caller's next stage still runs.
 */
#include "monitoring/StartupRecovery.h"

#include "common/LanguageTables.h"
#include "monitoring/StartupLog.h"

#include <QCryptographicHash>
#include <QStringList>
#include <typeinfo>

#include <cxxabi.h>
#include <cstdlib>
#include <memory>

namespace vantorel {

// A key other than the stored session cancels the retry entirely, so a later call with the old key
// also gets false. With the same key after StartRetry, calls return true, true, true, then false.
// FSession stays set when the count reaches zero.
bool TStartupRetry::ConsumeRetry(const QString &key)
{
    if (key != FSession) {
        ClearRetry();
        return false;
    }
    if (FRemaining > 0) {
        --FRemaining;
        return true;
    }
    return false;
}

void TStartupRetry::SettleRetry(TChartReadResult result)
{
    // Loaded, no data and skipped end the retry. Busy and failed leave the remaining attempts for
    // a later ConsumeRetry.
    if (result == crLoaded || result == crNoData || result == crSkipped) ClearRetry();
}

QString StartupIssueText(const QString &stage, int account)
{
    QString text;
    if (stage == QLatin1String("settings"))
        text = L(QStringLiteral("ustawienia aplikacji"), QStringLiteral("application settings"));
    else if (stage == QLatin1String("inverter"))
        text = L(QStringLiteral("ustawienia falownika"), QStringLiteral("inverter settings"));
    else if (stage == QLatin1String("bms"))
        text = L(QStringLiteral("ustawienia BMS"), QStringLiteral("BMS settings"));
    else if (stage == QLatin1String("connection"))
        text = L(QStringLiteral("polaczenie z serwerem"), QStringLiteral("server connection"));
    else
        text = stage;
    // An account of 0 or below gives the stage text alone. A stage name that is not listed passes
    // through as its own text.
    if (account > 0) text += L(QStringLiteral(" konta "), QStringLiteral(" account ")) + QString::number(account);
    return text;
}

QString AppendStartupIssue(const QString &issues, const QString &stage, int account)
{
    const QString text = StartupIssueText(stage, account);
    // The duplicate test is a substring search over the whole list, not a comparison with each
    // entry.
    if (issues.contains(text)) return issues;
    return issues.isEmpty() ? text : issues + QStringLiteral(", ") + text;
}

QString StartupMessage(TChartReadResult chart, TPriceReadResult market, TPriceReadResult rdn,
                       const QString &issues, bool english)
{
    auto pick = [english](const char *pl, const char *en) {
        return QString::fromUtf8(english ? en : pl);
    };
    QString text;
    switch (chart) {
    case crLoaded: text = pick("Wykresy odczytane.", "Charts loaded."); break;
    case crNoData: text = pick("Brak danych wykresow dla wybranych kont.", "No chart data for selected accounts."); break;
    case crBusy: text = pick("Odczyt wykresow odlozony: polaczenie zajete.", "Chart read deferred: connection busy."); break;
    case crFailed: text = pick("Nie odczytano wykresow.", "Charts could not be loaded."); break;
    // crSkipped lands here, so the sentence only reports the login.
    default: text = pick("Zalogowano.", "Logged in."); break;
    }
    QStringList missing;
    // Only no-data and failure of a price read count as missing. For example, english with
    // crLoaded, a failed market read, a fine RDN read and no issues gives "Charts loaded.
    // Unavailable: current energy price."
    if (market == prNoData || market == prFailed) missing << pick("biezacej ceny energii", "current energy price");
    if (rdn == prNoData || rdn == prFailed) missing << pick("cen RDN", "RDN prices");
    if (!issues.isEmpty()) missing << issues;
    if (!missing.isEmpty())
        text += pick(" Niedostepne dane: ", " Unavailable: ") + missing.join(QStringLiteral(", ")) + QLatin1Char('.');
    return text;
}

QString BuildSessionKey(const TAccountsSnapshot &accounts)
{
    QString text;
    const QChar nul(u'\0');
    // Each login and password ends with NUL, so field boundaries stay distinct: "ab"+"c" and
    // "a"+"bc" hash differently.
    for (const TAccount &a : accounts.accounts) {
        text += a.login + nul;
        text += a.password + nul;
    }
    auto word = [](bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); };
    // One True/False word per availability flag, then one for server mode, with no separator.
    for (bool available : accounts.available) text += word(available);
    text += word(accounts.mode == TConnectionMode::Server);
    // The UTF-8 bytes are hashed and the digest is returned as hex, so the key holds no password
    // text.
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

void SafeInvoke(const std::function<void()> &procedure,
                const std::function<void(const std::exception &)> &onError)
{
    try {
        procedure();
    } catch (const std::exception &e) {
        // Only std::exception is caught. With an empty onError the exception is dropped.
        if (onError) onError(e);
    }
}

QString ExceptionText(const std::exception &error)
{
    const char *mangled = typeid(error).name();
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, which the unique_ptr releases with free. On a
    // nonzero status the mangled name is used instead.
    std::unique_ptr<char, void (*)(void *)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                      std::free);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled.get() : mangled);
    // Qualification is cut at the last "::", e.g. std::runtime_error becomes runtime_error.
    const int scope = name.lastIndexOf(QStringLiteral("::"));
    if (scope >= 0) name = name.mid(scope + 2);
    return name + QStringLiteral(": ") + QString::fromLocal8Bit(error.what());
}

void RunStartupStep(const QString &stage, int account, const std::function<void()> &procedure,
                    const std::function<void(const QString &stage, int account)> &addIssue)
{
    // The "end" line follows even when the procedure threw a std::exception, because SafeInvoke
    // absorbs it. Any other exception type skips "end" and propagates.
    WriteStartupLog(stage, account, QStringLiteral("begin"));
    SafeInvoke(procedure, [&](const std::exception &e) {
        if (addIssue) addIssue(stage, account);
        WriteStartupLog(stage, account, ExceptionText(e));
    });
    WriteStartupLog(stage, account, QStringLiteral("end"));
}

}  // namespace vantorel
