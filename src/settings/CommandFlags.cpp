/*
 * Reads or sets one job's character in the command flag string, turning the job's 1-based position
 * into a 0-based index.
 */
#include "settings/CommandFlags.h"

namespace vantorel {

QChar CommandFlagAt(QStringView flags, TCommandJob job)
{
    const int i = CommandFlagPosition(job) - 1;
    return i < flags.size() ? flags[i] : QChar();
}

QString WithCommandFlag(const QString &flags, TCommandJob job, QChar value)
{
    const int i = CommandFlagPosition(job) - 1;
    QString out = flags;
    // Padding with "0" makes the index valid: "01" with job 6 becomes "010000" before its sixth
    // character is set.
    if (out.size() <= i) out = out.leftJustified(i + 1, QLatin1Char('0'));
    out[i] = value;
    return out;
}

}  // namespace vantorel
