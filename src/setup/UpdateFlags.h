#pragma once
// The update window's remote flags in the account's command flag string: configuration mode
// (character 6), Wi-Fi module update (7) and expansion BMS update (14). Each button changes
// only its own character, in one statement on the server's current value, so a settings write
// or chart write-back pending in the other characters survives. Every function opens its own
// connection and is meant for a worker thread.
#include "common/AppConfig.h"
#include "common/BiText.h"

#include <QString>
#include <functional>

namespace vantorel {

class Clock;

inline constexpr int kFlagConfigMode = 6;
inline constexpr int kFlagWiFiModule = 7;
inline constexpr int kFlagExpansion = 14;

struct TFlagResult {
    bool matched = false;  // a row of the login took the write (or was read)
    bool unsure = false;   // the write went out and was lost, and the server could not say whether it holds it
    QString flags;         // the flags read
    QString error;         // database error; empty on success
    bool ok() const { return error.isEmpty() && matched; }
};

// What the user reads for an unsure flag write.
TBiText FlagSentUnconfirmedText();

// Character `position` (1-based) becomes `digit`. An empty value, one beginning with "____"
// or a short one is first made sixteen digits, padded with "0". A failing statement is read
// back when it may have landed (LostSave.h), and run once more on a fresh connection unless it
// was seen landed.
TFlagResult SetCommandFlag(const TDatabaseConfig &config, const QString &login, int position,
                           QChar digit);
TFlagResult ReadCommandFlags(const TDatabaseConfig &config, const QString &login);

// Orders the expansion BMS update when the flags allow it; the Polish report of the outcome. A
// retry that finds character 14 raised after the first try may have landed has ordered it.
struct TExpansionRequest {
    bool ordered = false;
    bool unsure = false;  // the order went out and was lost; the user reads FlagSentUnconfirmedText()
    QString message;
};
TExpansionRequest RequestExpansionUpdate(const TDatabaseConfig &config, const QString &login);

// The Wi-Fi module update: raises character 7, then reads the flags every second until the
// module answers "0" (done) or "2" (failed), or 180 s pass. `secondsLeft` is told before each
// wait.
// SentUnconfirmed: the flag's write may have landed; nothing was waited for.
enum class TWiFiUpdateEnd { Done, Failed, TimedOut, NotWritten, SentUnconfirmed };
inline constexpr int kWiFiUpdateLimitMs = 180000;
TWiFiUpdateEnd RunWiFiModuleUpdate(const TDatabaseConfig &config, const QString &login,
                                   Clock &clock, const std::function<void(int secondsLeft)> &countdown,
                                   QString &error);

}  // namespace vantorel
