#pragma once
// The CPU time another process has used so far, as its own process counts it: the user and
// system time of all its threads in /proc/PID/stat, in the system's clock ticks (10 ms: figures
// from it are taken over seconds). The measurements read the display server's this way.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <sys/types.h>
#include <unistd.h>

namespace vantorel::test {

// Seconds; 0 when the process cannot be read.
inline double ProcessCpuSeconds(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly)) return 0;
    // After the command's name in parentheses: state, ppid, ... utime (the 12th), stime.
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 1).trimmed().split(' ');
    return double(fields.value(11).toLongLong() + fields.value(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

}  // namespace vantorel::test
