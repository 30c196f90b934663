// ctest-labels: unit
// Wi-Fi credential frames of the wizard and the main window, byte for byte, and the wizard's
// credential exchanges over a recorded device layer.
#include "setup/MainWifiFrames.h"
#include "setup/WizardProtocol.h"
#include "setup/WizardWifiConfig.h"

#include <QtTest>
#include <stdexcept>

using namespace vantorel;

namespace {

// A zero frame of `size` bytes with hand-placed pieces (offset, bytes).
QByteArray Frame(int size, std::initializer_list<std::pair<int, QByteArray>> pieces)
{
    // The frame starts zero-filled, so any byte not placed by a piece is expected to be 0.
    QByteArray f(size, '\0');
    // replace() with the piece's own length overwrites in place, so the frame keeps exactly `size`
    // bytes.
    for (const auto &[offset, bytes] : pieces) f.replace(offset, bytes.size(), bytes);
    return f;
}

QByteArray Hex(const char *hex) { return QByteArray::fromHex(hex); }

// Each of these letters is 2 UTF-8 bytes: 15 letters make 30 bytes, over the 29-byte limit, while
// 14 make 28 and fit.
const QString kPl15 = QStringLiteral("żółćęśąźńżółćęś");  // 15 letters, 30 UTF-8 bytes

}  // namespace

class tst_WizardProtocol : public QObject {
    Q_OBJECT

private slots:
    void validate_data()
    {
        QTest::addColumn<QString>("ssid");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("rule");  // 0 accepted, else the failing rule
        // This pair checks the SSID boundary: 29 ASCII bytes pass and 30 fail rule 1.
        QTest::newRow("29 ascii ssid") << QString(29, u'a') << "password1" << 0;
        QTest::newRow("30 ascii ssid") << QString(30, u'a') << "password1" << 1;
        QTest::newRow("empty ssid") << "" << "password1" << 1;
        QTest::newRow("15 polish letters") << kPl15 << "" << 1;
        // The SSID rule counts UTF-8 bytes, not characters: 14 letters are 28 bytes and pass.
        QTest::newRow("14 polish letters") << kPl15.left(14) << "" << 0;
        QTest::newRow("empty password") << "HomeNet" << "" << 0;
        // A password must be empty or 8 to 29 bytes, so 7 fails and 8 passes.
        QTest::newRow("7-byte password") << "HomeNet" << "1234567" << 2;
        QTest::newRow("8-byte password") << "HomeNet" << "12345678" << 0;
        QTest::newRow("29-byte password") << "HomeNet" << QString(29, u'p') << 0;
        QTest::newRow("30-byte password") << "HomeNet" << QString(30, u'p') << 2;
        QTest::newRow("tab in password") << "HomeNet" << "pass\tword" << 3;
        QTest::newRow("quote in password") << "HomeNet" << "pass\"word" << 3;
        QTest::newRow("backslash in ssid") << "Home\\Net" << "" << 3;
        QTest::newRow("DEL in ssid") << QStringLiteral("Home\x7fNet") << "" << 3;
        // Thirty quotes break both rule 1 and rule 3, and rule 1 is the one reported, so length is
        // checked first.
        QTest::newRow("length before characters") << QString(30, u'"') << "" << 1;
        // C1 controls (U+0080..U+009F) are control characters as well; U+00A0 is not.
        QTest::newRow("U+0080 in ssid") << QStringLiteral("Home\u0080Net") << "" << 3;
        QTest::newRow("U+009F in password") << "HomeNet" << QStringLiteral("pass\u009Fword") << 3;
        // The no-break space lies outside the C1 range and passes in both fields.
        QTest::newRow("no-break space") << QStringLiteral("Home\u00A0Net") << QStringLiteral("pass\u00A0word") << 0;
    }
    void validate()
    {
        QFETCH(QString, ssid);
        QFETCH(QString, password);
        QFETCH(int, rule);
        // The messages are indexed by rule number. Entry 0 is unused, since accepted rows return
        // before it is read.
        static const char *const en[] = {
            "",
            "Network name must be 1-29 UTF-8 bytes. Non-ASCII characters use more than one byte.",
            "Wi-Fi password must be 8-29 UTF-8 bytes, or empty for an open network.",
            "Current firmware does not support double quotes, backslashes or control characters "
            "in Wi-Fi credentials.",
        };
        static const char *const pl[] = {
            "",
            "Nazwa sieci musi miec 1-29 bajtow UTF-8. Polskie litery zajmuja wiecej niz jeden "
            "bajt.",
            "Haslo Wi-Fi musi miec 8-29 bajtow UTF-8 albo byc puste dla sieci otwartej.",
            "Obecne firmware nie obsluguje cudzyslowu, ukosnika wstecznego ani znakow "
            "sterujacych w danych Wi-Fi.",
        };
        TBiText m;
        QCOMPARE(ValidateWifiCredentials(ssid, password, m), rule == 0);
        if (rule == 0) return;
        QCOMPARE(m.en, QString::fromLatin1(en[rule]));
        QCOMPARE(m.pl, QString::fromLatin1(pl[rule]));
        // Refused credentials must also make the USB frame builder throw, with the same English
        // message, so that builder applies the same rules.
        try {
            BuildUsbCredentialsFrame(ssid, password);
            QFAIL("refused credentials built a frame");
        } catch (const std::invalid_argument &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QString::fromLatin1(en[rule]));
        }
    }

    void wizardFrames_data()
    {
        QTest::addColumn<QByteArray>("actual");
        QTest::addColumn<QByteArray>("expected");
        // "SECO" 0..3 | SSID 4..33 | password 34..62 | ip 63..66 | gw 67..70 | 71 dyn | 72 srv
        QTest::newRow("access point")
            << BuildAccessPointFrame("HomeNet", "secret123")
            << Frame(80, {{0, "SECO"}, {4, "HomeNet"}, {34, "secret123"}, {71, Hex("0101")}});
        // An open network leaves the password bytes 34 to 62 all zero.
        QTest::newRow("access point, open network")
            << BuildAccessPointFrame("HomeNet", "")
            << Frame(80, {{0, "SECO"}, {4, "HomeNet"}, {71, Hex("0101")}});
        // "Łódź": C5 81 C3 B3 64 C5 BA
        QTest::newRow("access point, utf-8 ssid")
            << BuildAccessPointFrame(QStringLiteral("Łódź"), "")
            << Frame(80, {{0, "SECO"}, {4, Hex("c581c3b364c5ba")}, {71, Hex("0101")}});
        // 29-byte SSID fills 4..32, byte 33 stays 0; 29-byte password fills 34..62
        QTest::newRow("access point, full fields")
            << BuildAccessPointFrame(QString(29, u's'), QString(29, u'p'))
            << Frame(80, {{0, "SECO"}, {4, QByteArray(29, 's')}, {34, QByteArray(29, 'p')},
                          {71, Hex("0101")}});
        // 82 | 02 | SSID 2..31 | password 32..62
        QTest::newRow("usb credentials")
            << BuildUsbCredentialsFrame("HomeNet", "secret123")
            << Frame(63, {{0, Hex("8202")}, {2, "HomeNet"}, {32, "secret123"}});
        // For the USB frame, the empty password likewise leaves bytes 32 to 62 zero.
        QTest::newRow("usb credentials, open network")
            << BuildUsbCredentialsFrame("HomeNet", "")
            << Frame(63, {{0, Hex("8202")}, {2, "HomeNet"}});
        // 83 | 02 | "0.0.0.0" from 2
        QTest::newRow("usb network")
            << BuildUsbNetworkFrame() << Frame(63, {{0, Hex("8302")}, {2, "0.0.0.0"}});
    }
    void wizardFrames()
    {
        QFETCH(QByteArray, actual);
        QFETCH(QByteArray, expected);
        // Hex with spaces makes a mismatch readable byte by byte.
        QCOMPARE(actual.toHex(' '), expected.toHex(' '));
    }

    void putUtf8RefusesOverflow()
    {
        QByteArray b(4, '\0');
        // Writing "abc" at offset 1 fills bytes 1 to 3, which fits the 4-byte buffer exactly.
        PutUtf8(b, 1, "abc");
        QCOMPARE(b, QByteArray("\0abc", 4));
        // At offset 2 the text would need byte 4, so PutUtf8 throws instead of growing the buffer.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, PutUtf8(b, 2, "abc"));
    }

    // Three kinds of error are covered: a wrong number of parts, a part outside 0 to 255, and a
    // part that is not a number.
    void parseIPv4_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        QTest::newRow("plain") << "192.168.1.20" << Hex("c0a80114") << "";
        QTest::newRow("zeros") << "0.0.0.0" << Hex("00000000") << "";
        QTest::newRow("255") << "255.255.255.255" << Hex("ffffffff") << "";
        QTest::newRow("three parts") << "192.168.1" << QByteArray() << "Niepoprawny format adresu IP";
        QTest::newRow("five parts") << "1.2.3.4.5" << QByteArray() << "Niepoprawny format adresu IP";
        // An empty text fails the part count before any number is read.
        QTest::newRow("empty") << "" << QByteArray() << "Niepoprawny format adresu IP";
        QTest::newRow("300") << "192.168.1.300" << QByteArray() << "Invalid IP: 192.168.1.300";
        QTest::newRow("negative") << "192.168.-1.3" << QByteArray() << "Invalid IP: 192.168.-1.3";
        QTest::newRow("letters") << "192.168.a.1" << QByteArray()
                                 << "'a' is not a valid integer value";
        QTest::newRow("empty part") << "192..1.1" << QByteArray()
                                    << "'' is not a valid integer value";
    }
    void parseIPv4()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        try {
            const auto ip = ParseIPv4(text);
            QVERIFY2(error.isEmpty(), "expected a refusal");
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(ip.data()), 4), bytes);
        } catch (const std::invalid_argument &e) {
            QCOMPARE(QString::fromUtf8(e.what()), error);
        }
    }

    void mainFrames_data()
    {
        QTest::addColumn<QByteArray>("actual");
        QTest::addColumn<QByteArray>("expected");
        // "SECO" 0..3 | SSID 4..33 | password 34..62 | ip 63..66 | gw 67..70 | 71 dyn | 72 srv
        QTest::newRow("access point, static, server")
            << BuildMainAccessPointFrame("HomeNet", "secret123", "192.168.1.20", "192.168.1.1",
                                         false, true)
            << Frame(80, {{0, "SECO"}, {4, "HomeNet"}, {34, "secret123"},
                          {63, Hex("c0a80114c0a80101")}, {72, Hex("01")}});
        QTest::newRow("access point, dynamic, direct")
            << BuildMainAccessPointFrame("HomeNet", "", "0.0.0.0", "10.0.0.1", true, false)
            << Frame(80, {{0, "SECO"}, {4, "HomeNet"}, {67, Hex("0a000001")}, {71, Hex("01")}});
        // "ł" is U+0142: UTF-8 C5 82, as the wizard sends it
        QTest::newRow("access point, l with stroke")
            << BuildMainAccessPointFrame(QStringLiteral("Doł"), "", "1.2.3.4", "5.6.7.8", true,
                                         true)
            << Frame(80, {{0, "SECO"}, {4, Hex("446fc582")}, {63, Hex("0102030405060708")},
                          {71, Hex("0101")}});
        // 29-byte SSID and password: the SSID field keeps its last byte 0, the password runs up to
        // the address
        QTest::newRow("access point, full fields")
            << BuildMainAccessPointFrame(QString(29, u's'), QString(29, u'p'), "1.2.3.4",
                                         "5.6.7.8", false, false)
            << Frame(80, {{0, "SECO"}, {4, QByteArray(29, 's')}, {34, QByteArray(29, 'p')},
                          {63, Hex("0102030405060708")}});
        // 82 | addressing | SSID 2..31 | password 32..62; "Łąka" is C5 81 C4 85 6B 61
        QTest::newRow("usb credentials, static")
            << BuildMainUsbCredentialsFrame(QStringLiteral("Łąka"), "secret123", true)
            << Frame(63, {{0, Hex("8201")}, {2, Hex("c581c4856b61")}, {32, "secret123"}});
        // The third argument sets byte 1 of the USB credentials frame: true gives 01 and false
        // gives 02.
        QTest::newRow("usb credentials, dynamic, full fields")
            << BuildMainUsbCredentialsFrame(QString(29, u's'), QString(29, u'p'), false)
            << Frame(63, {{0, Hex("8202")}, {2, QByteArray(29, 's')}, {32, QByteArray(29, 'p')}});
        // 83 | addressing | ip text 2..19 | gateway numbers from 20 (30 bytes in all)
        QTest::newRow("usb network, static")
            << BuildMainUsbNetworkFrame("192.168.1.20", "192.168.1.1", true)
            << Frame(30, {{0, Hex("8301")}, {2, "192.168.1.20"}, {20, Hex("c0a80101")}});
        // Gateway parts are taken modulo a byte, with text that is not a number reading as 0. So
        // "10.x.300." gives 0a 00 2c 00, since 300 - 256 = 44 = 0x2c. The empty address text
        // leaves bytes 2 to 19 zero.
        QTest::newRow("usb network, dynamic, odd gateway")
            << BuildMainUsbNetworkFrame("", "10.x.300.", false)
            << Frame(30, {{0, Hex("8302")}, {20, Hex("0a002c00")}});
        // a 20-character address text stops at byte 19; 11 gateway parts stop at byte 29
        QTest::newRow("usb network, texts held to their fields")
            << BuildMainUsbNetworkFrame("123.123.123.123.123", "1.2.3.4.5.6.7.8.9.10.11", false)
            << Frame(30, {{0, Hex("8302")}, {2, "123.123.123.123.12"},
                          {20, Hex("0102030405060708090a")}});
    }
    void mainFrames()
    {
        QFETCH(QByteArray, actual);
        QFETCH(QByteArray, expected);
        QCOMPARE(actual.toHex(' '), expected.toHex(' '));
    }

    // Both address texts are parsed even when the fifth argument is true, and a bad one throws.
    void mainAccessPointFrameParsesAddressesWhateverTheAddressing()
    {
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 BuildMainAccessPointFrame("HomeNet", "", "192.168.1", "1.1.1.1",
                                                           true, true));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 BuildMainAccessPointFrame("HomeNet", "", "1.1.1.1",
                                                           "192.168.1.300", true, true));
    }

    // The main window's frames take only what the wizard's rules let through: a text that does not
    // fit its field is refused, never cut.
    void mainFramesRefuseWhatTheWizardRefuses_data()
    {
        QTest::addColumn<QString>("ssid");
        QTest::addColumn<QString>("password");
        QTest::newRow("30-byte SSID") << QString(30, u's') << "secret123";
        QTest::newRow("15 Polish letters") << kPl15 << "secret123";
        QTest::newRow("30-byte password") << "HomeNet" << QString(30, u'p');
        QTest::newRow("7-byte password") << "HomeNet" << "1234567";
        QTest::newRow("C1 control") << QStringLiteral("Home\u0085Net") << "secret123";
    }
    // Each row must be refused by both main-window builders, whatever the addressing arguments.
    void mainFramesRefuseWhatTheWizardRefuses()
    {
        QFETCH(QString, ssid);
        QFETCH(QString, password);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 BuildMainAccessPointFrame(ssid, password, "1.2.3.4", "5.6.7.8", true, true));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, BuildMainUsbCredentialsFrame(ssid, password, false));
    }

    // --- the wizard's exchanges ---------------------------------------------------------------

    void usbConfigure_data()
    {
        // The USB exchange sends credentials and then network settings, and each must be answered
        // with aa01.
        QTest::addColumn<qint32>("eid");
        QTest::addColumn<QByteArray>("reply1");
        QTest::addColumn<QByteArray>("reply2");
        QTest::addColumn<int>("exchanges");
        QTest::addColumn<QString>("error");
        QTest::newRow("acknowledged") << 12345 << Hex("aa01") << Hex("aa01") << 2 << "";
        // An identity EID that differs from the expected 12345 stops the exchange before anything
        // is sent.
        QTest::newRow("device changed") << 54321 << Hex("aa01") << Hex("aa01") << 0
                                        << "The connected device changed";
        QTest::newRow("credentials refused") << 12345 << Hex("aa02") << Hex("aa01") << 1
                                             << "USB credentials not acknowledged";
        // A three-byte reply of aa 01 00 is not taken as an acknowledgment, so the reply must
        // match exactly.
        QTest::newRow("network not acknowledged")
            << 12345 << Hex("aa01") << Hex("aa0100") << 2
            << "USB network settings not acknowledged";
    }
    void usbConfigure()
    {
        QFETCH(qint32, eid);
        QFETCH(QByteArray, reply1);
        QFETCH(QByteArray, reply2);
        QFETCH(int, exchanges);
        QFETCH(QString, error);
        QList<std::tuple<QByteArray, int, int>> sent;
        TWizardUsbCalls calls;
        calls.ReadIdentityEid = [&] { return eid; };
        // The fake records each request with its reply length and deadline. The first call gets
        // reply1 and every later call gets reply2.
        calls.Exchange = [&](const QByteArray &request, int len, int deadline) {
            sent.append({request, len, deadline});
            return sent.size() == 1 ? reply1 : reply2;
        };
        try {
            ConfigureWifiOverUsb(calls, "HomeNet", "secret123", 12345);
            QVERIFY(error.isEmpty());
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), error);
        }
        QCOMPARE(sent.size(), exchanges);
        if (exchanges >= 1) {
            // The first exchange is the credentials frame, expecting 2 reply bytes within 5000.
            QCOMPARE(std::get<0>(sent[0]).left(2), Hex("8202"));
            QCOMPARE(std::get<1>(sent[0]), 2);
            QCOMPARE(std::get<2>(sent[0]), 5000);
        }
        if (exchanges == 2) {
            // The second exchange is the 63-byte network frame, with a deadline of 15000.
            QCOMPARE(std::get<0>(sent[1]).left(2), Hex("8302"));
            QCOMPARE(std::get<0>(sent[1]).size(), 63);
            QCOMPARE(std::get<2>(sent[1]), 15000);
        }
    }

    void usbConfigureChecksCredentialsBeforeTouchingTheDevice()
    {
        bool touched = false;
        TWizardUsbCalls calls;
        calls.ReadIdentityEid = [&] { touched = true; return 1; };
        calls.Exchange = [&](const QByteArray &, int, int) { touched = true; return Hex("aa01"); };
        // A 7-byte password must throw invalid_argument before the identity is read or anything is
        // exchanged.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 ConfigureWifiOverUsb(calls, "HomeNet", "1234567", 1));
        QVERIFY(!touched);
    }

    void accessPointConfigure_data()
    {
        QTest::addColumn<qint32>("eid");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("error");
        // The expected EID is -7 in every row. Only an EID of -7 matches it and lets the frame go
        // out.
        QTest::newRow("acknowledged") << -7 << Hex("aa01") << true << "";
        QTest::newRow("device changed") << 8 << Hex("aa01") << false
                                        << "The connected device changed";
        // The reply bytes reversed, 01 aa, do not count as confirmation.
        QTest::newRow("not confirmed") << -7 << Hex("01aa") << true
                                       << "Device did not confirm Wi-Fi configuration";
    }
    void accessPointConfigure()
    {
        QFETCH(qint32, eid);
        QFETCH(QByteArray, reply);
        QFETCH(bool, sent);
        QFETCH(QString, error);
        QByteArray request;
        QString identityAt;
        TWizardApCalls calls;
        // The fake records the host and port the identity was read from.
        calls.ReadIdentityEid = [&](const QString &host, quint16 port) {
            identityAt = host + ':' + QString::number(port);
            return eid;
        };
        calls.Exchange = [&](const QString &, quint16, const QByteArray &r, int len, int deadline) {
            request = r;
            // Unless the call asks for 2 reply bytes within 25000, the fake returns an empty
            // reply. The "acknowledged" row then passes only if those values are used.
            if (len != 2 || deadline != 25000) return QByteArray();
            return reply;
        };
        try {
            ConfigureWifiOverAccessPoint(calls, "HomeNet", "secret123", -7, "127.0.0.1", 4080);
            QVERIFY(error.isEmpty());
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), error);
        }
        // The identity is read from the given host and port in every row, including the one where
        // the device changed.
        QCOMPARE(identityAt, QStringLiteral("127.0.0.1:4080"));
        // A non-empty request means a frame was sent.
        QCOMPARE(!request.isEmpty(), sent);
        if (sent)
            QCOMPARE(request.toHex(' '),
                     Frame(80, {{0, "SECO"}, {4, "HomeNet"}, {34, "secret123"}, {71, Hex("0101")}})
                         .toHex(' '));
    }
};

// No application object is created, since these tests call only functions and fakes.
QTEST_APPLESS_MAIN(tst_WizardProtocol)
#include "tst_WizardProtocol.moc"
