// ctest-labels: unit
#include "platform/WiFiSsid.h"
#include "support/FakeClock.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vantorel;

// Tests the Wi-Fi network-name sources: parsers for the text printed by the Linux and Windows
// network tools, a system query that runs a script named nmcli placed first on PATH, and a wrapper
// that asks an inner source again only when a network stamp changes, the stamp is empty, or its
// cached answer has reached a refresh age. Parser rows feed raw tool text and expect the name, or
// an empty string when none is active. The wrapper test drives time with a fake clock and counts
// calls to the inner source.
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
        // The C++ literal gives the tool text Home\:5G\\x, whose escapes unfold to Home:5G\x, so
        // an escaped colon belongs to the name rather than ending the field.
        QTest::newRow("escaped colon and backslash") << "yes:Home\\:5G\\\\x\n" << "Home:5G\\x";
        // Leading and trailing spaces are part of the name here, unlike the netsh parser, which
        // trims them.
        QTest::newRow("spaces kept") << "yes: My Net \n" << " My Net ";
        QTest::newRow("crlf") << "yes:Vantorel_Config\r\n" << "Vantorel_Config";
        QTest::newRow("error text") << "Error: NetworkManager is not running.\n" << "";
        // An active line with no name gives the same empty result as no active network at all.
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
        // The script exits 1 unless called with exactly these arguments, so this row also checks
        // the command line the source passes.
        QTest::newRow("answers") << "[ \"$*\" = \"-t -f active,ssid dev wifi\" ] || exit 1\n"
                                    "echo 'no:Other'; echo 'yes:Vantorel_Config'\n"
                                 << 30000 << "Vantorel_Config";
        // The script prints a valid active line and then sleeps, so the expected empty result
        // shows that output printed before the 300 ms budget runs out is still discarded.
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
        // Prepending the temporary directory makes the script shadow any real nmcli on the
        // machine.
        qputenv("PATH", dir.path().toLocal8Bit() + ":" + path);
        SystemWiFiSsidSource source(budgetMs);
        const QString ssid = source.GetCurrentWiFiSSID();
        // PATH is restored right after the query so later rows and tests do not pick up this
        // script.
        qputenv("PATH", path);
        QTEST(ssid, "ssid");
    }
#endif

    // The port timer asks every second: the system is asked again only when the networks changed
    // (or the last answer grew old), and every time while they cannot be told.
    void changeGatedQuery_data()
    {
        QTest::addColumn<QByteArray>("stampBefore");
        QTest::addColumn<QByteArray>("stampAfter");
        QTest::addColumn<qint64>("afterMs");
        QTest::addColumn<int>("asked");
        QTest::addColumn<QString>("ssid");
        QTest::newRow("nothing changed") << QByteArray("wlan0:3 10.0.0.2;") << QByteArray("wlan0:3 10.0.0.2;")
                                         << qint64(1000) << 1 << "Home";
        QTest::newRow("joined another network") << QByteArray("wlan0:3 10.0.0.2;")
                                                << QByteArray("wlan0:3 192.168.185.2;") << qint64(1000) << 2
                                                << "Vantorel_Config";
        // Empty stamps mean the networks cannot be told apart, so the wrapper asks the system on
        // every call.
        QTest::newRow("networks unknown") << QByteArray() << QByteArray() << qint64(1000) << 2 << "Vantorel_Config";
        // Advancing by exactly kSsidRefreshMs already counts as grown old.
        QTest::newRow("answer grown old") << QByteArray("wlan0:3 10.0.0.2;") << QByteArray("wlan0:3 10.0.0.2;")
                                          << ChangeGatedWiFiSsidSource::kSsidRefreshMs << 2 << "Vantorel_Config";
    }
    void changeGatedQuery()
    {
        QFETCH(QByteArray, stampBefore);
        QFETCH(QByteArray, stampAfter);
        QFETCH(qint64, afterMs);
        struct TCounting final : IWiFiSsidSource {
            QStringList answers{QStringLiteral("Home"), QStringLiteral("Vantorel_Config")};
            int asked = 0;
            // The first call answers Home and every later call Vantorel_Config, so the second
            // result shows whether the wrapper asked again (asked 2) or reused its cache (asked 1,
            // Home).
            QString GetCurrentWiFiSSID() override { return answers.at(qMin(asked++, 1)); }
        };
        auto system = std::make_shared<TCounting>();
        test::FakeClock clock;
        QByteArray stamp = stampBefore;
        ChangeGatedWiFiSsidSource source(system, [&stamp] { return stamp; }, clock);
        QCOMPARE(source.GetCurrentWiFiSSID(), QStringLiteral("Home"));
        // Both the clock advance and the stamp change happen between the two calls, so the second
        // call sees them together.
        clock.Advance(afterMs);
        stamp = stampAfter;
        const QString ssid = source.GetCurrentWiFiSSID();
        QTEST(system->asked, "asked");
        QTEST(ssid, "ssid");
    }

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
        // The trailing space after the SSID is trimmed in the expected name.
        QTest::newRow("connected") << connected << "Vantorel_Config";
        const QString bssidFirst = QStringLiteral(
            "    AP BSSID               : 02:11:22:33:44:55\r\n"
            "    SSID                   : Home Net\r\n");
        // The AP BSSID line also contains SSID, and must not be taken as the network name.
        QTest::newRow("bssid line first") << bssidFirst << "Home Net";
        QTest::newRow("disconnected") << QStringLiteral("    State                  : disconnected\r\n")
                                      << "";
        // When netsh refuses for lack of location permission, the parser returns the marker text
        // localization OFF even though an SSID line follows.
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
