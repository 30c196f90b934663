// ctest-labels: unit
#include "monitoring/AccountCardRules.h"
#include "monitoring/Accounts.h"

#include <QTest>

using namespace vantorel;

using Flags = QList<bool>;

// These rules are pure functions of a snapshot or a few values, so the tests run without an
// application object. Arr turns a three-entry list into the array the rules take.
class TestAccountRules : public QObject {
    Q_OBJECT

    static std::array<bool, 3> Arr(const Flags &f) { return {f[0], f[1], f[2]}; }

private slots:
    void directAvailability_data()
    {
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<Flags>("switches");  // accounts 2 and 3
        QTest::addColumn<QStringList>("passwords");
        QTest::addColumn<Flags>("expected");
        // In Direct mode the login field holds the address. An account is available when it is
        // enabled and its address has more than blanks. The password plays no part, as the first
        // and last rows show.
        QTest::newRow("account 1 only") << QStringList{"10.0.0.2", "", ""} << Flags{false, false}
                                        << QStringList{"p", "", ""} << Flags{true, false, false};
        // Account 1's address is only blanks, so it is unavailable even though account 1 cannot be
        // switched off.
        QTest::newRow("blank address is empty") << QStringList{"   ", "10.0.0.3", ""} << Flags{true, false}
                                                << QStringList{"", "", ""} << Flags{false, true, false};
        QTest::newRow("switched off is not available") << QStringList{"a", "b", "c"} << Flags{false, true}
                                                       << QStringList{"", "", ""} << Flags{true, false, true};
        QTest::newRow("account 2 on with address, no password") << QStringList{"", "10.0.0.3", ""} << Flags{true, true}
                                                                << QStringList{"x", "", ""} << Flags{false, true, false};
    }
    void directAvailability()
    {
        QFETCH(QStringList, addresses);
        QFETCH(Flags, switches);
        QFETCH(QStringList, passwords);
        QFETCH(Flags, expected);
        TAccountsSnapshot s;
        s.mode = TConnectionMode::Direct;
        for (int i = 0; i < 3; ++i) {
            s.accounts[i].login = addresses[i];
            s.accounts[i].password = passwords[i];
            // Index 0 is enabled in every row. Indexes 1 and 2 read switches[0] and switches[1].
            s.accounts[i].enabled = i == 0 || switches[i - 1];
        }
        QCOMPARE(DirectAvailability(s), Arr(expected));
    }

    void currentFallback_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<Flags>("available");
        QTest::addColumn<int>("expected");
        // An available current stays. Otherwise the first available account is taken, counting
        // from 1.
        QTest::newRow("available stays") << 3 << Flags{true, true, true} << 3;
        QTest::newRow("1 gone, 2 and 3 there") << 1 << Flags{false, true, true} << 2;
        QTest::newRow("3 gone, first is 1") << 3 << Flags{true, true, false} << 1;
        // With none available, a current within 1 to 3 is kept, but 7 falls back to 1. A current
        // of 0 takes the first available account, 3.
        QTest::newRow("none available keeps it") << 2 << Flags{false, false, false} << 2;
        QTest::newRow("out of range becomes 1") << 7 << Flags{false, false, false} << 1;
        QTest::newRow("zero becomes first available") << 0 << Flags{false, false, true} << 3;
    }
    void currentFallback()
    {
        QFETCH(int, current);
        QFETCH(Flags, available);
        QFETCH(int, expected);
        QCOMPARE(ResolveCurrentAccount(current, Arr(available)), expected);
    }

    // In Server mode, UpdateAvailability keeps the availability already stored instead of
    // recomputing it from the accounts. It still repairs current from 1 to 2 and stores that in
    // the singleton.
    void updateAvailabilityKeepsServerResults()
    {
        TAccountsSnapshot s;
        s.mode = TConnectionMode::Server;
        s.available = {false, true, false};
        s.current = 1;
        TAccounts::Instance().Set(s);
        const TAccountsSnapshot after = TAccounts::Instance().UpdateAvailability();
        QCOMPARE(after.available, (std::array<bool, 3>{false, true, false}));
        QCOMPARE(after.current, 2);
        QCOMPARE(TAccounts::Instance().snapshot().current, 2);
    }

    void cardTexts_data()
    {
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("soc");
        QTest::addColumn<int>("power");
        QTest::addColumn<QString>("socText");
        QTest::addColumn<QString>("powerText");
        // SOC is rounded to one decimal and written with a comma. Power is an integer followed by
        // " W", negatives included.
        QTest::newRow("valid") << true << 55.5 << 1200 << "55,5%" << "1200 W";
        QTest::newRow("rounded to one place") << true << 55.56 << 0 << "55,6%" << "0 W";
        QTest::newRow("0 and 100 shown") << true << 0.0 << -35 << "0,0%" << "-35 W";
        QTest::newRow("100") << true << 100.0 << 5 << "100,0%" << "5 W";
        // SOC outside 0 to 100 shows "--%" while power is still printed. Only an invalid reading
        // hides both.
        QTest::newRow("SOC 101 hidden, power still shown") << true << 101.0 << 3400 << "--%" << "3400 W";
        QTest::newRow("negative SOC hidden") << true << -0.5 << 1 << "--%" << "1 W";
        QTest::newRow("not valid") << false << 55.5 << 1200 << "--%" << "-- W";
    }
    void cardTexts()
    {
        QFETCH(bool, valid);
        QFETCH(double, soc);
        QFETCH(int, power);
        QFETCH(QString, socText);
        QFETCH(QString, powerText);
        TBMSData reading;
        reading.IsValid = valid;
        reading.SOC = soc;
        reading.PVPowerTotal = power;
        const TCardTexts t = AccountCardTexts(reading);
        QCOMPARE(t.soc, socText);
        QCOMPARE(t.power, powerText);
    }

    void cardLook_data()
    {
        QTest::addColumn<int>("card");
        QTest::addColumn<int>("current");
        QTest::addColumn<Flags>("available");
        QTest::addColumn<bool>("selected");
        QTest::newRow("current and available") << 2 << 2 << Flags{true, true, false} << true;
        QTest::newRow("another card") << 1 << 2 << Flags{true, true, false} << false;
        QTest::newRow("current but unavailable") << 3 << 3 << Flags{true, true, false} << false;
    }
    void cardLook()
    {
        QFETCH(int, card);
        QFETCH(int, current);
        QFETCH(Flags, available);
        QFETCH(bool, selected);
        // A card is selected only when it is the current one and available. Card 3, current but
        // unavailable, looks like any other card.
        const TCardLook look = AccountCardLook(card, current, Arr(available));
        // A selected card has a green outline and full opacity; any other card has 0xFF2E3B4E at
        // 0.75. Thickness is 1 in every row.
        QCOMPARE(look.stroke, selected ? 0xFF00FF00u : 0xFF2E3B4Eu);
        QCOMPARE(look.opacity, selected ? 1.0 : 0.75);
        QCOMPARE(look.thickness, 1);
    }

    void connectionStatus_data()
    {
        QTest::addColumn<bool>("known");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("english");
        QTest::addColumn<uint>("fill");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("last");
        // An unknown status shows red and the language's "none" last-data text, whatever the
        // connected flag says.
        QTest::newRow("unknown pl") << false << true << false << 0xFFFF0000u << "Nie Polaczono" << "Ostatnie Dane: brak";
        QTest::newRow("unknown en") << false << false << true << 0xFFFF0000u << "Not Connected" << "Last Data: none";
        // Once known, the fill follows connected, and the given time text is passed through
        // unchanged.
        QTest::newRow("connected pl") << true << true << false << 0xFF7CFC00u << "Polaczono" << "12:00:05";
        QTest::newRow("not connected en") << true << false << true << 0xFFFF0000u << "Not Connected" << "12:00:05";
    }
    void connectionStatus()
    {
        QFETCH(bool, known);
        QFETCH(bool, connected);
        QFETCH(bool, english);
        QFETCH(uint, fill);
        QFETCH(QString, state);
        QFETCH(QString, last);
        // english chooses between the two text sets; fill is ARGB.
        const TConnectionStatusLook look = ConnectionStatusLook(known, connected, QStringLiteral("12:00:05"), english);
        QCOMPARE(look.fill, quint32(fill));
        QCOMPARE(look.state, state);
        QCOMPARE(look.lastData, last);
    }
};

QTEST_APPLESS_MAIN(TestAccountRules)
#include "tst_AccountRules.moc"
