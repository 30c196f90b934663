// ctest-labels: db gui e2e
// What the demo writes stays in its folder: the program started as scripts/run.sh starts it, with
// the demo's variables (scripts/demo-env.sh) and a home of the user's own that was empty, logs in
// the demo's first account and downloads into its firmware folder. Afterwards the home holds the
// demo's folder and nothing else: no settings, start-up log, option snapshots, downloads, caches,
// state, temporary or runtime files of the program or the libraries under it landed in the user's
// own folders or the system's temporary folder (here an empty one of the home's, and a session
// without a runtime folder, where Qt would make one in the temporary folder).
#include "app/AppWindows.h"
#include "app/ProgramEnd.h"
#include "app/ProgramStart.h"
#include "app/Vantore.h"
#include "common/AppConfig.h"
#include "monitoring/Accounts.h"
#include "monitoring/ui/PinForm.h"
#include "settings/InverterOptionsSnapshot.h"
#include "setup/UpdateCheck.h"
#include "support/DemoDatabase.h"
#include "support/DemoPlannerProcess.h"
#include "support/HelperProcess.h"
#include "support/MariaDbFixture.h"
#include "support/ProgramUnderTest.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace vantorel;
using namespace vantorel::test;

namespace {

constexpr const char *kAsTheDemo = "--as-the-demo";

// The child: the user's environment with HOME alone (every test process has folders of its own
// set, which the user's session does not), the demo's variables over it, then the program's run.
int RunAsTheDemo(int argc, char *argv[])
{
    qputenv("HOME", argv[2]);
    for (const char *folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                               "XDG_RUNTIME_DIR", "VANTOREL_DOCUMENTS_DIR", "APPDATA"})
        qunsetenv(folder);
    for (int i = 3; i < argc; ++i) {
        const QByteArray assignment(argv[i]);
        const qsizetype equals = assignment.indexOf('=');
        if (equals > 0) qputenv(assignment.left(equals).constData(), assignment.mid(equals + 1));
    }
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    const auto fail = [](const char *why) {
        std::fprintf(stderr, "the demo's run stopped: %s\n", why);
        return 1;
    };
    PrepareApplication();
    std::unique_ptr<TAppWindows> windows = OpenProgramWindows();
    if (!QTest::qWaitFor([&] { return windows->Complete(); }, 30000)) return fail("the windows were not created");
    FillDemoLogins(*windows, 1);
    if (!PressLogin(*windows) || !windows->Form1->IsLoginOK) return fail("the login did not succeed");
    TForm1 *main = windows->Form1;
    if (!QTest::qWaitFor([main] { return !main->FormShowInProgress && main->FMarketPriceResult != prNotRead; }, 30000))
        return fail("the start-up reads did not end");
    // The account's inverter settings, read at the start, are kept on file.
    const QString options =
        InverterOptionsFilePath(TAppConfig::Current().documentsDir, TAccounts::Instance().snapshot().CurrentLogin());
    if (!QTest::qWaitFor([&options] { return QFileInfo::exists(options); }, 30000))
        return fail("the inverter settings were not filed");
    // The update window's downloads go to this folder.
    QFile download(QDir(FirmwareFolder()).filePath(QStringLiteral("VT_7121.hex")));
    if (!download.open(QIODevice::WriteOnly) || download.write(":00000001FF\n") < 0) return fail("no download");
    download.close();
    main->close();
    QCoreApplication::processEvents();
    EndRun(std::move(windows));
    return 0;
}

}  // namespace

class TestDemoFolders : public QObject {
    Q_OBJECT

    MariaDbFixture db_;

    // The variables scripts/run.sh takes for the demo in `demo`, in a session with the runtime
    // folder `runtime` (none when empty).
    static QStringList DemoVariables(const QString &demo, const QString &runtime = QString())
    {
        QProcess script;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        if (!runtime.isEmpty()) env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        script.setProcessEnvironment(env);
        script.start(QStringLiteral("bash"), {QStringLiteral(VANTOREL_SOURCE_DIR "/scripts/demo-env.sh"), demo});
        if (!script.waitForFinished(30000) || script.exitCode() != 0) return {};
        return QString::fromLocal8Bit(script.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private slots:
    void init() { VANTOREL_CREATE_TEST_DATABASE(db_); }

    // Temporary files go to the demo's folder, and so do runtime files where the session has no
    // runtime folder (Qt would make one in /tmp); a session's own is kept, as its display and
    // services are reached there.
    void temporaryAndRuntimeFolders_data()
    {
        QTest::addColumn<bool>("sessionHasOne");
        QTest::newRow("session without a runtime folder") << false;
        QTest::newRow("session with its runtime folder") << true;
    }
    void temporaryAndRuntimeFolders()
    {
        QFETCH(bool, sessionHasOne);
        QTemporaryDir home, session;
        QVERIFY(home.isValid() && session.isValid());
        const QString demo = QDir(home.filePath(QStringLiteral(".demo"))).absolutePath();
        const QStringList variables = DemoVariables(demo, sessionHasOne ? session.path() : QString());
        QVERIFY(variables.contains(QStringLiteral("TMPDIR=") + demo + QStringLiteral("/tmp")));
        QVERIFY(QFileInfo(demo + QStringLiteral("/tmp")).isDir());
        const QStringList runtime = variables.filter(QRegularExpression(QStringLiteral("^XDG_RUNTIME_DIR=")));
        if (sessionHasOne) {
            QVERIFY(runtime.isEmpty());
            return;
        }
        QCOMPARE(runtime, QStringList{QStringLiteral("XDG_RUNTIME_DIR=") + demo + QStringLiteral("/runtime")});
        // Qt takes a runtime folder only when its owner alone may enter it.
        const QFile::Permissions permissions = QFileInfo(demo + QStringLiteral("/runtime")).permissions();
        QVERIFY(permissions.testFlags(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(!(permissions & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                 QFile::WriteOther | QFile::ExeOther)));
    }

    void everythingTheDemoWritesStaysInItsFolder()
    {
        QVERIFY(BuildDemoDatabase(db_.config()));
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString demo = home.filePath(QStringLiteral("vantorel/.demo"));
        const QStringList variables = DemoVariables(demo);
        QVERIFY(!variables.isEmpty());

        // The system's temporary folder, as the demo's programs would find it.
        const QString systemTemp = home.filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(systemTemp));

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(ProgramDatabaseEnvironment(db_.config()));
        env.insert(QStringLiteral("TMPDIR"), systemTemp);
        child.setProcessEnvironment(env);
        EndWithThisProcess(child);
        child.start(QCoreApplication::applicationFilePath(),
                    QStringList{QString::fromLatin1(kAsTheDemo), home.path()} + variables);
        QVERIFY(child.waitForFinished(120000));
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 child.readAllStandardError().constData());

        // The program wrote what a demo run writes, in the demo's folder.
        for (const char *written : {"config/Vantorel/settings.ini", "documents/Vantorel-startup.log",
                                    "documents/Vantorel_InverterOptions", "data/Vantorel/VT_7121.hex"})
            QVERIFY2(QFileInfo::exists(QDir(demo).filePath(QLatin1String(written))), written);
        // Nothing else in the home but the way to the demo's folder.
        const QString inside = QDir(demo).absolutePath() + QLatin1Char('/');
        QStringList outside;
        QDirIterator entries(home.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            const QString path = entries.next();
            if (!(path + QLatin1Char('/')).startsWith(inside) && !inside.startsWith(path + QLatin1Char('/'))
                && path != systemTemp)
                outside << path;
        }
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QLatin1Char('\n'))));
    }
};

int main(int argc, char *argv[])
{
    if (argc >= 3 && qstrcmp(argv[1], kAsTheDemo) == 0) return RunAsTheDemo(argc, argv);
    QApplication app(argc, argv);
    TestDemoFolders test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_DemoFolders.moc"
