// ctest-labels: unit
#include "common/SecretStore.h"

#include <QTest>

using namespace vantorel;

namespace {

// Loads the names and waits for the store's answer.
void LoadAndWait(TSecretStore &store, const QStringList &names)
{
    QObject receiver;
    bool done = false;
    store.Load(names, &receiver, [&done] { done = true; });
    QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
}

}  // namespace

// The credential service is made unreachable so the fallback is exercised on every machine,
// also on one that has a keyring: the session bus address points nowhere.
class TestSecretStore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vantorel-test-bus");
    }

    void memoryStoreIgnoresCase()
    {
        TMemorySecretStore store;
        QCOMPARE(store.Read("RPassword"), std::nullopt);
        store.Write("RPassword", "abc");
        QCOMPARE(store.Read("rpassword"), std::optional<QString>("abc"));
        store.Write("RPASSWORD", "");
        QCOMPARE(store.Read("RPassword"), std::optional<QString>(""));
        store.Remove("rPassword");
        QCOMPARE(store.Read("RPassword"), std::nullopt);
        QVERIFY(!store.IsPersistent());
        // Everything is at hand: the load answers at once.
        bool done = false;
        store.Load({"RPassword", "DirectPass1"}, nullptr, [&done] { done = true; });
        QVERIFY(done);
    }

    void keychainWithoutServiceKeepsSecretsForTheSession()
    {
        TKeychainSecretStore store(3000, QStringLiteral("VantorelTest"));
        // Nothing loaded yet: a read answers at once, without asking the credential store.
        QCOMPARE(store.Read("DirectPass1"), std::nullopt);
        QVERIFY(store.IsPersistent());
        LoadAndWait(store, {"DirectPass1", "ROUTER_PASSWORD"});
        QCOMPARE(store.Read("DirectPass1"), std::nullopt);
        QVERIFY(!store.IsPersistent());

        store.Write("DirectPass1", "p@ss");
        store.Write("ROUTER_PASSWORD", "wifi");
        QCOMPARE(store.Read("directpass1"), std::optional<QString>("p@ss"));
        QCOMPARE(store.Read("ROUTER_PASSWORD"), std::optional<QString>("wifi"));
        store.Remove("DirectPass1");
        QCOMPARE(store.Read("DirectPass1"), std::nullopt);
        QVERIFY(!store.IsPersistent());
    }

    void nextRunForgetsSessionSecrets()
    {
        {
            TKeychainSecretStore first(3000, QStringLiteral("VantorelTest"));
            first.Write("RPassword2", "once");
        }
        TKeychainSecretStore second(3000, QStringLiteral("VantorelTest"));
        LoadAndWait(second, {"RPassword2"});
        QCOMPARE(second.Read("RPassword2"), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestSecretStore)
#include "tst_SecretStore.moc"
