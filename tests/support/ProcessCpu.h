#pragma once
// The CPU time another process has used so far, as the scheduler counts it for each of its
// threads (/proc/PID/task/*/schedstat, in nanoseconds). The clock ticks of /proc/PID/stat (10 ms)
// are too coarse for a display server that runs a few milliseconds a second: over 10 s they move
// in steps of a tenth of a percent of a core. The measurements read the display server's this way.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <sys/types.h>
#include <unistd.h>

namespace vantorel::test {

// Seconds; 0 when the process cannot be read.
inline double ProcessCpuSeconds(pid_t pid)
{
    if (pid <= 0) return 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    double nanoseconds = 0;
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedstat(tasks.filePath(task + QStringLiteral("/schedstat")));
        if (schedstat.open(QIODevice::ReadOnly)) nanoseconds += schedstat.readAll().split(' ').value(0).toDouble();
    }
    return nanoseconds / 1e9;
}

}  // namespace vantorel::test
