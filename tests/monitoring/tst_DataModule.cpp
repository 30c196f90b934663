// ctest-labels: unit
#include "common/LanguageTables.h"
#include "monitoring/VTDataM.h"

#include <QTest>
#include <stdexcept>

using namespace vantorel;

namespace {

// Records every call as a text line in the order made, so a test compares the whole sequence at
// once.
class FakePollTarget final : public IPollTarget {
public:
    TPollState state;
    QStringList calls;
    bool throwOnReader = false;

    TPollState PollState() const override { return state; }
    // Status-line output lands in calls with an "info " prefix.
    TStatusLine line{[this](const TBiText &t) { calls << "info " + L(t); }};
    TStatusLine &StatusLine() override { return line; }
    void StartReader(int a) override
    {
        calls << QStringLiteral("reader %1").arg(a);
        // The throw comes after the call is recorded, so the reader still shows in calls.
        if (throwOnReader) throw std::runtime_error("reader failed");
    }
    void CheckLastTime(int a) override { calls << QStringLiteral("last %1").arg(a); }
    void SendDirectCommand(int a, const QString &c) override { calls << QStringLiteral("direct %1 %2").arg(a).arg(c); }
    void CheckLastTimeDirect(int a) override { calls << QStringLiteral("lastdirect %1").arg(a); }
    void LogPollError(const QString &t) override { calls << "error " + t; }
};

}  // namespace

class TestDataModule : public QObject {
    Q_OBJECT
private slots:
    void pollTick_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<bool>("throws");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("timerOn");
        // With the login, the reader for account 2 is followed by its last-time check. A throwing
        // reader logs the error, skips the check and keeps the timer on. Without a login there are
        // no calls and the timer stops.
        QTest::newRow("data tab") << true << false << QStringList{"reader 2", "last 2"} << true;
        QTest::newRow("failing tick keeps polling")
            << true << true << QStringList{"reader 2", "error reader failed"} << true;
        QTest::newRow("no server login switches off") << false << false << QStringList{} << false;
    }
    void pollTick()
    {
        QFETCH(bool, loggedIn);
        QFETCH(bool, throws);
        QFETCH(QStringList, calls);
        QFETCH(bool, timerOn);
        TDM dm;
        FakePollTarget target;
        target.state.isLoginOK = loggedIn;
        target.state.currentAccount = 2;
        target.state.tab = TShownTab::Data;
        target.throwOnReader = throws;
        dm.SetPollTarget(&target);
        // Started first so the test can see whether the tick stops it.
        dm.Timer1->start();
        // The tick is called directly, so its calls are all made before the comparisons.
        dm.Timer1Timer();
        QCOMPARE(target.calls, calls);
        QCOMPARE(dm.Timer1->isActive(), timerOn);
    }
};

QTEST_GUILESS_MAIN(TestDataModule)
#include "tst_DataModule.moc"
