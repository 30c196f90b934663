// ctest-labels: device
// The main window's Wi-Fi set-up: the Configure button's checks, the USB exchange over a pty
// and a scripted port, and the access-point exchange against a loopback access point.
#include "setup/MainWifiSetup.h"

#include "common/Clock.h"
#include "platform/QtSerialPortLink.h"
#include "platform/WiFiSsid.h"
#include "setup/MainWifiFrames.h"
#include "setup/WizardWifiConfig.h"
#include "support/FakeAccessPoint.h"
#include "support/FakeClock.h"
#include "support/PtySerialDevice.h"
#include "support/ScriptedSerialPort.h"

#include <QTcpServer>
#include <QtTest>

using namespace vantorel;
using namespace vantorel::test;

namespace {

// Spaces are removed before decoding, so frames can be written in groups: "AA 01" becomes two
// bytes.
QByteArray Hex(const char *text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

// Reports one fixed network name. ConfigureMainWifi uses that name to decide whether the
// access-point path is allowed.
class FixedSsid final : public IWiFiSsidSource {
public:
    explicit FixedSsid(QString ssid) : ssid_(std::move(ssid)) {}
    QString GetCurrentWiFiSSID() override { return ssid_; }

private:
    QString ssid_;
};

// Fields in order: network name, password, IP, gateway, the static-address flag, and a last flag
// that is true in every input here. The defaults pass every check, so tests using Input() reach
// the device.
TMainWifiInput Input(bool staticIp = false)
{
    return {QStringLiteral("HomeNet"), QStringLiteral("secret123"), QStringLiteral("192.168.1.50"),
            QStringLiteral("192.168.1.1"), staticIp, true};
}

// Five distinct values. A test can tell whether a configure call put the link's timeouts back
// after using its own.
const TSerialTimeouts kEarlier{11, 22, 33, 44, 55};

// The controller's identity frames for the wizard's check, EID 12345, model 7.
const char kUsbIdentity[] = "76 11 00 00 30 39 07 1B 00 00 02 00 00 00 00 00 00 00 00 00";
const char kApIdentity[] = "C1 B2 00 00 30 39 07 1B 00 00 02 00 00 00 00 00 00 00 00 00";

// A field of `width` bytes: `bytes`, then zeros.
QByteArray Field(const QByteArray &bytes, int width) { return bytes + QByteArray(width - bytes.size(), '\0'); }

// A controller on a pty that takes the credentials frame 82 and the network frame 83 (`networkLength`
// bytes: 63 from the wizard, 30 from the options tab) and acknowledges both.
void AcknowledgeUsbFrames(PtySerialDevice &device, int networkLength)
{
    // The identity request 75 0F is answered with kUsbIdentity, so the wizard's identity check,
    // given 12345, passes before any credentials are sent.
    device.Answer(Hex("75 0F"), Hex(kUsbIdentity));
    // Every 63-byte frame starting with 82 gets AA 01. The script also records those frames, and
    // Frames(Hex("82")) reads them back later.
    device.Script().AnswerFrames(Hex("82"), 63, {Hex("AA 01")});
    // The network frame's length differs between the wizard and the options tab, so each pty is
    // scripted with its caller's length.
    device.Script().AnswerFrames(Hex("83"), networkLength, {Hex("AA 01")});
}

void AcknowledgeApFrames(FakeAccessPoint &ap)
{
    // The identity request EIQE is answered first. After that, 80-byte frames starting with SECO
    // are acknowledged and recorded.
    ap.Answer("EIQE", Hex(kApIdentity));
    ap.Script().AnswerFrames("SECO", 80, {Hex("AA 01")});
}

// The interim status lines a job reports, English and Polish side by side.
struct ProgressLog {
    QStringList en;
    QStringList pl;
    // The lambda captures this, so the log must outlive every call of the sink. Each test keeps it
    // on the stack for the whole configure call.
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
        // 29 characters is the longest accepted network name. The next row's 30 is refused.
        QTest::newRow("29 characters") << QString(29, u's') << "secret123" << "1.2.3.4" << true << "" << "";
        QTest::newRow("30 character SSID") << QString(30, u's') << "secret123" << "1.2.3.4" << true
                                           << "Network Name SSID max 29 characters. Please use a different SSID."
                                           << "Nazwa sieci SSID max 29 znaków. Proszę wprowadzić inną nazwę.";
        QTest::newRow("30 character password") << "HomeNet" << QString(30, u'p') << "1.2.3.4" << true
                                               << "Network Password max 29 characters. Please use a different password."
                                               << "Hasło do Wi-Fi max 29 znaków. Proszę wprowadzić inne hasło.";
        // The IP length applies only with static addressing. 17 characters are refused here, while
        // 20 pass in the dynamic row below.
        QTest::newRow("long static IP") << "HomeNet" << "secret123" << QString(17, u'1') << true
                                        << "Network IP max 16 characters. Please use a different IP."
                                        << "Adres IP max 16 znaków. Proszę wprowadzić inne IP.";
        QTest::newRow("long IP, dynamic") << "HomeNet" << "secret123" << QString(20, u'1') << false << "" << "";
        // The stored-password placeholder is refused, asking for a real password. An empty
        // password instead passes as an open network.
        QTest::newRow("stored placeholder") << "HomeNet" << "********" << "1.2.3.4" << false
                                            << "Enter the Wi-Fi network password." << "Wpisz hasło sieci Wi-Fi.";
        QTest::newRow("open network") << "HomeNet" << "" << "1.2.3.4" << false << "" << "";
        QTest::newRow("empty SSID") << "" << "secret123" << "1.2.3.4" << false << "Enter the network name SSID."
                                    << "Wpisz nazwę sieci SSID.";

        // The wizard's rules, counted in UTF-8 bytes once the Configure button's own character
        // counts have passed.
        QTest::newRow("Latin-1 letters") << QStringLiteral("Café Ósemka") << QStringLiteral("haslo-óé12")
                                         << "1.2.3.4" << false << "" << "";
        // Each ż is two UTF-8 bytes, so 29 of them make 58 bytes. The byte rule refuses a name
        // that the 29-character rule allows.
        QTest::newRow("29 Polish letters: 58 bytes")
            << QString(29, u'ż') << "secret123" << "1.2.3.4" << false
            << "Network name must be 1-29 UTF-8 bytes. Non-ASCII characters use more than one byte."
            << "Nazwa sieci musi miec 1-29 bajtow UTF-8. Polskie litery zajmuja wiecej niz jeden bajt.";
        // With 30 letters the character rule answers before the byte rule is reached.
        QTest::newRow("30 Polish letters: the character count first")
            << QString(30, u'ż') << "secret123" << "1.2.3.4" << false
            << "Network Name SSID max 29 characters. Please use a different SSID."
            << "Nazwa sieci SSID max 29 znaków. Proszę wprowadzić inną nazwę.";
        // € is three UTF-8 bytes, so 15 of them make 45 bytes, over the 29-byte limit.
        QTest::newRow("password of 15 euro signs: 45 bytes")
            << "HomeNet" << QString(15, u'€') << "1.2.3.4" << false
            << "Wi-Fi password must be 8-29 UTF-8 bytes, or empty for an open network."
            << "Haslo Wi-Fi musi miec 8-29 bajtow UTF-8 albo byc puste dla sieci otwartej.";
        // Seven ASCII characters are 7 bytes, one under the 8-byte minimum for a password that is
        // not empty.
        QTest::newRow("7 character password") << "HomeNet" << "secret7" << "1.2.3.4" << false
                                              << "Wi-Fi password must be 8-29 UTF-8 bytes, or empty for an open network."
                                              << "Haslo Wi-Fi musi miec 8-29 bajtow UTF-8 albo byc puste dla sieci otwartej.";

        // What the wizard refuses, the Configure button refuses with the wizard's words.
        const QString firmware = "Current firmware does not support double quotes, backslashes or control characters "
                                 "in Wi-Fi credentials.";
        const QString firmwarePl = "Obecne firmware nie obsluguje cudzyslowu, ukosnika wstecznego ani znakow "
                                   "sterujacych w danych Wi-Fi.";
        // The firmware rule covers both fields. The rows below test a quote, a backslash, CR LF,
        // NUL, DEL and the C1 control U+0085.
        QTest::newRow("quote in SSID") << "Home\"Net" << "secret123" << "1.2.3.4" << false << firmware << firmwarePl;
        QTest::newRow("backslash in password") << "HomeNet" << "sec\\ret123" << "1.2.3.4" << false << firmware
                                               << firmwarePl;
        QTest::newRow("CR LF in SSID") << "Home\r\nNet" << "secret123" << "1.2.3.4" << false << firmware << firmwarePl;
        QTest::newRow("NUL in password") << "HomeNet" << QStringLiteral("secret") + QChar(0) + "123" << "1.2.3.4"
                                         << false << firmware << firmwarePl;
        QTest::newRow("DEL in SSID") << "Home\x7fNet" << "secret123" << "1.2.3.4" << false << firmware << firmwarePl;
        QTest::newRow("C1 control in password") << "HomeNet" << QStringLiteral("secret\u0085123") << "1.2.3.4" << false
                                                << firmware << firmwarePl;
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
        // A 17-character gateway with static addressing gets its own message. It is checked in
        // every row with otherwise valid input.
        TMainWifiInput gateway{QStringLiteral("HomeNet"), QStringLiteral("secret123"), QStringLiteral("1.2.3.4"),
                               QString(17, u'1'), true, true};
        QCOMPARE(CheckMainWifiInput(gateway)->en,
                 QStringLiteral("Network Gateway max 16 characters. Please use a different Gateway."));
    }

    // The wizard and the Configure button take the same texts and send them as the same bytes:
    // what arrives at the controller's pty and its access point is compared between the two
    // paths and with the UTF-8 bytes written out here. A refused text reaches neither.
    void bothPathsSendTheSameBytes_data()
    {
        QTest::addColumn<QString>("ssid");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("ssidBytes");
        QTest::addColumn<QByteArray>("passwordBytes");
        QTest::addColumn<QString>("refusal");  // empty: sent
        const QString bytesRule = "Network name must be 1-29 UTF-8 bytes. Non-ASCII characters use more than one byte.";
        const QString passwordRule = "Wi-Fi password must be 8-29 UTF-8 bytes, or empty for an open network.";
        const QString firmwareRule = "Current firmware does not support double quotes, backslashes or control "
                                     "characters in Wi-Fi credentials.";
        QTest::newRow("ASCII") << "HomeNet" << "secret123" << QByteArray("HomeNet") << QByteArray("secret123") << "";
        // Ł, ó and ź are two UTF-8 bytes each and d is one, so four characters make 7 bytes.
        QTest::newRow("Polish letters") << QStringLiteral("Łódź") << QStringLiteral("zażółć-gęślą")
                                        << Hex("C5 81 C3 B3 64 C5 BA")
                                        << Hex("7A 61 C5 BC C3 B3 C5 82 C4 87 2D 67 C4 99 C5 9B 6C C4 85") << "";
        // 15 characters pass the character count, but 15 × 2 = 30 bytes is one over the 29-byte
        // limit.
        QTest::newRow("15 Polish letters: 30 bytes") << QString(15, u'ż') << "secret123" << QByteArray()
                                                     << QByteArray() << bytesRule;
        QTest::newRow("ó, ß, é") << QStringLiteral("Café ß") << QStringLiteral("Ósemka-óé")
                                 << Hex("43 61 66 C3 A9 20 C3 9F") << Hex("C3 93 73 65 6D 6B 61 2D C3 B3 C3 A9") << "";
        // U+00A0 is not a control character, so it is sent, as C2 A0.
        QTest::newRow("no-break space") << QStringLiteral("Dom\u00A0Net") << QStringLiteral("pass\u00A0word1")
                                        << Hex("44 6F 6D C2 A0 4E 65 74") << Hex("70 61 73 73 C2 A0 77 6F 72 64 31")
                                        << "";
        // U+0085 here and U+009B below lie in the C1 control range, which the firmware rule
        // refuses.
        QTest::newRow("C1 control in the name") << QStringLiteral("Dom\u0085Net") << "secret123" << QByteArray()
                                                << QByteArray() << firmwareRule;
        QTest::newRow("C1 control in the password") << "HomeNet" << QStringLiteral("secret\u009B12") << QByteArray()
                                                    << QByteArray() << firmwareRule;
        // € is three bytes. The emoji is a surrogate pair in QString and four UTF-8 bytes, so the
        // password is 3 + 2 + 1 + 4 + 2 = 12 bytes and passes.
        QTest::newRow("above U+00FF: euro sign, emoji") << QStringLiteral("Dom€") << QStringLiteral("hasło\U0001F60012")
                                                        << Hex("44 6F 6D E2 82 AC")
                                                        << Hex("68 61 73 C5 82 6F F0 9F 98 80 31 32") << "";
        QTest::newRow("7-character password") << "HomeNet" << "1234567" << QByteArray() << QByteArray() << passwordRule;
        // 8 bytes is the smallest password sent, paired with the refused 7 above.
        QTest::newRow("8-character password") << "HomeNet" << "12345678" << QByteArray("HomeNet")
                                              << QByteArray("12345678") << "";
        QTest::newRow("open network") << "HomeNet" << "" << QByteArray("HomeNet") << QByteArray() << "";
        // Three blanks are not empty, so this is not an open network, and 3 bytes is under 8.
        QTest::newRow("password of three blanks") << "HomeNet" << "   " << QByteArray() << QByteArray() << passwordRule;
        QTest::newRow("blanks around the texts, sent as typed")
            << " Home Net " << "  secret  " << QByteArray(" Home Net ") << QByteArray("  secret  ") << "";
        // Half of a character pair would go out as "?": refused on every path, not changed.
        QTest::newRow("lone surrogate in the network name")
            << QStringLiteral("Home") + QChar(0xD83D) + QStringLiteral("Net") << "secret123" << QByteArray() << QByteArray()
            << "Network name: the text holds an incomplete Unicode character. Please type it again.";
        // A low surrogate alone in the password is refused with the password's wording, as a lone
        // high one is in the name.
        QTest::newRow("lone surrogate in the password")
            << "HomeNet" << QStringLiteral("secret") + QChar(0xDE00) + QStringLiteral("123") << QByteArray() << QByteArray()
            << "Wi-Fi password: the text holds an incomplete Unicode character. Please type it again.";
    }
    void bothPathsSendTheSameBytes()
    {
        QFETCH(QString, ssid);
        QFETCH(QString, password);
        QFETCH(QByteArray, ssidBytes);
        QFETCH(QByteArray, passwordBytes);
        QFETCH(QString, refusal);
        // Runs a wizard call and returns the text of any std::invalid_argument, or an empty string
        // when the call returns. Other exceptions escape and fail the test.
        const auto wizardRefusal = [](const auto &configure) {
            try {
                configure();
            } catch (const std::invalid_argument &e) {
                return QString::fromUtf8(e.what());
            }
            return QString();
        };
        // The options tab with automatic addressing and server mode asks what the wizard asks.
        const TMainWifiInput input{ssid, password, QStringLiteral("0.0.0.0"), QStringLiteral("0.0.0.0"), false, true};
        // The main path is checked first. Its English refusal must be the same text the wizard
        // throws.
        const std::optional<TBiText> mainRefusal = CheckMainWifiInput(input);
        QCOMPARE(mainRefusal ? mainRefusal->en : QString(), refusal);

        // One pty per path, so each path's frames are recorded separately.
        PtySerialDevice wizardUsb, mainUsb;
        QVERIFY(wizardUsb.IsValid() && mainUsb.IsValid());
        AcknowledgeUsbFrames(wizardUsb, 63);
        // The options tab's network frame has its own size, kMainUsbNetworkFrameSize, while the
        // wizard's is 63 bytes.
        AcknowledgeUsbFrames(mainUsb, kMainUsbNetworkFrameSize);
        QtSerialPortLink wizardLink, mainLink;
        QVERIFY(wizardLink.Open(wizardUsb.PortName()));
        QVERIFY(mainLink.Open(mainUsb.PortName()));
        // 12345 matches the EID in the identity frame that AcknowledgeUsbFrames scripts.
        QCOMPARE(wizardRefusal([&] { ConfigureWifiOverUsb(UsbCallsOn(&wizardLink, Clock::System()), ssid, password, 12345); }),
                 refusal);
        // The main path reports a refusal as ok false with the text in status, not as an
        // exception.
        const TMainWifiOutcome mainOverUsb = ConfigureMainWifiOverUsb(mainLink, input, Clock::System());
        QCOMPARE(mainOverUsb.ok ? QString() : mainOverUsb.status.en, refusal);

        FakeAccessPoint wizardAp, mainAp;
        AcknowledgeApFrames(wizardAp);
        AcknowledgeApFrames(mainAp);
        QCOMPARE(wizardRefusal([&] {
                     ConfigureWifiOverAccessPoint(AccessPointCalls(Clock::System()), ssid, password, 12345,
                                                  wizardAp.Host(), wizardAp.Port());
                 }),
                 refusal);
        const TMainWifiOutcome mainOverAp =
            ConfigureMainWifiOverAccessPoint({mainAp.Host(), mainAp.Port()}, input, Clock::System());
        QCOMPARE(mainOverAp.ok ? QString() : mainOverAp.status.en, refusal);

        const QList<QByteArray> wizardUsbFrames = wizardUsb.Script().Frames(Hex("82"));
        const QList<QByteArray> mainUsbFrames = mainUsb.Script().Frames(Hex("82"));
        const QList<QByteArray> wizardApFrames = wizardAp.Script().Frames("SECO");
        const QList<QByteArray> mainApFrames = mainAp.Script().Frames("SECO");
        // For a refused text, no credentials frame reached either pty or either access point, and
        // no TCP connection was made. Refusal happens before any transfer.
        if (!refusal.isEmpty()) {
            QVERIFY(wizardUsbFrames.isEmpty() && mainUsbFrames.isEmpty());
            QVERIFY(wizardApFrames.isEmpty() && mainApFrames.isEmpty());
            QCOMPARE(wizardAp.Connections() + mainAp.Connections(), 0);
            return;
        }
        QCOMPARE(wizardUsbFrames.size(), 1);
        QCOMPARE(mainUsbFrames.size(), 1);
        // Whole frames are compared, so the two paths must agree in every byte, not only in the
        // credential fields.
        QCOMPARE(mainUsbFrames[0].toHex(' '), wizardUsbFrames[0].toHex(' '));
        // 82 | 02 | SSID 2..31 | password 32..62
        QCOMPARE(wizardUsbFrames[0].mid(2, 30).toHex(' '), Field(ssidBytes, 30).toHex(' '));
        QCOMPARE(wizardUsbFrames[0].mid(32, 31).toHex(' '), Field(passwordBytes, 31).toHex(' '));
        QCOMPARE(wizardApFrames.size(), 1);
        QCOMPARE(mainApFrames.size(), 1);
        QCOMPARE(mainApFrames[0].toHex(' '), wizardApFrames[0].toHex(' '));
        // "SECO" | SSID 4..33 | password 34..62 | addresses | 71 automatic | 72 server mode
        QCOMPARE(wizardApFrames[0].mid(4, 30).toHex(' '), Field(ssidBytes, 30).toHex(' '));
        // The access-point password field is 29 bytes wide. That is two fewer than the USB frame's
        // 31, and equal to the 29-byte limit.
        QCOMPARE(wizardApFrames[0].mid(34, 29).toHex(' '), Field(passwordBytes, 29).toHex(' '));
    }

    void usbOverThePty()
    {
        PtySerialDevice device;
        QVERIFY(device.IsValid());
        const TMainWifiInput in = Input(true);
        // The pty answers only frames equal to what the Build functions produce. A differently
        // built frame from ConfigureMainWifiOverUsb would get no reply.
        device.Answer(BuildMainUsbCredentialsFrame(in.ssid, in.password, true), Hex("AA 01"));
        device.Answer(BuildMainUsbNetworkFrame(in.ipText, in.gatewayText, true), Hex("AA 01"));
        QtSerialPortLink link;
        QVERIFY(link.Open(device.PortName()));
        // Set before the call, so the final comparison shows that the configure call restored
        // them.
        link.SetTimeouts(kEarlier);
        const TMainWifiOutcome out = ConfigureMainWifiOverUsb(link, in, Clock::System());
        QVERIFY(out.ok);
        // Set only on success here. In every usbFailures row it stays false.
        QVERIFY(out.showConfigInfo);
        QCOMPARE(out.status.en, QStringLiteral("Configured OK to Wi-Fi Network  HomeNet"));
        QCOMPARE(out.status.pl, QStringLiteral("Konfiguracja sieci Wi-Fi przeslana prawidlowo. HomeNet"));
        QCOMPARE(link.Timeouts(), kEarlier);
        // The network frame went out once, with no resend after its acknowledgement.
        QCOMPARE(device.Count(BuildMainUsbNetworkFrame(in.ipText, in.gatewayText, true)), 1);
    }

    void usbFailures_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<QString>("statusEn");
        // Replies are queued in order: the first answers the credentials frame, the second the
        // network frame. An empty reply is silence, and (1) or (2) names the frame that failed.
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
        // The port advances the fake clock, so the exchange's waits cost no real time.
        ScriptedSerialPort port(&clock);
        port.SetTimeouts(kEarlier);
        port.QueueReply(first);
        port.QueueReply(second);
        const TMainWifiOutcome out = ConfigureMainWifiOverUsb(port, Input(), clock);
        QVERIFY(!out.ok);
        QCOMPARE(out.status.en, statusEn);
        // For a failure the message repeats the status text.
        QVERIFY(out.message && out.message->en == statusEn);
        QVERIFY(!out.showConfigInfo);
        QCOMPARE(port.Timeouts(), kEarlier);
        // Entry 0 is the kEarlier setting made above. Entry 1 is the setting the configure call
        // makes for its exchange, before putting kEarlier back.
        QCOMPARE(port.timeoutsSet.at(1), (TSerialTimeouts{kSerialTimeoutMaxDword, 0, 10000, 0, 10000}));
    }

    // The first reply's 2000 ms count from its request: a read that begins before them may end the
    // reply, none begins at or after them.
    void usbFirstReplyDeadline_data()
    {
        QTest::addColumn<int>("chunkDelayMs");
        QTest::addColumn<QString>("statusEn");
        QTest::newRow("second byte read 1 ms before the deadline") << 1999 << "Configured OK to Wi-Fi Network  HomeNet";
        QTest::newRow("second byte read at the deadline") << 2000 << "No response from device (1).";
    }
    void usbFirstReplyDeadline()
    {
        QFETCH(int, chunkDelayMs);
        QFETCH(QString, statusEn);
        FakeClock clock;
        ScriptedSerialPort port(&clock);
        // Each chunk after the first becomes readable chunkDelayMs later on the fake clock.
        port.chunkDelayMs = chunkDelayMs;
        // The first reply is split in two, so the deadline falls between its bytes. A read
        // starting at 1999 ms still completes the reply, while one at 2000 ms does not.
        port.QueueReply({Hex("AA"), Hex("01")});
        port.QueueReply(Hex("AA 01"));
        QCOMPARE(ConfigureMainWifiOverUsb(port, Input(), clock).status.en, statusEn);
    }

    void accessPointSuccess()
    {
        FakeAccessPoint ap;
        const TMainWifiInput in = Input();
        // The access point answers only this exact frame. Success therefore shows that
        // ConfigureMainWifi built the same bytes.
        const QByteArray frame = BuildMainAccessPointFrame(in.ssid, in.password, in.ipText, in.gatewayText, true, true);
        ap.Answer(frame, Hex("AA 01"));
        // The config network is joined and no serial link is given (nullptr), so ConfigureMainWifi
        // takes the access-point path.
        FixedSsid joined(QString::fromLatin1(kConfigAccessPointSsid));
        ProgressLog log;
        const TMainWifiOutcome out =
            ConfigureMainWifi(nullptr, joined, {ap.Host(), ap.Port()}, in, Clock::System(), log.Sink());
        QVERIFY(out.ok);
        QCOMPARE(log.en, QStringList{"Host Connected"});
        QCOMPARE(log.pl, QStringList{"Host Połączony"});
        QCOMPARE(out.status.en, QStringLiteral("Configured OK to Wi-Fi Network  HomeNet"));
        // The message adds the restart request to the status text.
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
        // The access point closes without a reply. In the next row it sends one of the two reply
        // bytes, then closes.
        QTest::newRow("dropped") << "192.168.1.1" << QByteArray() << true << "Router Wi-Fi Configuration Failed";
        QTest::newRow("half reply, dropped") << "192.168.1.1" << Hex("AA") << true << "Router Wi-Fi Configuration Failed";
        // A three-part gateway fails address parsing before any connection. The English prefix is
        // followed by the parser's own text.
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
        // Rows whose status starts "Invalid" fail while parsing the addresses. The access point
        // gets no script, and it must see no connection.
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
        // A parsable input connects exactly once, whatever the reply.
        QCOMPARE(ap.Connections(), parsable ? 1 : 0);
        // Connected, even when the exchange is lost afterwards; an unparsable address never connects.
        QCOMPARE(log.en, parsable ? QStringList{"Host Connected"} : QStringList{});
    }

    void accessPointNotReachable()
    {
        // Takes a free port, then closes the probe, so every connection attempt to that port is
        // refused.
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
        // One "Host Not Connected" line per attempt, in both languages.
        QCOMPARE(log.en, QStringList(4, QStringLiteral("Host Not Connected")));
        QCOMPARE(log.pl, QStringList(4, QStringLiteral("Host Niepołączony.")));
    }

    void notJoinedSendsNothing()
    {
        FakeAccessPoint ap;
        // Another network is joined and no serial link is given, so neither path is tried and
        // nothing is logged.
        FixedSsid other(QStringLiteral("HomeNet"));
        ProgressLog log;
        const TMainWifiOutcome out =
            ConfigureMainWifi(nullptr, other, {ap.Host(), ap.Port()}, Input(), Clock::System(), log.Sink());
        QVERIFY(!out.ok);
        QCOMPARE(out.status.en, QStringLiteral("No connection to the device."));
        QVERIFY(log.en.isEmpty());
        QCOMPARE(out.message->en,
                 QStringLiteral("No connection to the device. Connect Vantorel via USB or connect to Vantorel_Config."));
        // The access point never sees a connection.
        QCOMPARE(ap.Connections(), 0);
    }
};

QTEST_MAIN(tst_MainWifiSetup)
#include "tst_MainWifiSetup.moc"
