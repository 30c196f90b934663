#pragma once
// The programs a test starts (simulator, demo planner, FTP server, browser) end with the test
// process however it ends: a crash or SIGKILL runs no destructor, so the system signals them.
#include <QProcess>

namespace vantorel::test {

// Call before `process` starts, on a thread that lives as long as the test (the system signals
// the child when the thread that started it ends): the child gets SIGKILL when the test process
// ends.
void EndWithThisProcess(QProcess &process);

// Starts a program that starts programs of its own (a browser) under a shell that leads a process
// group of their own: when the test process ends, the shell ends the whole group at once, before
// any of them can act on the end of another (write into a folder that is going). Its process id
// is the group's.
void StartGroupEndingWithThisProcess(QProcess &process, const QString &program, const QStringList &args);

// Ends the process group `group` that `leader` leads (its process id while it ran), every
// process in it, and waits (up to `timeoutMs`) until none of them runs.
void EndProcessGroup(QProcess &leader, qint64 group, int timeoutMs = 10000);

}  // namespace vantorel::test
