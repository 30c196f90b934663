// ctest-labels: unit
#include "common/SecretStore.h"

#include <QTest>

using namespace vantorel;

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
    }

    void keychainWithoutServiceKeepsSecretsForTheSession()
    {
        TKeychainSecretStore store(3000, QStringLiteral("VantorelTest"));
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
        QCOMPARE(second.Read("RPassword2"), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestSecretStore)
#include "tst_SecretStore.moc"
