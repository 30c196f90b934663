// Messages of the start-up log come from servers and devices: whatever they hold, an entry is
// one line and a secret never survives redaction.
#include "monitoring/StartupLog.h"
#include "FuzzInput.h"

using namespace vantorel;

namespace {

// True when any character of the text also occurs in the marker "[redacted]". A secret such as
// "de" could then be found inside the marker itself, so such secrets are left out of the check
// below.
bool HasMarkerCharacter(const QString &text)
{
    for (QChar c : text) {
        if (QStringLiteral("[redacted]").contains(c)) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    const bool wide = data[0] & 0x80;
    // The first byte's bit 7 picks wide text, and its low five bits give the secret's byte count,
    // capped to what follows. For example, 0x85 with size 3 gives min(5, 2) = 2 secret bytes and
    // an empty message.
    const size_t secretBytes = std::min<size_t>(data[0] & 0x1F, size - 1);
    const QString secret = fuzz::TextFrom(data + 1, secretBytes, wide);
    const QString message = fuzz::TextFrom(data + 1 + secretBytes, size - 1 - secretBytes, wide);

    TAccountsSnapshot accounts;
    accounts.accounts[1].password = secret;
    // The database user and password are emptied, so the fuzzed secret is the only credential the
    // redactions are built from.
    TDatabaseConfig database;
    database.user.clear();
    database.password.clear();
    const QString redacted = RedactStartupMessage(message, StartupRedactions(accounts, database));
    // Neither the secret nor its trimmed form may remain, unless it is empty or shares a character
    // with the marker.
    for (const QString &form : {secret, secret.trimmed()}) {
        if (!form.isEmpty() && !HasMarkerCharacter(form)) FUZZ_CHECK(!redacted.contains(form));
    }

    const QString line = FormatStartupLogLine(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6)), QStringLiteral("s"), 2,
                                              redacted);
    FUZZ_CHECK(line.endsWith(QStringLiteral("\r\n")));
    // The single CR and LF are the ones at the end, so no line break from the message survives
    // into the entry.
    FUZZ_CHECK(line.count(QLatin1Char('\r')) == 1 && line.count(QLatin1Char('\n')) == 1);
    FUZZ_CHECK(line.startsWith(QStringLiteral("2026-01-02 03:04:05.006 stage=s account=2 ")));
    return 0;
}
