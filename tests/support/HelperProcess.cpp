#include "support/HelperProcess.h"

#include <QTest>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace vantorel::test {

namespace {

// Runs in the child between fork and exec: only calls that are safe there.
void AskForDeathSignal(QProcess &process, int signal, bool ownGroup)
{
    const pid_t test = ::getpid();
    process.setChildProcessModifier([test, signal, ownGroup] {
        if (ownGroup) ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, signal);
        // The test ended before the signal was asked for: nobody would send it.
        if (::getppid() != test) ::_exit(127);
    });
}

}  // namespace

void EndWithThisProcess(QProcess &process)
{
    AskForDeathSignal(process, SIGKILL, false);
}

void StartGroupEndingWithThisProcess(QProcess &process, const QString &program, const QStringList &args)
{
    AskForDeathSignal(process, SIGTERM, true);
    process.start(QStringLiteral("/bin/sh"),
                  QStringList{QStringLiteral("-c"), QStringLiteral("trap 'kill -KILL 0' TERM; \"$0\" \"$@\" & wait $!"),
                              program}
                      + args);
}

void EndProcessGroup(QProcess &leader, qint64 group, int timeoutMs)
{
    if (group <= 0) return;
    ::kill(pid_t(-group), SIGKILL);
    leader.waitForFinished(timeoutMs);
    // The group's other members are reaped by whoever inherited them; they are gone once the
    // group can no longer be signalled.
    (void)QTest::qWaitFor([group] { return ::kill(pid_t(-group), 0) != 0; }, timeoutMs);
}

}  // namespace vantorel::test
