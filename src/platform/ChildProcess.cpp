/*
 * Keeps descriptors from being inherited by started programs: close-on-exec on Unix, or a cleared
 * inherit flag on Windows. This is done either for one descriptor or for every descriptor above
 * the standard channels. StartWithoutInheritance installs the bulk marking as a QProcess child
 * modifier, so it runs in the child between fork and exec.
 */
#include "platform/ChildProcess.h"

#include <QProcess>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <windows.h>
#endif

namespace vantorel {

void KeepFromChildren(qintptr descriptor)
{
#if defined(Q_OS_UNIX)
    // Negative descriptors are ignored.
    if (descriptor < 0) return;
    const int fd = int(descriptor);
    const int flags = fcntl(fd, F_GETFD);
    if (flags >= 0 && !(flags & FD_CLOEXEC)) fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
#elif defined(Q_OS_WIN)
    SetHandleInformation(reinterpret_cast<HANDLE>(descriptor), HANDLE_FLAG_INHERIT, 0);
#else
    Q_UNUSED(descriptor);
#endif
}

void KeepAllFromChildren()
{
#if defined(Q_OS_UNIX)
    // Only calls that are safe between fork and exec.
#if defined(CLOSE_RANGE_CLOEXEC)
    if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
#endif
    rlimit limit{};
    // The scan bound is the soft limit capped at 1048576, or 65536 when the limit is unlimited or
    // unreadable. For example, a limit of 1024 checks descriptors 3 to 1023.
    const int last = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                         ? int(qMin<rlim_t>(limit.rlim_cur, 1 << 20))
                         : 1 << 16;
    for (int fd = 3; fd < last; ++fd) {
        const int flags = fcntl(fd, F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC)) fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
#endif
}

void StartWithoutInheritance([[maybe_unused]] QProcess &process)
{
#if defined(Q_OS_UNIX)
    // On other platforms the process starts unchanged.
    process.setChildProcessModifier(KeepAllFromChildren);
#endif
}

}  // namespace vantorel
