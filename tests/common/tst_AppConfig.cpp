// ctest-labels: unit
#include "common/AppConfig.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vantorel;

// Each slot builds its config only through TAppConfig::Load, passing its own file list and its own
// QProcessEnvironment rather than the process's environment.
class TestAppConfig : public QObject {
    Q_OBJECT
private slots:
    void defaultsHaveNoSecret()
    {
        // With no files and an empty environment, Load has to fall back to built-in values, and
        // both passwords stay empty, so no secret is part of the defaults.
        const TAppConfig c = TAppConfig::Load({}, QProcessEnvironment());
        QCOMPARE(c.database.host, QStringLiteral("127.0.0.1"));
        QCOMPARE(c.database.port, 3306);
        QCOMPARE(c.database.user, QStringLiteral("vantorel"));
        QVERIFY(c.database.password.isEmpty());
        QCOMPARE(c.updateServer.user, QStringLiteral("anonymous"));
        QVERIFY(c.updateServer.password.isEmpty());
        QCOMPARE(c.device.uploadPort, 3233);
        QCOMPARE(c.device.statusPort, 3234);
    }

    void laterSourcesWin()
    {
        QTemporaryDir dir;
        const QString beside = dir.filePath("beside.ini");
        const QString user = dir.filePath("user.ini");
        auto write = [](const QString &path, const QByteArray &text) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
        };
        // Sources apply in order: beside.ini, then user.ini, then the environment, and each valid
        // later value replaces the earlier one. For example, port goes 3307 then 3308, while host
        // comes only from beside.ini.
        write(beside, "[database]\nhost=10.1.1.1\nport=3307\nname=prod\n[device]\nport=8080\n");
        write(user, "[database]\nport=3308\nuser=alice\n[device]\nport=99999\n");
        QProcessEnvironment env;
        env.insert("VANTOREL_DB_USER", "bob");
        env.insert("VANTOREL_DEVICE_HOST", "127.0.0.1");
        env.insert("VANTOREL_STATUS_PORT", "not-a-port");
        // missing.ini does not exist, so an absent file in the list must be skipped without
        // disturbing the values already read.
        const TAppConfig c = TAppConfig::Load({beside, user, dir.filePath("missing.ini")}, env);
        QCOMPARE(c.database.host, QStringLiteral("10.1.1.1"));
        QCOMPARE(c.database.port, 3308);
        QCOMPARE(c.database.name, QStringLiteral("prod"));
        QCOMPARE(c.database.user, QStringLiteral("bob"));
        QCOMPARE(c.device.host, QStringLiteral("127.0.0.1"));
        QCOMPARE(c.device.port, 8080);       // 99999 is no port: the earlier value stays
        QCOMPARE(c.device.statusPort, 3234);
    }

    // Rows trace the idle-close time: a default of 30, then 45 from the INI file, then 20 from the
    // variable. A zero or a non-number is ignored, so the value before it stays.
    void idleCloseSeconds_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("variable");
        QTest::addColumn<int>("seconds");
        QTest::newRow("default") << QByteArray() << QString() << 30;
        QTest::newRow("ini") << QByteArray("[database]\nidle_close_seconds=45\n") << QString() << 45;
        QTest::newRow("variable wins") << QByteArray("[database]\nidle_close_seconds=45\n") << "20" << 20;
        QTest::newRow("zero is no time: the earlier value stays") << QByteArray("[database]\nidle_close_seconds=45\n")
                                                                   << "0" << 45;
        QTest::newRow("not a number") << QByteArray() << "soon" << 30;
    }
    void idleCloseSeconds()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, variable);
        QFETCH(int, seconds);
        QTemporaryDir dir;
        const QString file = dir.filePath("vantorel.ini");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ini);
        f.close();
        QProcessEnvironment env;
        // A null QString, as in rows "default" and "ini", leaves the variable unset, which is not
        // the same as setting it to an empty string.
        if (!variable.isNull()) env.insert("VANTOREL_DB_IDLE_CLOSE_SECONDS", variable);
        QCOMPARE(TAppConfig::Load({file}, env).database.idleCloseSeconds, seconds);
    }
};

QTEST_GUILESS_MAIN(TestAppConfig)
#include "tst_AppConfig.moc"
