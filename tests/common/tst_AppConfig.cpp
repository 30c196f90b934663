// ctest-labels: unit
#include "common/AppConfig.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vantorel;

class TestAppConfig : public QObject {
    Q_OBJECT
private slots:
    void defaultsHaveNoSecret()
    {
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
        write(beside, "[database]\nhost=10.1.1.1\nport=3307\nname=prod\n[device]\nport=8080\n");
        write(user, "[database]\nport=3308\nuser=alice\n[device]\nport=99999\n");
        QProcessEnvironment env;
        env.insert("VANTOREL_DB_USER", "bob");
        env.insert("VANTOREL_DEVICE_HOST", "127.0.0.1");
        env.insert("VANTOREL_STATUS_PORT", "not-a-port");
        const TAppConfig c = TAppConfig::Load({beside, user, dir.filePath("missing.ini")}, env);
        QCOMPARE(c.database.host, QStringLiteral("10.1.1.1"));
        QCOMPARE(c.database.port, 3308);
        QCOMPARE(c.database.name, QStringLiteral("prod"));
        QCOMPARE(c.database.user, QStringLiteral("bob"));
        QCOMPARE(c.device.host, QStringLiteral("127.0.0.1"));
        QCOMPARE(c.device.port, 8080);       // 99999 is no port: the earlier value stays
        QCOMPARE(c.device.statusPort, 3234);
    }
};

QTEST_GUILESS_MAIN(TestAppConfig)
#include "tst_AppConfig.moc"
