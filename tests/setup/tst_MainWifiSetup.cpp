// ctest-labels: device
// The main window's Wi-Fi set-up: the Configure button's checks, the USB exchange over a pty
// and a scripted port, and the access-point exchange against a loopback access point.
#include "setup/MainWifiSetup.h"

#include "common/Clock.h"
#include "platform/QtSerialPortLink.h"
#include "platform/WiFiSsid.h"
#include "setup/MainWifiFrames.h"
#include "support/FakeAccessPoint.h"
#include "support/FakeClock.h"
#include "support/PtySerialDevice.h"
#include "support/ScriptedSerialPort.h"

#include <QTcpServer>
#include <QtTest>

using namespace vantorel;
using namespace vantorel::test;

namespace {

QByteArray Hex(const char *text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

class FixedSsid final : public IWiFiSsidSource {
public:
    explicit FixedSsid(QString ssid) : ssid_(std::move(ssid)) {}
    QString GetCurrentWiFiSSID() override { return ssid_; }

private:
    QString ssid_;
};

TMainWifiInput Input(bool staticIp = false)
{
    return {QStringLiteral("HomeNet"), QStringLiteral("secret123"), QStringLiteral("192.168.1.50"),
            QStringLiteral("192.168.1.1"), staticIp, true};
}

const TSerialTimeouts kEarlier{11, 22, 33, 44, 55};

// The interim status lines a job reports, English and Polish side by side.
struct ProgressLog {
    QStringList en;
    QStringList pl;
    TMainWifiProgress Sink()
    {
        return [this](const TBiText &line) {
            en << line.en;
            pl << line.pl;
        };
    }
};

}  // namespace

class tst_MainWifiSetup : public QObject {
    Q_OBJECT

private slots:
    void checks_data()
    {
        QTest::addColumn<QString>("ssid");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<bool>("staticIp");
        QTest::addColumn<QString>("refusalEn");
        QTest::addColumn<QString>("refusalPl");
        QTest::newRow("29 characters") << QString(29, u's') << "secret123" << "1.2.3.4" << true << "" << "";
        QTest::newRow("30 character SSID") << QString(30, u's') << "secret123" << "1.2.3.4" << true
                                           << "Network Name SSID max 29 characters. Please use a different SSID."
                                           << "Nazwa sieci SSID max 29 znaków. Proszę wprowadzić inną nazwę.";
        QTest::newRow("30 character password") << "HomeNet" << QString(30, u'p') << "1.2.3.4" << true
                                               << "Network Password max 29 characters. Please use a different password."
                                               << "Hasło do Wi-Fi max 29 znaków. Proszę wprowadzić inne hasło.";
        QTest::newRow("long static IP") << "HomeNet" << "secret123" << QString(17, u'1') << true
                                        << "Network IP max 16 characters. Please use a different IP."
                                        << "Adres IP max 16 znaków. Proszę wprowadzić inne IP.";
        QTest::newRow("long IP, dynamic") << "HomeNet" << "secret123" << QString(20, u'1') << false << "" << "";
        QTest::newRow("stored placeholder") << "HomeNet" << "********" << "1.2.3.4" << false
                                            << "Enter the Wi-Fi network password." << "Wpisz hasło sieci Wi-Fi.";
        QTest::newRow("open network") << "HomeNet" << "" << "1.2.3.4" << false << "" << "";
        QTest::newRow("empty SSID") << "" << "secret123" << "1.2.3.4" << false << "Enter the network name SSID."
                                    << "Wpisz nazwę sieci SSID.";

        // One byte per character: Latin-1 letters go as they are, anything above is refused, not cut.
        QTest::newRow("Latin-1 letters") << QStringLiteral("Café Ósemka") << QStringLiteral("haslo-óé12")
                                         << "1.2.3.4" << false << "" << "";
        QTest::newRow("Polish letter in SSID")
            << QStringLiteral("Łódź1234") << "secret123" << "1.2.3.4" << false
            << QStringLiteral("The network name SSID holds the character \u201cŁ\u201d, which cannot be sent: this set-up "
                              "sends one byte per character (characters up to U+00FF). Change the name or use the "
                              "configuration wizard.")
            << QStringLiteral("Nazwa sieci SSID zawiera znak „Ł”, którego nie można wysłać: ta konfiguracja przesyła "
                              "jeden bajt na znak (znaki do U+00FF). Zmień nazwę albo użyj kreatora konfiguracji.");
        QTest::newRow("emoji in SSID") << QStringLiteral("Dom\U0001F600") << "secret123" << "1.2.3.4" << false
                                       << QStringLiteral("The network name SSID holds the character \u201c\U0001F600\u201d, "
                                                         "which cannot be sent: this set-up sends one byte per character "
                                                         "(characters up to U+00FF). Change the name or use the "
                                                         "configuration wizard.")
                                       << QStringLiteral("Nazwa sieci SSID zawiera znak „\U0001F600”, którego nie można "
                                                         "wysłać: ta konfiguracja przesyła jeden bajt na znak (znaki do "
                                                         "U+00FF). Zmień nazwę albo użyj kreatora konfiguracji.");
        const QString passwordBeyond =
            "The Wi-Fi password holds a character that cannot be sent: this set-up sends one byte per character "
            "(characters up to U+00FF). Change the password or use the configuration wizard.";
        const QString passwordBeyondPl = QStringLiteral(
            "Hasło do Wi-Fi zawiera znak, którego nie można wysłać: ta konfiguracja przesyła jeden bajt na znak "
            "(znaki do U+00FF). Zmień hasło albo użyj kreatora konfiguracji.");
        QTest::newRow("emoji in password") << "HomeNet" << QStringLiteral("secret\U0001F600") << "1.2.3.4" << false
                                           << passwordBeyond << passwordBeyondPl;
        QTest::newRow("euro sign in password") << "HomeNet" << QStringLiteral("secret€12") << "1.2.3.4" << false
                                               << passwordBeyond << passwordBeyondPl;

        // What the wizard refuses, the Configure button refuses with the wizard's words.
        const QString firmware = "Current firmware does not support double quotes, backslashes or control characters "
                                 "in Wi-Fi credentials.";
        const QString firmwarePl = "Obecne firmware nie obsluguje cudzyslowu, ukosnika wstecznego ani znakow "
                                   "sterujacych w danych Wi-Fi.";
        QTest::newRow("quote in SSID") << "Home\"Net" << "secret123" << "1.2.3.4" << false << firmware << firmwarePl;
        QTest::newRow("backslash in password") << "HomeNet" << "sec\\ret123" << "1.2.3.4" << false << firmware
                                               << firmwarePl;
        QTest::newRow("CR LF in SSID") << "Home\r\nNet" << "secret123" << "1.2.3.4" << false << firmware << firmwarePl;
        QTest::newRow("NUL in password") << "HomeNet" << QStringLiteral("secret") + QChar(0) + "123" << "1.2.3.4"
                                         << false << firmware << firmwarePl;
        QTest::newRow("DEL in SSID") << "Home\x7fNet" << "secret123" << "1.2.3.4" << false << firmware << firmwarePl;
    }
    void checks()
    {
        QFETCH(QString, ssid);
        QFETCH(QString, password);
        QFETCH(QString, ip);
        QFETCH(bool, staticIp);
        QFETCH(QString, refusalEn);
        QFETCH(QString, refusalPl);
        const std::optional<TBiText> refusal = CheckMainWifiInput({ssid, password, ip, QStringLiteral("1.2.3.4"), staticIp, true});
        QCOMPARE(refusal ? refusal->en : QString(), refusalEn);
        QCOMPARE(refusal ? refusal->pl : QString(), refusalPl);
        TMainWifiInput gateway{QStringLiteral("HomeNet"), QStringLiteral("secret123"), QStringLiteral("1.2.3.4"),
                               QString(17, u'1'), true, true};
        QCOMPARE(CheckMainWifiInput(gateway)->en,
                 QStringLiteral("Network Gateway max 16 characters. Please use a different Gateway."));
    }

    void usbOverThePty()
    {
        PtySerialDevice device;
        QVERIFY(device.IsValid());
        const TMainWifiInput in = Input(true);
        device.Answer(BuildMainUsbCredentialsFrame(in.ssid, in.password, true), Hex("AA 01"));
        device.Answer(BuildMainUsbNetworkFrame(in.ipText, in.gatewayText, true), Hex("AA 01"));
        QtSerialPortLink link;
        QVERIFY(link.Open(device.PortName()));
        link.SetTimeouts(kEarlier);
        const TMainWifiOutcome out = ConfigureMainWifiOverUsb(link, in, Clock::System());
        QVERIFY(out.ok);
        QVERIFY(out.showConfigInfo);
        QCOMPARE(out.status.en, QStringLiteral("Configured OK to Wi-Fi Network  HomeNet"));
        QCOMPARE(out.status.pl, QStringLiteral("Konfiguracja sieci Wi-Fi przeslana prawidlowo. HomeNet"));
        QCOMPARE(link.Timeouts(), kEarlier);
        QCOMPARE(device.Count(BuildMainUsbNetworkFrame(in.ipText, in.gatewayText, true)), 1);
    }

    void usbFailures_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<QString>("statusEn");
        QTest::newRow("no first reply") << QByteArray() << QByteArray() << "No response from device (1).";
        QTest::newRow("first refused") << Hex("AA 02") << QByteArray() << "Router Wi-Fi Configuration Failed! (1)";
        QTest::newRow("no second reply") << Hex("AA 01") << QByteArray() << "No response from device (2).";
        QTest::newRow("second header") << Hex("AA 01") << Hex("AB 01") << "Invalid response from device (header <> AA).";
        QTest::newRow("second AA 02") << Hex("AA 01") << Hex("AA 02") << "Router Wi-Fi Configuration Failed! (2)";
    }
    void usbFailures()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(QString, statusEn);
        FakeClock clock;
        ScriptedSerialPort port(&clock);
        port.SetTimeouts(kEarlier);
        port.QueueReply(first);
        port.QueueReply(second);
        const TMainWifiOutcome out = ConfigureMainWifiOverUsb(port, Input(), clock);
        QVERIFY(!out.ok);
        QCOMPARE(out.status.en, statusEn);
        QVERIFY(out.message && out.message->en == statusEn);
        QVERIFY(!out.showConfigInfo);
        QCOMPARE(port.Timeouts(), kEarlier);
        QCOMPARE(port.timeoutsSet.at(1), (TSerialTimeouts{kSerialTimeoutMaxDword, 0, 10000, 0, 10000}));
    }

    void accessPointSuccess()
    {
        FakeAccessPoint ap;
        const TMainWifiInput in = Input();
        const QByteArray frame = BuildMainAccessPointFrame(in.ssid, in.password, in.ipText, in.gatewayText, true, true);
        ap.Answer(frame, Hex("AA 01"));
        FixedSsid joined(QString::fromLatin1(kConfigAccessPointSsid));
        ProgressLog log;
        const TMainWifiOutcome out =
            ConfigureMainWifi(nullptr, joined, {ap.Host(), ap.Port()}, in, Clock::System(), log.Sink());
        QVERIFY(out.ok);
        QCOMPARE(log.en, QStringList{"Host Connected"});
        QCOMPARE(log.pl, QStringList{"Host Połączony"});
        QCOMPARE(out.status.en, QStringLiteral("Configured OK to Wi-Fi Network  HomeNet"));
        QCOMPARE(out.message->en, QStringLiteral("Configured OK to Wi-Fi Network  HomeNet  Please Restart Device!!!"));
        QCOMPARE(ap.Count(frame), 1);
    }

    void accessPointFailures_data()
    {
        QTest::addColumn<QString>("gateway");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("close");
        QTest::addColumn<QString>("statusStartEn");
        QTest::newRow("refused") << "192.168.1.1" << Hex("AA 00") << false << "Router Wi-Fi Configuration Failed";
        QTest::newRow("dropped") << "192.168.1.1" << QByteArray() << true << "Router Wi-Fi Configuration Failed";
        QTest::newRow("half reply, dropped") << "192.168.1.1" << Hex("AA") << true << "Router Wi-Fi Configuration Failed";
        QTest::newRow("three-part gateway") << "192.168.1" << QByteArray() << false
                                            << "Invalid IP address or gateway: Niepoprawny format adresu IP";
        QTest::newRow("gateway not a number") << "192.168.1.x" << QByteArray() << false << "Invalid IP address or gateway: ";
    }
    void accessPointFailures()
    {
        QFETCH(QString, gateway);
        QFETCH(QByteArray, reply);
        QFETCH(bool, close);
        QFETCH(QString, statusStartEn);
        FakeAccessPoint ap;
        TMainWifiInput in = Input();
        in.gatewayText = gateway;
        const bool parsable = !statusStartEn.startsWith(QLatin1String("Invalid"));
        if (parsable) ap.Answer(BuildMainAccessPointFrame(in.ssid, in.password, in.ipText, gateway, true, true), reply, close);
        FixedSsid joined(QString::fromLatin1(kConfigAccessPointSsid));
        ProgressLog log;
        const TMainWifiOutcome out =
            ConfigureMainWifi(nullptr, joined, {ap.Host(), ap.Port()}, in, Clock::System(), log.Sink());
        QVERIFY(!out.ok);
        QVERIFY2(out.status.en.startsWith(statusStartEn), qPrintable(out.status.en));
        QVERIFY(out.message);
        QVERIFY(!out.status.pl.isEmpty());
        QCOMPARE(ap.Connections(), parsable ? 1 : 0);
        // Connected, even when the exchange is lost afterwards; an unparsable address never connects.
        QCOMPARE(log.en, parsable ? QStringList{"Host Connected"} : QStringList{});
    }

    void accessPointNotReachable()
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        FakeClock clock;
        FixedSsid joined(QString::fromLatin1(kConfigAccessPointSsid));
        ProgressLog log;
        const TMainWifiOutcome out =
            ConfigureMainWifi(nullptr, joined, {QStringLiteral("127.0.0.1"), port}, Input(), clock, log.Sink());
        QVERIFY(!out.ok);
        QCOMPARE(out.status.en, QStringLiteral("Router Wi-Fi Configuration Failed, check SSID and password!"));
        QCOMPARE(clock.Elapsed(), 3 * 200);  // four attempts, 200 ms apart
        QCOMPARE(log.en, QStringList(4, QStringLiteral("Host Not Connected")));
        QCOMPARE(log.pl, QStringList(4, QStringLiteral("Host Niepołączony.")));
    }

    void notJoinedSendsNothing()
    {
        FakeAccessPoint ap;
        FixedSsid other(QStringLiteral("HomeNet"));
        ProgressLog log;
        const TMainWifiOutcome out =
            ConfigureMainWifi(nullptr, other, {ap.Host(), ap.Port()}, Input(), Clock::System(), log.Sink());
        QVERIFY(!out.ok);
        QCOMPARE(out.status.en, QStringLiteral("No connection to the device."));
        QVERIFY(log.en.isEmpty());
        QCOMPARE(out.message->en,
                 QStringLiteral("No connection to the device. Connect Vantorel via USB or connect to Vantorel_Config."));
        QCOMPARE(ap.Connections(), 0);
    }
};

QTEST_MAIN(tst_MainWifiSetup)
#include "tst_MainWifiSetup.moc"
