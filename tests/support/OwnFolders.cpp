// Linked into every test executable: the process runs with a home, configuration, data, cache,
// documents and temporary folder of its own, made afresh in the temporary folder, so that no test
// reads or writes the user's settings, start-up log, option snapshots or downloads, whether ctest
// or a developer started it. The programs a test starts (simulator, planner, FTP server, browser)
// inherit the folders. They all go when the process ends, however it ends: at exit, and after a
// crash or SIGKILL, which run no destructor, by a watcher that the end of the process wakes.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// A shell whose background job reads a pipe that only this process and the programs it starts can
// write to: the read ends when the last of them is gone, whatever ended them, and the job removes
// the folder, into which none of them can write any more. The job runs in a session of its own
// and outlives the shell, so a test runner that ends the test's process tree or group does not
// stop it before it has removed the folder.
bool RemoveWhenThisProcessEnds(const QString &folder)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, ends[0], 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    const QByteArray path = QFile::encodeName(folder);
    const char *argv[] = {"sh", "-c", "(cat <&3 >/dev/null; exec rm -rf -- \"$1\") & exit 0", "sh", path.constData(),
                          nullptr};
    pid_t shell = 0;
    const int spawned = ::posix_spawn(&shell, "/bin/sh", &actions, &attributes, const_cast<char **>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(ends[0]);
    if (spawned != 0) {
        ::close(ends[1]);
        return false;
    }
    ::waitpid(shell, nullptr, 0);
    // Every program the test starts from now on holds the write end too.
    return ::fcntl(ends[1], F_SETFD, 0) == 0;
}

class OwnFolders {
public:
    OwnFolders()
    {
        if (!root_.isValid() || !RemoveWhenThisProcessEnds(root_.path())) {
            std::fprintf(stderr, "cannot make the test's own folders: %s\n", qPrintable(root_.errorString()));
            std::exit(1);
        }
        Set("HOME", QString());
        Set("XDG_CONFIG_HOME", QStringLiteral(".config"));
        Set("XDG_DATA_HOME", QStringLiteral(".local/share"));
        Set("XDG_CACHE_HOME", QStringLiteral(".cache"));
        Set("XDG_STATE_HOME", QStringLiteral(".local/state"));
        Set("VANTOREL_DOCUMENTS_DIR", QStringLiteral("Documents"));
        Set("TMPDIR", QStringLiteral("tmp"));
    }

private:
    void Set(const char *variable, const QString &folder)
    {
        const QString path = folder.isEmpty() ? root_.path() : root_.filePath(folder);
        QDir().mkpath(path);
        qputenv(variable, QFile::encodeName(path));
    }

    // A short name: a test's child test process nests its folder in this one's temporary folder,
    // and a program's local socket there (the browser's) must fit the system's 107 bytes.
    QTemporaryDir root_{QDir::tempPath() + QStringLiteral("/vt-XXXXXX")};
};

const OwnFolders ownFolders;

}  // namespace
