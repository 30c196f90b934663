#pragma once
// The command flag string `e_command` of a controller's row: one character per job, character n
// (1-based) the flag of job n. "0" means nothing pending, a writer raises "1", the controller
// answers by changing the character. Every writer of the column uses these positions; how each
// treats an empty or short value is its own rule.
#include <QChar>
#include <QString>
#include <QStringView>

namespace vantorel {

enum class TCommandJob : int {
    Inverter = 1,
    Bms = 2,
    ChartWriteBack = 3,
    ConfigurationMode = 6,
    WiFiModuleUpdate = 7,
    NrgAndPlan = 8,  // NRG settings and the AI plan configuration
    MainUpdate = 10,
    ExpansionBmsUpdate = 14,
};

inline constexpr int CommandFlagCount = 16;

// 1-based position of the job's character.
constexpr int CommandFlagPosition(TCommandJob job)
{
    return int(job);
}

// The job's character; a null QChar when the text ends before it.
QChar CommandFlagAt(QStringView flags, TCommandJob job);

// `flags` with the job's character set to `value`; a shorter text is first padded with "0".
QString WithCommandFlag(const QString &flags, TCommandJob job, QChar value);

}  // namespace vantorel
