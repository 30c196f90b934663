// ctest-labels: device
#include "monitoring/UsbLink.h"

#include "platform/DeviceThread.h"
#include "platform/SerialPort.h"
#include "platform/WiFiSsid.h"
#include "support/FakeAccessPoint.h"
#include "support/FakeClock.h"
#include "support/PtySerialDevice.h"
#include "support/TcpProxy.h"

#include <QLoggingCategory>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace vantorel;
using namespace vantorel::test;

namespace {

// Removes the spaces before decoding, so the frame tables below can be written one byte per column
// and compared by eye against the layout comment.
QByteArray Hex(const char *text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

// The tests make the controller reply "MN" to this request; any other reply, such as kMissReply,
// is what the probe reports as PingFailed and a linked step as PingMissed.
const QByteArray kPing = Hex("80 40");
// The controller answers this request with one of the 20-byte frames below; the probeFailures rows
// show that a shorter reply or another header is rejected.
const QByteArray kIdentityRequest = Hex("75 0F");
// Used wherever a ping must go unanswered correctly, both during the probe and once the link is
// up.
const QByteArray kMissReply = "NM";

// byte  00 01 02 03 04 05 06 07 08 09 10 11 12 13 14 15 16 17 18 19
//       hd hd EID-------- md fw wifi---- -- -- F  W  V  v  ext-- end
const char kUsbFrame[] = "76 11 00 00 30 39 07 1B 00 00 02 00 00 00 00 00 00 00 00 00";
// Differs from kUsbFrame only in byte 06, and probeFailures expects IdentityInvalid for it, so the
// model byte alone decides the rejection there.
const char kUsbModel3[] = "76 11 00 00 30 39 03 1B 00 00 02 00 00 00 00 00 00 00 00 00";
// Sent by the fake access point, where the tests expect EID 65536 and model 5; sent over USB in
// probeFailures, its different header gives IdentityInvalid.
const char kApFrame[] = "C1 B2 00 01 00 00 05 1B 00 00 02 00 00 00 00 00 00 00 00 00";

// A controller that answers the ping and the identity request.
void AnswerAsController(PtySerialDevice &device, const char *frame = kUsbFrame)
{
    // Standing replies: a reply queued with AnswerOnce before this call is used first, and a later
    // Answer for the same request replaces this one, as the miss tests rely on.
    device.Answer(kPing, "MN");
    device.Answer(kIdentityRequest, Hex(frame));
}

// Returns whatever the test stores, so a test decides which Wi-Fi network name the tick sees.
class FakeSsid final : public IWiFiSsidSource {
public:
    QString ssid;
    QString GetCurrentWiFiSSID() override { return ssid; }
};

// Records each call as text so a test can compare the whole sequence at once, for example "set
// 12345 7" followed by "clear".
class IdentityLog final : public IDeviceIdentityDisplay {
public:
    QStringList calls;
    void SetDeviceIdentity(qint32 eid, qint32 model) override
    {
        calls << QStringLiteral("set %1 %2").arg(eid).arg(model);
    }
    void ClearDeviceIdentity() override { calls << QStringLiteral("clear"); }
};

// Placed first in the list in findsTheLastControllerPortAmongSeveral, where it is passed over:
// only the two openable controller entries count towards ComPortsCount.
TSerialPortEntry Missing(const char *name)
{
    // Listed with the controller's ids but cannot be opened.
    return {QString::fromLatin1(name), true, kControllerVendorId, kControllerProductId};
}

// The link on its device thread, with the window state and the status line the test sets.
struct LinkFixture {
    // Shared with the link, so a test can fill or change the port list after the link is built,
    // and the next tick reads it.
    std::shared_ptr<FakeSerialPortEnumerator> enumerator = std::make_shared<FakeSerialPortEnumerator>();
    std::shared_ptr<FakeSsid> ssid = std::make_shared<FakeSsid>();
    // Lets accessPointIsAskedAtMostEveryThreeSeconds move time forward in exact steps instead of
    // waiting.
    FakeClock clock;
    DeviceThread thread;
    // The source lambda returns a copy each time it is called, so a field the test changes is seen
    // at the link's next read.
    TUsbLinkWindowState window;
    IdentityLog identity;
    // Keeps only the English text of each StatusText; the tests compare it exactly, trailing
    // spaces included.
    QStringList statusEn;
    // Holds the last value sent by ComTimerEnabled and keeps the test's preset value if the signal
    // is never sent.
    bool timerOn = false;
    std::unique_ptr<UsbLink> link;

    // Tests that need an access point pass the fake's host and port here; the others get a
    // loopback address and ClosedLoopbackPort.
    explicit LinkFixture(const QString &host = QStringLiteral("127.0.0.1"), quint16 port = ClosedLoopbackPort())
    {
        // The device thread has to be running before the link is built on it.
        thread.Start();
        link = std::make_unique<UsbLink>(thread, enumerator, ssid, clock, host, port);
        // Captures this, so the fixture must outlive the link; the destructor resets the link
        // first for that reason.
        link->SetWindowStateSource([this] { return window; });
        link->SetIdentityDisplay(&identity);
        QObject::connect(link.get(), &UsbLink::StatusText,
                         [this](const QString &, const QString &en) { statusEn << en; });
        QObject::connect(link.get(), &UsbLink::ComTimerEnabled, [this](bool on) { timerOn = on; });
    }
    ~LinkFixture()
    {
        // The link is destroyed while its device thread is still running, and only then is the
        // thread stopped.
        link.reset();
        thread.Stop();
    }

    // One tick of the port timer, waited for.
    bool Tick()
    {
        // The spy exists before the call, so a TickFinished sent back quickly from the device
        // thread is not missed.
        QSignalSpy finished(link.get(), &UsbLink::TickFinished);
        link->ComTimerTimer();
        // False if no tick ends within 30 seconds; callers wrap it in QVERIFY.
        return finished.wait(30000);
    }
};

}  // namespace

// The first group drives UsbLinkCore::Com_Connect directly on the test thread and checks each
// TComResult; the second group goes through UsbLink and the fixture's device thread, waiting for
// TickFinished or a callback.
class TestUsbLink : public QObject {
    Q_OBJECT
private slots:
    // ----- one link step, run directly

    void findsTheLastControllerPortAmongSeveral()
    {
        // Listed as the missing entry, first, other marked false, then last; the test expects the
        // link on last, with first and other opened during the probe but never pinged.
        PtySerialDevice first, other, last;
        AnswerAsController(first);
        AnswerAsController(other);
        AnswerAsController(last);
        auto enumerator = std::make_shared<FakeSerialPortEnumerator>();
        enumerator->ports = {Missing("/nonexistent/ttyVantorel0"), first.Entry(),
                             other.Entry(false), last.Entry()};
        UsbLinkCore core(enumerator, UsbLinkCore::QtPortOpener());

        // Expected trace: the missing entry is skipped, first and last are the two controller
        // ports (ComPortsCount 2), four entries are listed (ost_ilosc_portow_com 4), and last is
        // pinged and asked for its identity once each.
        const TComResult result = core.Com_Connect();
        QCOMPARE(result.outcome, TComOutcome::Connected);
        // The four values the link is expected to read from kUsbFrame.
        QCOMPARE(result.identity, (TWizardIdentity{12345, 7, 27, 2}));
        QCOMPARE(result.state.ActiveComPort, last.PortName());
        QVERIFY(result.state.USB_Connected);
        QCOMPARE(result.state.ComPortsCount, 2);
        QCOMPARE(result.state.ost_ilosc_portow_com, 4);
        QVERIFY(core.Port() != nullptr);
        QCOMPARE(first.Count(kPing), 0);  // probed by opening only
        QCOMPARE(other.Count(kPing), 0);
        QCOMPARE(last.Count(kPing), 1);
        QCOMPARE(last.Count(kIdentityRequest), 1);
    }

    void unchangedPortListIsNotProbedAgain()
    {
        // The miss reply is never used: the entry is marked false, so no controller port is found
        // and nothing is pinged.
        PtySerialDevice device;
        device.Answer(kPing, kMissReply);
        auto enumerator = std::make_shared<FakeSerialPortEnumerator>();
        enumerator->ports = {device.Entry(false)};
        UsbLinkCore core(enumerator, UsbLinkCore::QtPortOpener());
        QCOMPARE(core.Com_Connect().outcome, TComOutcome::NoControllerPort);
        // The same list as before, so the step stops at PortsUnchanged without probing again.
        QCOMPARE(core.Com_Connect().outcome, TComOutcome::PortsUnchanged);
        // An empty list counts as a change, so the step scans again and ost_ilosc_portow_com drops
        // to 0.
        enumerator->ports = {};
        QCOMPARE(core.Com_Connect().outcome, TComOutcome::NoControllerPort);
        QCOMPARE(core.State().ost_ilosc_portow_com, 0);
    }

    // The port timer asks for the ports every second; the system lists them afresh only when its
    // device list changed, and a port that comes is seen at the next tick.
    void portsAreListedAfreshOnlyWhenTheSystemListChanged()
    {
        // Counts every full listing, so the test can see how often the gate really asks.
        struct CountingEnumerator final : ISerialPortEnumerator {
            QList<TSerialPortEntry> ports;
            int listings = 0;
            QList<TSerialPortEntry> Ports() override
            {
                ++listings;
                return ports;
            }
        };
        auto full = std::make_shared<CountingEnumerator>();
        QByteArray stamp = "1";
        // The gate lists again only when the stamp returned differs from the last one; the stamp
        // is captured by reference, so assigning to it stands in for the system's list changing.
        auto gated = std::make_shared<ChangeGatedPortEnumerator>(full, [&stamp] { return stamp; });
        UsbLinkCore core(gated, UsbLinkCore::QtPortOpener());
        // Five steps with the same stamp give one listing.
        for (int tick = 0; tick < 5; ++tick) core.Com_Connect();
        QCOMPARE(full->listings, 1);

        PtySerialDevice device;
        AnswerAsController(device);
        full->ports = {device.Entry()};
        // A new stamp makes the next step list again, and the new device is found and connected in
        // that same step, bringing the count to 2.
        stamp = "2";
        QCOMPARE(core.Com_Connect().outcome, TComOutcome::Connected);
        QCOMPARE(full->listings, 2);

        // Without a stamp every call lists.
        stamp.clear();
        gated->Ports();
        gated->Ports();
        // Two calls with an empty stamp give two more listings: from 2 to 4.
        QCOMPARE(full->listings, 4);
        // The system's stamp is there and stays while nothing is plugged in or out.
        QVERIFY(!SerialPortsStamp().isEmpty());
        QCOMPARE(SerialPortsStamp(), SerialPortsStamp());
    }

    // Each row spoils exactly one of the two replies; the other reply is a valid one.
    void probeFailures_data()
    {
        QTest::addColumn<QByteArray>("pingReply");
        QTest::addColumn<QByteArray>("identityReply");
        QTest::addColumn<TComOutcome>("outcome");
        QTest::newRow("wrong ping reply") << kMissReply << Hex(kUsbFrame) << TComOutcome::PingFailed;
        QTest::newRow("model 3") << QByteArray("MN") << Hex(kUsbModel3) << TComOutcome::IdentityInvalid;
        // One byte short of the 20-byte frame.
        QTest::newRow("19 bytes") << QByteArray("MN") << Hex(kUsbFrame).left(19)
                                  << TComOutcome::IdentityInvalid;
        QTest::newRow("access point header") << QByteArray("MN") << Hex(kApFrame)
                                             << TComOutcome::IdentityInvalid;
    }
    // A port that fails the probe is closed and scanned again on the next step.
    void probeFailures()
    {
        QFETCH(QByteArray, pingReply);
        QFETCH(QByteArray, identityReply);
        PtySerialDevice device;
        // One-off replies for the first step; the standing replies added next answer the retry.
        device.AnswerOnce(kPing, pingReply);
        device.AnswerOnce(kIdentityRequest, identityReply);
        AnswerAsController(device);
        auto enumerator = std::make_shared<FakeSerialPortEnumerator>();
        enumerator->ports = {device.Entry()};
        UsbLinkCore core(enumerator, UsbLinkCore::QtPortOpener());

        // After a failed probe the port is closed (Port() is null), no controller is counted and
        // ost_ilosc_portow_com is 255.
        const TComResult failed = core.Com_Connect();
        QTEST(failed.outcome, "outcome");
        QVERIFY(!failed.state.USB_Connected);
        QCOMPARE(failed.state.ost_ilosc_portow_com, 255);
        QCOMPARE(failed.state.ComPortsCount, 0);
        QCOMPARE(core.Port(), nullptr);

        const TComResult retried = core.Com_Connect();
        QCOMPARE(retried.outcome, TComOutcome::Connected);
        // One ping from the failed step and one from the retry, whichever reply was spoiled.
        QCOMPARE(device.Count(kPing), 2);
    }

    void threeMissesKeepTheLinkTheFourthTakesItDown()
    {
        // Misses are counted in ilosc_rozl; the link stays up through three of them, an answered
        // ping resets the count, and a fourth miss in a row drops the link.
        PtySerialDevice device;
        AnswerAsController(device);
        auto enumerator = std::make_shared<FakeSerialPortEnumerator>();
        enumerator->ports = {device.Entry()};
        UsbLinkCore core(enumerator, UsbLinkCore::QtPortOpener());
        QCOMPARE(core.Com_Connect().outcome, TComOutcome::Connected);

        // Three one-off misses; the fourth ping falls through to the standing "MN" reply.
        for (int i = 0; i < 3; ++i) device.AnswerOnce(kPing, kMissReply);
        for (int miss = 1; miss <= 3; ++miss) {
            const TComResult result = core.Com_Connect();
            QCOMPARE(result.outcome, TComOutcome::PingMissed);
            QCOMPARE(result.state.ilosc_rozl, miss);
            QVERIFY(result.state.USB_Connected);
        }
        const TComResult answered = core.Com_Connect();
        QCOMPARE(answered.outcome, TComOutcome::PingAnswered);
        QCOMPARE(answered.state.ilosc_rozl, 0);

        // A standing miss reply replaces "MN", so every ping from here on misses.
        device.Answer(kPing, kMissReply);
        for (int miss = 1; miss <= 3; ++miss)
            QCOMPARE(core.Com_Connect().outcome, TComOutcome::PingMissed);
        const TComResult lost = core.Com_Connect();
        QCOMPARE(lost.outcome, TComOutcome::LinkLost);
        QVERIFY(!lost.state.USB_Connected);
        QCOMPARE(lost.state.ActiveComPort, QString());
        QCOMPARE(lost.state.ComPortsCount, 0);
        // The count stops at 4, the miss that dropped the link.
        QCOMPARE(lost.state.ilosc_rozl, 4);
        QCOMPARE(core.Port(), nullptr);
        // The port is still listed, so it is not probed again until the list changes.
        QCOMPARE(core.Com_Connect().outcome, TComOutcome::PortsUnchanged);
    }

    // Two controllers listed; the linked one is unplugged: the other one takes over once the
    // list changes.
    void otherControllerIsOpenedWhenTheLinkedOneGoes()
    {
        PtySerialDevice first, second;
        AnswerAsController(first);
        AnswerAsController(second);
        auto enumerator = std::make_shared<FakeSerialPortEnumerator>();
        enumerator->ports = {first.Entry(), second.Entry()};
        UsbLinkCore core(enumerator, UsbLinkCore::QtPortOpener());
        QCOMPARE(core.Com_Connect().outcome, TComOutcome::Connected);
        // Of two working controllers the later one in the list is linked, as in the first test.
        QCOMPARE(core.State().ActiveComPort, second.PortName());

        second.Answer(kPing, kMissReply);
        // The list changes in the same step as the misses begin, yet the step still pings the
        // linked port: the list is looked at again only after LinkLost.
        enumerator->ports = {first.Entry()};
        for (int miss = 1; miss <= 3; ++miss) QCOMPARE(core.Com_Connect().outcome, TComOutcome::PingMissed);
        QCOMPARE(core.Com_Connect().outcome, TComOutcome::LinkLost);
        const TComResult next = core.Com_Connect();
        QCOMPARE(next.outcome, TComOutcome::Connected);
        QCOMPARE(next.state.ActiveComPort, first.PortName());
        // first is pinged once, by the step that connects to it, and never while second was
        // linked.
        QCOMPARE(first.Count(kPing), 1);
    }

    // The controller port was found but could not be opened for the link; a port that is not a
    // controller's comes along: the same controller ports are not tried again.
    void sameControllerPortsAreNotTriedAgain()
    {
        PtySerialDevice device, other;
        AnswerAsController(device);
        auto enumerator = std::make_shared<FakeSerialPortEnumerator>();
        enumerator->ports = {device.Entry()};
        QStringList opened;
        // The probe opens it; the link's own open finds it taken.
        UsbLinkCore core(enumerator, [&opened](const QString &name) -> std::unique_ptr<ISerialPort> {
            opened << name;
            return opened.size() % 2 == 1 ? UsbLinkCore::QtPortOpener()(name) : nullptr;
        });
        QCOMPARE(core.Com_Connect().outcome, TComOutcome::OpenFailed);
        QCOMPARE(opened, (QStringList{device.PortName(), device.PortName()}));
        // Adding an entry marked false changes the list but not its controller ports.
        enumerator->ports = {device.Entry(), other.Entry(false)};
        // The list changed, so the probe runs again (third open) but finds the same controller
        // ports that failed to open, and the link open is not tried.
        QCOMPARE(core.Com_Connect().outcome, TComOutcome::SamePorts);
        QCOMPARE(opened.size(), 3);  // probed, not opened for the link
        QCOMPARE(device.Count(kPing), 0);
    }

    // ----- the port timer's tick on the device thread

    void tickConnectsAndKeepsTheTimerOnWithoutLogin()
    {
        PtySerialDevice device;
        AnswerAsController(device);
        // The default window state is not logged in, so the tick leaves the timer on.
        LinkFixture f;
        f.enumerator->ports = {device.Entry()};
        QSignalSpy up(f.link.get(), &UsbLink::UsbLinkUp);
        QVERIFY(f.Tick());
        QVERIFY(f.link->USB_Connected());
        QCOMPARE(f.link->State().ActiveComPort, device.PortName());
        QCOMPARE(f.link->EID(), 12345);
        QCOMPARE(f.link->VTR_Mod(), 7);
        QCOMPARE(f.identity.calls, QStringList{"set 12345 7"});
        QCOMPARE(f.statusEn, QStringList{"USB Connection OK "});
        // UsbLinkUp is sent once, on the tick that connects.
        QCOMPARE(up.count(), 1);
        QVERIFY(f.timerOn);
        // The in-progress flag is already cleared by the time TickFinished reaches the test
        // thread.
        QVERIFY(!f.link->COMTimer_InProgress());
    }

    // The wizard's device detection: one step, the timer left alone while the wizard is open.
    void singleStepForTheWizard()
    {
        PtySerialDevice device;
        AnswerAsController(device);
        LinkFixture f;
        f.enumerator->ports = {device.Entry()};
        f.window.wizardOpen = true;
        QSignalSpy timer(f.link.get(), &UsbLink::ComTimerEnabled);
        bool done = false;
        // The callback runs once the single step ends; QTRY_VERIFY_WITH_TIMEOUT keeps the event
        // loop running while it polls for up to 30 seconds.
        f.link->Com_Connect([&done] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
        QVERIFY(f.link->USB_Connected());
        QCOMPARE(f.identity.calls, QStringList{"set 12345 7"});
        // With the wizard open, the step sends no ComTimerEnabled at all, so the wizard keeps
        // control of the timer.
        QCOMPARE(timer.count(), 0);
    }

    void shutdownClosesThePortOnTheDeviceThread()
    {
        PtySerialDevice device;
        AnswerAsController(device);
        LinkFixture f;
        f.enumerator->ports = {device.Entry()};
        QVERIFY(f.Tick());
        QVERIFY(f.link->USB_Connected());
        // Shutdown is queued on the device thread; Port() is read only after Stop has returned
        // true, so the thread has finished with it.
        f.link->Shutdown();
        QVERIFY(f.thread.Stop());
        QCOMPARE(f.link->Core().Port(), nullptr);
    }

    // Only the first row turns the timer off: logged in, on the data tab, with no registration
    // running.
    void timerStateAfterTheTick_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<bool>("optionsTab");
        QTest::addColumn<bool>("registrationActive");
        QTest::addColumn<bool>("timerOn");
        QTest::newRow("logged in on the data tab") << true << false << false << false;
        QTest::newRow("logged in on the options tab") << true << true << false << true;
        QTest::newRow("logged in, registration active") << true << false << true << true;
        QTest::newRow("not logged in") << false << false << false << true;
    }
    void timerStateAfterTheTick()
    {
        QFETCH(bool, loggedIn);
        QFETCH(bool, optionsTab);
        QFETCH(bool, registrationActive);
        // No port is listed, so the tick has nothing to connect to and only decides the timer
        // state.
        LinkFixture f;
        f.window.isLoginOK = loggedIn;
        f.window.optionsTabShown = optionsTab;
        f.window.registrationActive = registrationActive;
        f.timerOn = !loggedIn;  // whatever it was before
        QVERIFY(f.Tick());
        QTEST(f.timerOn, "timerOn");
    }

    void busyFlagsSkipTheTick_data()
    {
        QTest::addColumn<bool>("connecting");
        QTest::addColumn<bool>("wifiType");
        QTest::newRow("connecting") << true << false;
        QTest::newRow("Wi-Fi module type") << false << true;
    }
    // Either busy flag makes the tick return at once: no ping, no timer change and no
    // TickFinished.
    void busyFlagsSkipTheTick()
    {
        QFETCH(bool, connecting);
        QFETCH(bool, wifiType);
        PtySerialDevice device;
        AnswerAsController(device);
        LinkFixture f;
        f.enumerator->ports = {device.Entry()};
        f.window.connectingInProgress = connecting;
        f.window.getWiFiTypeInProgress = wifiType;
        QSignalSpy finished(f.link.get(), &UsbLink::TickFinished);
        QSignalSpy timer(f.link.get(), &UsbLink::ComTimerEnabled);
        f.link->ComTimerTimer();
        // The in-progress flag is already false right after the call, which shows the tick was
        // skipped rather than queued.
        QVERIFY(!f.link->COMTimer_InProgress());
        // The 300 ms wait is expected to time out.
        QVERIFY(!finished.wait(300));
        QCOMPARE(timer.count(), 0);
        QCOMPARE(device.Count(kPing), 0);
    }

    // The tick's debug lines are silent unless the user turns their category on.
    void debugLinesOnlyWhenAsked()
    {
        // Static because QtMessageHandler is a plain function pointer, so the handler lambda
        // cannot capture; it is cleared first because a static keeps its contents between runs.
        static QStringList lines;
        lines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &context, const QString &text) {
                if (type == QtDebugMsg) lines << QString::fromLatin1(context.category) + QStringLiteral(": ") + text;
            });
        // Restores the previous handler and the default filter rules even when a QVERIFY returns
        // early.
        const auto restore = qScopeGuard([previous] {
            qInstallMessageHandler(previous);
            QLoggingCategory::setFilterRules(QString());
        });
        LinkFixture f;
        QVERIFY(f.Tick());
        // With no rule set, the tick's debug lines are filtered out before they reach the handler.
        QCOMPARE(lines, QStringList());

        // The rule turns on debug messages of the "vantorel" category, which the handler records
        // with that category in front.
        QLoggingCategory::setFilterRules(QStringLiteral("vantorel.debug=true"));
        QVERIFY(f.Tick());
        // On failure, prints every line collected, joined with '|'.
        QVERIFY2(lines.contains(QStringLiteral("vantorel: Wejście do procedury ComTimerTimer")), qPrintable(lines.join('|')));
        QVERIFY(lines.contains(QStringLiteral("vantorel: Wyjście z procedury ComTimerTimer")));
    }

    void configAccessPointNetworkIsShown()
    {
        LinkFixture f;
        f.ssid->ssid = QStringLiteral("Vantorel_Config");
        QVERIFY(f.Tick());
        // The name has to match exactly: with a trailing "2" the next tick shows no status.
        QCOMPARE(f.statusEn, QStringList{"Vantorel Config Connected."});
        f.ssid->ssid = QStringLiteral("Vantorel_Config2");
        f.statusEn.clear();
        QVERIFY(f.Tick());
        QCOMPARE(f.statusEn, QStringList());
    }

    // Lost while the registration window shows in server mode: the access point is asked next.
    void lostLinkStartsTheAccessPointCheck()
    {
        PtySerialDevice device;
        AnswerAsController(device);
        FakeAccessPoint ap;
        // The fake access point answers "EIQE" with kApFrame; it is not asked until the USB link
        // is lost.
        ap.Answer("EIQE", Hex(kApFrame));
        LinkFixture f(ap.Host(), ap.Port());
        f.enumerator->ports = {device.Entry()};
        // Logged in, server mode and the registration window visible; the options tab keeps the
        // timer running after login.
        f.window.isLoginOK = true;
        f.window.serverMode = true;
        f.window.registrationVisible = true;
        f.window.optionsTabShown = true;
        QVERIFY(f.Tick());
        QVERIFY(f.link->USB_Connected());

        QSignalSpy down(f.link.get(), &UsbLink::UsbLinkDown);
        device.Answer(kPing, kMissReply);
        // Three missed ticks and a fourth that loses the link: UsbLinkDown once, the identity
        // cleared, sprawdzajUID set, and the access point not yet asked on that tick.
        for (int i = 0; i < 4; ++i) QVERIFY(f.Tick());
        QVERIFY(!f.link->USB_Connected());
        QCOMPARE(down.count(), 1);
        QVERIFY(f.link->sprawdzajUID());
        QCOMPARE(f.identity.calls.last(), QStringLiteral("clear"));
        QCOMPARE(f.statusEn.last(), QStringLiteral("USB Disconnected "));
        QCOMPARE(ap.Count("EIQE"), 0);

        // The following tick asks the access point once, takes its identity and clears
        // sprawdzajUID.
        QVERIFY(f.Tick());
        QCOMPARE(ap.Count("EIQE"), 1);
        QVERIFY(f.link->wifi_connected());
        QVERIFY(!f.link->sprawdzajUID());
        QCOMPARE(f.link->EID(), 65536);
        QCOMPARE(f.link->VTR_Mod(), 5);
        QCOMPARE(f.identity.calls.last(), QStringLiteral("set 65536 5"));
        QCOMPARE(f.statusEn.last(), QStringLiteral("Host Connected"));
    }

    void accessPointIsAskedAtMostEveryThreeSeconds()
    {
        FakeAccessPoint ap;
        // The third argument makes the fake hang up instead of answering, so the check fails.
        ap.Answer("EIQE", {}, true);  // hangs up: a failed check
        LinkFixture f(ap.Host(), ap.Port());
        // Sets the flag directly, so the check runs without a USB link having been lost first.
        f.link->SetSprawdzajUID(true);

        QVERIFY(f.Tick());
        QCOMPARE(ap.Count("EIQE"), 1);
        QVERIFY(!f.link->wifi_connected());
        QVERIFY(f.link->sprawdzajUID());
        QCOMPARE(f.identity.calls, QStringList{"clear"});
        QCOMPARE(f.statusEn, QStringList{"Waiting for Vantorel Config..."});
        const qint64 next = f.link->FNextEIDCheck();
        // A failed check puts off the next one until 3000 ms after the fake clock's current time.
        QCOMPARE(next, f.clock.MonotonicMs() + 3000);

        // 1000 ms and then 1999 ms add up to 2999 ms, one short of the delay, so neither tick asks
        // again.
        f.clock.Advance(1000);
        QVERIFY(f.Tick());
        f.clock.Advance(1999);
        QVERIFY(f.Tick());
        QCOMPARE(ap.Count("EIQE"), 1);
        // At exactly 3000 ms the next tick asks again.
        f.clock.Advance(1);
        QVERIFY(f.Tick());
        QCOMPARE(ap.Count("EIQE"), 2);

        // Clears the delay, so the very next tick asks without waiting.
        f.link->ResetEIDRetry();
        QVERIFY(f.Tick());
        QCOMPARE(ap.Count("EIQE"), 3);

        // With the flag off, clearing the delay does not make the tick ask.
        f.link->SetSprawdzajUID(false);
        f.link->ResetEIDRetry();
        QVERIFY(f.Tick());
        QCOMPARE(ap.Count("EIQE"), 3);
    }

    void singleAccessPointCheck()
    {
        FakeAccessPoint ap;
        ap.Answer("EIQE", Hex(kApFrame));
        LinkFixture f(ap.Host(), ap.Port());
        bool done = false;
        // With sprawdzajUID still false, the callback runs and the access point is never
        // contacted.
        f.link->Check_EID([&done] { done = true; });  // not wanted: nothing asked
        QTRY_VERIFY(done);
        QCOMPARE(ap.Count("EIQE"), 0);

        f.link->SetSprawdzajUID(true);
        done = false;
        f.link->Check_EID([&done] { done = true; });
        // Up to 10 seconds for the access point exchange on the device thread.
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        QCOMPARE(ap.Count("EIQE"), 1);
        QVERIFY(f.link->wifi_connected());
        QVERIFY(!f.link->sprawdzajUID());
        QCOMPARE(f.identity.calls, QStringList{"set 65536 5"});
        QCOMPARE(f.statusEn, QStringList{"Host Connected"});
    }

    // A linked USB controller keeps the access point from being asked even with sprawdzajUID set,
    // and the flag stays set.
    void accessPointIsNotAskedWhileUsbIsUp()
    {
        PtySerialDevice device;
        AnswerAsController(device);
        FakeAccessPoint ap;
        ap.Answer("EIQE", Hex(kApFrame));
        LinkFixture f(ap.Host(), ap.Port());
        f.enumerator->ports = {device.Entry()};
        f.link->SetSprawdzajUID(true);
        QVERIFY(f.Tick());
        QVERIFY(f.link->USB_Connected());
        QVERIFY(f.Tick());
        QCOMPARE(ap.Count("EIQE"), 0);
        QVERIFY(f.link->sprawdzajUID());
    }

    // The device goes silent: every ping waits out its time-outs on the device thread while
    // the main thread's event loop keeps running.
    void windowStaysResponsiveWhileTheDeviceIsSilent()
    {
        PtySerialDevice device;
        AnswerAsController(device);
        LinkFixture f;
        f.enumerator->ports = {device.Entry()};
        QVERIFY(f.Tick());
        QVERIFY(f.link->USB_Connected());
        // An empty reply leaves the ping unanswered, so each ping waits out its time-outs on the
        // device thread.
        device.Answer(kPing, {});

        // The port timer as the data module runs it.
        QTimer comTimer;
        comTimer.setInterval(1000);
        // Mirrors the data module: ComTimerEnabled starts or stops the one-second timer that
        // drives ComTimerTimer.
        QObject::connect(&comTimer, &QTimer::timeout, f.link.get(), &UsbLink::ComTimerTimer);
        QObject::connect(f.link.get(), &UsbLink::ComTimerEnabled, &comTimer,
                         [&comTimer](bool on) { on ? comTimer.start() : comTimer.stop(); });
        comTimer.start();

        // Main-thread ticks seen while a silent ping is being waited out.
        int ticksDuringPing = 0;
        QTimer heartbeat;
        heartbeat.setInterval(20);
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            // The first ping was sent by the connecting tick, so a count of two or more means a
            // silent ping is in flight; each heartbeat that runs then is a main-thread event
            // handled during the wait.
            if (f.link->COMTimer_InProgress() && device.Count(kPing) >= 2) ++ticksDuringPing;
        });
        heartbeat.start();
        // Five 20 ms heartbeats during silent pings show that the main event loop is not held up
        // by the wait.
        QTRY_VERIFY_WITH_TIMEOUT(ticksDuringPing >= 5, 30000);
        heartbeat.stop();
        comTimer.stop();
        // Lets a tick still in progress end before the fixture is torn down.
        if (f.link->COMTimer_InProgress()) {
            QSignalSpy finished(f.link.get(), &UsbLink::TickFinished);
            QVERIFY(finished.wait(30000));
        }
        // At least one miss has been counted, but the link is still up.
        QVERIFY(f.link->State().ilosc_rozl >= 1);
        QVERIFY(f.link->USB_Connected());
    }
};

// Provides main() with an application object, since the timers, spies and queued signals need an
// event loop.
QTEST_MAIN(TestUsbLink)
#include "tst_UsbLink.moc"
