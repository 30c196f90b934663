// Linked into every test executable: the process runs with a home, configuration, data, cache
// and documents folder of its own, made afresh in the temporary folder and removed at exit, so
// that no test reads or writes the user's settings, start-up log, option snapshots or downloads,
// whether ctest or a developer started it. The programs a test starts (simulator, planner, FTP
// server, browser) inherit the folders.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

class OwnFolders {
public:
    OwnFolders()
    {
        if (!root_.isValid()) {
            std::fprintf(stderr, "cannot make the test's own folders: %s\n", qPrintable(root_.errorString()));
            std::exit(1);
        }
        Set("HOME", QString());
        Set("XDG_CONFIG_HOME", QStringLiteral(".config"));
        Set("XDG_DATA_HOME", QStringLiteral(".local/share"));
        Set("XDG_CACHE_HOME", QStringLiteral(".cache"));
        Set("XDG_STATE_HOME", QStringLiteral(".local/state"));
        Set("VANTOREL_DOCUMENTS_DIR", QStringLiteral("Documents"));
    }

private:
    void Set(const char *variable, const QString &folder)
    {
        const QString path = folder.isEmpty() ? root_.path() : root_.filePath(folder);
        QDir().mkpath(path);
        qputenv(variable, QFile::encodeName(path));
    }

    QTemporaryDir root_{QDir::tempPath() + QStringLiteral("/vantorel-test-XXXXXX")};
};

const OwnFolders ownFolders;

}  // namespace
