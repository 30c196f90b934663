// ctest-labels: unit
#include "platform/WiFiSsid.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vantorel;

class TestWiFiSsid : public QObject {
    Q_OBJECT
private slots:
    void nmcli_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("ssid");
        QTest::newRow("active second") << "no:Neighbour\nyes:Vantorel_Config\nno:Other\n"
                                       << "Vantorel_Config";
        QTest::newRow("none active") << "no:Neighbour\nno:Other\n" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("escaped colon and backslash") << "yes:Home\\:5G\\\\x\n" << "Home:5G\\x";
        QTest::newRow("spaces kept") << "yes: My Net \n" << " My Net ";
        QTest::newRow("crlf") << "yes:Vantorel_Config\r\n" << "Vantorel_Config";
        QTest::newRow("error text") << "Error: NetworkManager is not running.\n" << "";
        QTest::newRow("hidden active network") << "yes:\n" << "";
    }
    void nmcli()
    {
        QFETCH(QString, output);
        QTEST(ParseNmcliActiveSsid(output), "ssid");
    }

#ifndef Q_OS_WIN
    // The system query runs the network tool found on PATH; here a stand-in script.
    void systemQuery_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("budgetMs");  // generous unless the row is about the budget
        QTest::addColumn<QString>("ssid");
        QTest::newRow("answers") << "[ \"$*\" = \"-t -f active,ssid dev wifi\" ] || exit 1\n"
                                    "echo 'no:Other'; echo 'yes:Vantorel_Config'\n"
                                 << 30000 << "Vantorel_Config";
        QTest::newRow("hangs past the budget") << "echo 'yes:Vantorel_Config'; exec sleep 30\n" << 300 << "";
        QTest::newRow("fails") << "echo 'Error: NetworkManager is not running.' >&2; exit 8\n" << 30000
                               << "";
    }
    void systemQuery()
    {
        QFETCH(QString, script);
        QFETCH(int, budgetMs);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile tool(dir.filePath(QStringLiteral("nmcli")));
        QVERIFY(tool.open(QIODevice::WriteOnly));
        tool.write("#!/bin/sh\n" + script.toUtf8());
        tool.close();
        tool.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", dir.path().toLocal8Bit() + ":" + path);
        SystemWiFiSsidSource source(budgetMs);
        const QString ssid = source.GetCurrentWiFiSSID();
        qputenv("PATH", path);
        QTEST(ssid, "ssid");
    }
#endif

    void netsh_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("ssid");
        const QString connected = QStringLiteral(
            "\r\nThere is 1 interface on the system: \r\n\r\n"
            "    Name                   : Wi-Fi\r\n"
            "    State                  : connected\r\n"
            "    SSID                   : Vantorel_Config \r\n"
            "    BSSID                  : 02:11:22:33:44:55\r\n"
            "    Network type           : Infrastructure\r\n");
        QTest::newRow("connected") << connected << "Vantorel_Config";
        const QString bssidFirst = QStringLiteral(
            "    AP BSSID               : 02:11:22:33:44:55\r\n"
            "    SSID                   : Home Net\r\n");
        QTest::newRow("bssid line first") << bssidFirst << "Home Net";
        QTest::newRow("disconnected") << QStringLiteral("    State                  : disconnected\r\n")
                                      << "";
        QTest::newRow("location refused")
            << QStringLiteral("Network shell commands need location permission to access WLAN "
                              "information.\r\n    SSID : Home\r\n")
            << "localization OFF";
        QTest::newRow("empty") << "" << "";
    }
    void netsh()
    {
        QFETCH(QString, output);
        QTEST(ParseNetshSsid(output), "ssid");
    }
};

QTEST_MAIN(TestWiFiSsid)
#include "tst_WiFiSsid.moc"
