/*
 * Turns off core files, then ends the process the named way; an unknown name matches no check and
 * returns.
 */
#include "support/ProcessEnd.h"

#include <QtGlobal>

#include <csignal>
#include <cstdlib>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace vantorel::test {

void EndThisProcess(const QString &how)
{
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    if (how == QLatin1String("quick-exit")) std::quick_exit(0);
    if (how == QLatin1String("abort")) std::abort();
    if (how == QLatin1String("qfatal")) qFatal("ended by the test");
    if (how == QLatin1String("killed")) ::kill(::getpid(), SIGKILL);
    if (how == QLatin1String("segfault")) {
        // The default action is put back so a handler set earlier does not take the fault; the
        // write to a PROT_NONE page then ends the process.
        std::signal(SIGSEGV, SIG_DFL);
        // A write to a page the process may not touch.
        void *page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        *static_cast<volatile char *>(page) = 1;
    }
}

}  // namespace vantorel::test
