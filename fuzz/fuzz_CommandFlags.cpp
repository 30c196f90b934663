// The command flag string of a controller's row, as the server returns it: the controller and
// every program on the account write it. Reading a job's flag and raising one must work on any
// text, and raising one must change that character only.
#include "FuzzInput.h"
#include "settings/CommandFlags.h"
#include "setup/UpdateRules.h"

using namespace vantorel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2) return 0;
    const QChar value{char16_t(data[0])};
    const QString flags = fuzz::TextFrom(data + 2, size - 2, data[1] & 1);
    for (TCommandJob job : {TCommandJob::Inverter, TCommandJob::Bms, TCommandJob::ChartWriteBack,
                            TCommandJob::ConfigurationMode, TCommandJob::WiFiModuleUpdate, TCommandJob::NrgAndPlan,
                            TCommandJob::MainUpdate, TCommandJob::ExpansionBmsUpdate}) {
        const int at = CommandFlagPosition(job) - 1;
        FUZZ_CHECK(at >= 0 && at < CommandFlagCount);
        const QChar own = CommandFlagAt(flags, job);
        FUZZ_CHECK(at < flags.size() ? own == flags[at] : own.isNull());
        const QString raised = WithCommandFlag(flags, job, value);
        FUZZ_CHECK(raised.size() == std::max<qsizetype>(flags.size(), at + 1));
        FUZZ_CHECK(CommandFlagAt(raised, job) == value);
        for (qsizetype i = 0; i < raised.size(); ++i) {
            if (i != at) FUZZ_CHECK(raised[i] == (i < flags.size() ? flags[i] : QLatin1Char('0')));
        }
    }
    FUZZ_CHECK(ConfigModeOn(flags) == (CommandFlagAt(flags, TCommandJob::ConfigurationMode) == QLatin1Char('1')));
    (void)WiFiUpdateState(flags);
    const QString login = QStringLiteral("login");
    FUZZ_CHECK(ExpansionRequestMessage(login, false, true, flags).contains(login));
    return 0;
}
