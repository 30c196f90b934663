// ctest-labels: gui db
// The options tab page against a real server database: the inverter and BMS reads of the
// current account, the brand blocks on screen, the enabling rules and the per-account snapshot.
#include "monitoring/Accounts.h"
#include "monitoring/StartupRecovery.h"
#include "settings/InverterOptionsSnapshot.h"
#include "settings/ui/OptionsTab.h"
#include "support/FakeOptionsHost.h"
#include "support/MariaDbFixture.h"
#include "support/RequiredControl.h"
#include "support/TableHold.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vantorel;
using namespace vantorel::test;

namespace {

// The settings texts of db/demo.sql, by login: inverter text and BMS text.
QHash<QString, std::pair<QString, QString>> DemoTexts()
{
    // Reads the demo script from the source tree at test time. A missing file gives an empty hash,
    // so every lookup then yields empty texts, which the QVERIFY(!text.isEmpty()) and
    // QVERIFY(demo.contains(login)) checks in the tests catch.
    QFile file(QStringLiteral(VANTOREL_SOURCE_DIR "/db/demo.sql"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QString sql = QString::fromUtf8(file.readAll());
    // Static, so it is compiled once for all calls. Capture 1 is the inverter text, 2 the BMS text
    // and 3 the login. It matches only an UPDATE that assigns INV_Parameters and then
    // BMS_Parameters in that order, with quote-free texts, followed by its WHERE e_login clause.
    static const QRegularExpression update(
        QStringLiteral("INV_Parameters = '([^']*)',\\s*BMS_Parameters = '([^']*)'\\s*WHERE e_login = '(\\w+)'"));
    QHash<QString, std::pair<QString, QString>> texts;
    // Walks every matching UPDATE in the script. A login that is updated twice keeps the texts of
    // its last match, because the assignment overwrites the earlier pair.
    for (auto it = update.globalMatch(sql); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        texts[m.captured(3)] = {m.captured(1), m.captured(2)};
    }
    return texts;
}

// Fixture texts with a ruler: S = 0, code at 120 (P), tariff block at P+70.
QString PlainText(const QString &code = QStringLiteral("MODS"), const QString &p41 = QStringLiteral("9"),
                  const QString &p67 = QStringLiteral("09"))
{
    // The first literal segment covers ruler columns 1..100, the second 101..200, and the third
    // the rest. The offsets passed to replace below are zero-based, so index n is ruler column
    // n+1.
    QString t = QStringLiteral(
        //         1         2         3         4         5         6         7         8         9         0
        //1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890
        u"010_020_040_..0000_0000_0000_0000_0000_0000_0000_0000_000048.0_44.0_56.4_54.0__060__100_0000000002_1"
        u"000000000_54.0_0000MODS_1_050_020_0000000000000000000000000_9_00000001_3_2_1_0_0A_1_1_09_T_08ED_1606"
        u"_3C_50_FF38_0A0E_19_14_01F4_0203_02_64_0000_1817_0A_05_8000_1_");
    // Index 119 is ruler column 120, P, where the four-character code sits. The replace removes
    // four characters and inserts the code, so a code of another length would shift every later
    // field.
    t.replace(119, 4, code);
    // Index 160 is column 161 (P+41) and indexes 186..187 are columns 187..188 (P+67). Callers
    // pass the same value in both, one character and then two, e.g. "5" and "05" for PI18.
    t.replace(160, 1, p41);
    t.replace(186, 2, p67);
    return t;
}

}  // namespace

// Every test starts from a freshly created database with bare rows for demo0001 and demo0002, with
// account 1 current, and with a shown tab whose snapshots go to a new temporary documents
// directory.
class TestOptionsTab : public QObject {
    Q_OBJECT

    MariaDbFixture db_;
    // Carries the database config that init copies from the fixture. Each tab in this class is
    // built on it, including the ones recreated in snapshotFollowsTheAccount.
    TFakeOptionsHost host_;
    // Replaced in every init, so each test gets an empty directory. Destroying the previous
    // QTemporaryDir removes the previous test's snapshot files.
    std::unique_ptr<QTemporaryDir> docsDir_;
    QString docs_;
    std::unique_ptr<TOptionsTab> tab_;

    void SetAccounts(int current, const QString &login2 = QStringLiteral("demo0002"))
    {
        TAccountsSnapshot s;
        s.mode = TConnectionMode::Server;
        s.accounts[0] = {QStringLiteral("demo0001"), QStringLiteral("VantorelDemo1")};
        s.accounts[1] = {login2, QStringLiteral("VantorelDemo2")};
        s.accounts[1].enabled = true;
        s.available = {true, true, false};
        s.current = current;
        TAccounts::Instance().Set(s);
    }

    // Writes both texts into the row with exactly this login. An unknown login updates no row and
    // still succeeds, so the QVERIFY2 catches SQL errors only. A BMS text left out is bound as a
    // null QString.
    void SetTexts(const QString &login, const QString &inv, const QString &bms = QString())
    {
        QSqlQuery q(db_.db());
        q.prepare("UPDATE vt_parameters SET INV_Parameters = :inv, BMS_Parameters = :bms WHERE e_login = :login");
        q.bindValue(":inv", inv);
        q.bindValue(":bms", bms);
        q.bindValue(":login", login);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }

    // Reads the current account's inverter text and waits for its completion.
    void ReadInverter()
    {
        // FInverterRead is set as soon as the read starts and cleared when it completes. The first
        // check proves that a read was started, and the second waits up to 10 s for it to finish.
        tab_->ReadSelectedInverterAsync();
        QVERIFY(tab_->FInverterRead);
        QTRY_VERIFY_WITH_TIMEOUT(!tab_->FInverterRead, 10000);
    }

    template <typename T>
    T *C(const char *name) const
    {
        return RequiredControl<T>(tab_.get(), name);
    }

private slots:
    // The rows hold only EID and login, so both texts start empty until a test calls SetTexts. The
    // accounts are set before the tab is built, so the tab is created with account 1 already
    // current.
    void init()
    {
        VANTOREL_CREATE_TEST_DATABASE(db_);
        QVERIFY(db_.Exec("INSERT INTO vt_parameters (EID, e_login) VALUES (1,'demo0001'), (2,'demo0002')"));
        host_.db = db_.config();
        docsDir_ = std::make_unique<QTemporaryDir>();
        docs_ = docsDir_->path();
        SetAccounts(1);
        tab_ = std::make_unique<TOptionsTab>(&host_);
        tab_->SetDocumentsDir(docs_);
        tab_->resize(370, 700);
        tab_->show();
    }

    void cleanup()
    {
        // Drains pending snapshot writes before the tab is destroyed, so no write is still running
        // when the next init replaces the temporary directory. The account singleton is then
        // emptied so that no test inherits the previous test's accounts.
        if (tab_) tab_->WaitForSnapshotWrites();
        tab_.reset();
        TAccounts::Instance().Set(TAccountsSnapshot{});
    }

    // Columns: the text to read, the protocol the combo must show, the charge voltage edit's text,
    // and whether the read takes the account as its options login, which also enables Button5.
    void readTextFillsTheTab_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QString>("charge");
        QTest::addColumn<bool>("optionsLoginSet");
        const auto demo = DemoTexts();
        // 56.4 in the text is shown as "56,4" in the edit.
        QTest::newRow("plain MODBUS2S") << PlainText() << "MODBUS2S" << "56,4" << true;
        QTest::newRow("Deye HV block") << demo.value("demo0001").first << "DEYE 3F" << "576,0" << true;
        QTest::newRow("Felicity block") << demo.value("demo0003").first << "Felicity" << "56,4" << true;
        // PI18 with zero voltages: the voltage block is skipped, the protocol block applied.
        QString pi18 = PlainText("PI18", "5", "05");
        // Columns 59..78 of the ruler, four five-character voltage fields, are all set to zero.
        pi18.replace(58, 20, "00.0_00.0_00.0_00.0_");
        QTest::newRow("PI18 zero voltages") << pi18 << "PI18-2400" << "" << true;
        // GoodWE with a low return that is not a number: the voltages show nothing (no 48 V
        // defaults), no options login.
        QString good = PlainText("GOOD", "B", "0B");
        // Only the first of those four fields is replaced. Per the comment above it is the low
        // return, and it becomes a value that does not parse as a number.
        good.replace(58, 4, "ab.c");
        QTest::newRow("GoodWE low return no number") << good << "GoodWE" << "" << false;
        QTest::newRow("ends before P+70") << PlainText().left(188) << "MODBUS2S" << "56,4" << true;
    }
    void readTextFillsTheTab()
    {
        QFETCH(QString, text);
        QFETCH(QString, protocol);
        QFETCH(QString, charge);
        QFETCH(bool, optionsLoginSet);
        QVERIFY(!text.isEmpty());
        // Each row starts from voltage index 2 with its change handler run. The Deye row can then
        // show that its block, not the starting state, switches the voltage combo to HV.
        C<QComboBox>("Combo_INV_Voltage")->setCurrentIndex(2);
        tab_->inv_volt_Change();
        SetTexts("demo0001", text);
        ReadInverter();
        QCOMPARE(C<QComboBox>("ComboINVProtocol")->currentText(), protocol);
        QCOMPARE(C<QLineEdit>("EditChargeVoltage")->text(), charge);
        QCOMPARE(tab_->FInvOptionsLogin, optionsLoginSet ? QStringLiteral("demo0001") : QString());
        QCOMPARE(C<QPushButton>("Button5")->isEnabled(), optionsLoginSet);
        // Brand-specific checks keyed on the row's tag. They run only for the rows whose text
        // carries a brand block or ends early.
        if (QTest::currentDataTag() == QLatin1String("Deye HV block")) {
            QVERIFY(tab_->Brand.FDeyeHvReady);
            QCOMPARE(C<QComboBox>("Combo_INV_Voltage")->currentText(), QStringLiteral("HV"));
            QCOMPARE(C<QComboBox>("ComboMaxChargingCurrent")->currentText(), QStringLiteral("25"));
        }
        if (QTest::currentDataTag() == QLatin1String("Felicity block")) {
            QVERIFY(tab_->Brand.FFelicityReady);
            QCOMPARE(C<QComboBox>("ComboMode")->itemText(1), QStringLiteral("Backup"));
            QVERIFY(C<QLineEdit>("EditChargeVoltage")->isEnabled());
        }
        if (QTest::currentDataTag() == QLatin1String("ends before P+70")) {
            QCOMPARE(C<QComboBox>("ComboMaxUtilityChargingCurrentTaryfa1")->currentText(), QStringLiteral("10"));
            QVERIFY(C<QComboBox>("ComboMaxUtilityChargingCurrentTaryfa1")->findText("2") >= 0);
        }
    }

    // Every value of the demo's settings texts is one its control can show: no list or edit is
    // left empty for the demo's user (an hour 24 or a SOC of 5 % shows nothing).
    void demoTextsShowEveryValue_data()
    {
        QTest::addColumn<QString>("login");
        // One row for each of the three demo logins.
        for (const char *login : {"demo0001", "demo0002", "demo0003"}) QTest::newRow(login) << login;
    }
    void demoTextsShowEveryValue()
    {
        QFETCH(QString, login);
        const auto demo = DemoTexts();
        QVERIFY(demo.contains(login));
        // Each login's text goes into demo0001's row because account 1 is current. The options
        // login must therefore be demo0001 whichever demo account the text came from.
        SetTexts("demo0001", demo.value(login).first);
        ReadInverter();
        QCOMPARE(tab_->FInvOptionsLogin, QStringLiteral("demo0001"));
        // An index of -1 means the read value matched no item of that list. The check fails for
        // any such control and names it.
        for (const char *name : {"ComboCharge1ON", "ComboCharge1OFF", "ComboMaxUtilityChargingCurrentTaryfa1",
                                 "ComboT1BuySOC", "ComboT1SellFrom", "ComboT1SellTo", "ComboT1SellCurrent",
                                 "ComboT1SellSOC", "ComboCharge2ON", "ComboCharge2OFF",
                                 "ComboMaxUtilityChargingCurrentTaryfa2", "ComboT2BuySOC", "ComboT2SellFrom",
                                 "ComboT2SellTo", "ComboT2SellCurrent", "ComboT2SellSOC"})
            QVERIFY2(C<QComboBox>(name)->currentIndex() >= 0, name);
        for (const char *name : {"EditT1BuyPrice", "EditT1SellPrice", "EditT2BuyPrice", "EditT2SellPrice"})
            QVERIFY2(!C<QLineEdit>(name)->text().isEmpty(), name);
        // Applied directly under login demo0001, without a database read. The BMS edits are
        // checked the same way, by being non-empty.
        tab_->ApplyBmsParameters(demo.value(login).second, QStringLiteral("demo0001"));
        for (const char *name : {"EditNominalCapacity", "EditBMScellOvervoltage", "EditBMSCellOvRelease",
                                 "EditBMSCellUndervoltage", "EditBMSCellUVRelease", "EditBMSPackOvervoltage",
                                 "EditBMSPackOvRelease", "ActiveOFF", "EditActiveMaxCell", "Edit_BMS_Addr"})
            QVERIFY2(!C<QLineEdit>(name)->text().isEmpty(), name);
    }

    // The plan load applies the account's text again and again, and texts of other inverters
    // come between: every list shows exactly the items and codes the tab works with, and a
    // text applied twice leaves the tab as it left it the first time.
    void applyingAgainKeepsListsAsRead()
    {
        // The order repeats Deye and Felicity back to back at indexes 0..1 and 5..6 to check that
        // a second apply changes nothing. It alternates brands elsewhere to check that each
        // brand's lists are rebuilt after another brand's.
        const auto demo = DemoTexts();
        const QString deye = demo.value("demo0001").first;
        const QString felicity = demo.value("demo0003").first;
        const QString growatt = PlainText("GROW", "3", "03");
        const QStringList texts{deye, deye, felicity, deye, growatt, felicity, felicity, deye};
        // Each inverter's mode list, two of them of three items.
        const QHash<QString, QStringList> modes{{deye, {"SF", "ZETL", "ZETCT"}},
                                                {felicity, {"General", "Backup", "Economic"}},
                                                {growatt, {"SBU", "SOL", "UTI", "SUB"}}};
        // Rebuilds a TChoiceList from a combo's item texts, integer data and current index. This
        // lets the combo be compared with the list that CollectInverterSettings reports for it.
        auto shown = [](const QComboBox *box) {
            TChoiceList l;
            for (int i = 0; i < box->count(); ++i) l.Add(box->itemText(i), box->itemData(i).toInt());
            l.SelectIndex(box->currentIndex());
            return l;
        };
        TInverterOptionsState previous;
        for (int i = 0; i < texts.size(); ++i) {
            // Clearing the protocol before each apply makes the apply choose the protocol itself
            // rather than find it already selected from the previous text.
            tab_->ComboINVProtocol->setCurrentIndex(-1);
            tab_->ApplyInverterParameters(1, texts[i]);
            const TInverterSettings s = tab_->CollectInverterSettings();
            // Each collected list paired with the combo that must show it. A mismatch reports the
            // text's index and the combo's name.
            const std::pair<const TChoiceList *, const char *> lists[] = {
                {&s.mode, "ComboMode"},
                {&s.priority, "ComboPriority"},
                {&s.lowReturn, "ComboLowReturn"},
                {&s.fullReturn, "ComboFullReturn"},
                {&s.maxChargingCurrent, "ComboMaxChargingCurrent"},
                {&s.utilityChargingCurrent, "ComboMaxUtilityChargingCurrent"},
                {&s.ifbatCurrent, "ComboMaxChargingCurrentIFBAT"},
                {&s.tariff[0].utilityCurrent, "ComboMaxUtilityChargingCurrentTaryfa1"},
                {&s.tariff[0].sellCurrent, "ComboT1SellCurrent"},
                {&s.tariff[1].utilityCurrent, "ComboMaxUtilityChargingCurrentTaryfa2"},
                {&s.tariff[1].sellCurrent, "ComboT2SellCurrent"},
            };
            for (const auto &[list, name] : lists)
                QVERIFY2(shown(C<QComboBox>(name)) == *list, qPrintable(QString("text %1, %2").arg(i).arg(name)));
            QCOMPARE(shown(C<QComboBox>("ComboMode")).Texts(), modes.value(texts[i]));
            const TInverterOptionsState state = tab_->CaptureInverterOptions();
            // texts[i] equals texts[i-1] only at i = 1 and i = 6. There the captured state must
            // equal the state captured after the first apply.
            if (i > 0 && texts[i] == texts[i - 1]) QVERIFY2(state == previous, qPrintable(QString("text %1").arg(i)));
            previous = state;
        }
        // The last text is Deye's, so these are the lists left by Deye's block after every other
        // brand has come between.
        QCOMPARE(C<QComboBox>("ComboLowReturn")->count(), 5401);
        QCOMPARE(C<QComboBox>("Combo_INV_Voltage")->currentText(), QStringLiteral("HV"));
    }

    void laterAccountWinsAndStaleCompletionsAreDropped()
    {
        // Account 1 holds a GROW text and account 2 a MODBUS2S text, so the protocol shown
        // afterwards tells which read's answer was applied.
        SetTexts("demo0001", PlainText("GROW", "3", "03"));
        SetTexts("demo0002", PlainText());
        tab_->ReadSelectedInverterAsync();
        // Kept because the second call replaces FInverterRead, and the cancellation must be
        // checked on the first request.
        const TRequestRef first = tab_->FInverterRead;
        SetAccounts(2);
        tab_->ReadSelectedInverterAsync();
        QVERIFY(first->IsCancelled());
        QTRY_VERIFY_WITH_TIMEOUT(!tab_->FInverterRead, 10000);
        QCOMPARE(C<QComboBox>("ComboINVProtocol")->currentText(), QStringLiteral("MODBUS2S"));
        QCOMPARE(tab_->FInvOptionsLogin, QStringLiteral("demo0002"));

        // A new login (another session) before the completion: dropped.
        SetTexts("demo0002", PlainText("GROW", "3", "03"));
        tab_->ReadSelectedInverterAsync();
        // The trimmed login is unchanged but the snapshot is new. The read's answer is dropped, so
        // the protocol stays MODBUS2S instead of becoming the GROW text's protocol.
        SetAccounts(2, QStringLiteral("demo0002 "));  // same trimmed login, another session key
        QTRY_VERIFY_WITH_TIMEOUT(!tab_->FInverterRead, 10000);
        // Flushes queued events so that any posted remainder of the dropped answer would reach the
        // tab before the compare.
        QCoreApplication::sendPostedEvents();  // anything the dropped answer left queued
        QCOMPARE(C<QComboBox>("ComboINVProtocol")->currentText(), QStringLiteral("MODBUS2S"));
    }

    // An inverter or BMS read that comes back after the current account, its login or the
    // session changed belongs to a session that is gone: the tab shows nothing of it.
    void lateAnswerOfAnEarlierSession_data()
    {
        QTest::addColumn<bool>("inverter");
        // The change is to slot 1's login, to the current account, or to slot 2's password.
        QTest::addColumn<QString>("change");  // empty: nothing changes while the read is held
        QTest::newRow("inverter, nothing changed") << true << "";
        QTest::newRow("inverter, another login in slot 1") << true << "login";
        QTest::newRow("inverter, another account") << true << "account";
        QTest::newRow("inverter, another account's password") << true << "session";
        QTest::newRow("BMS, nothing changed") << false << "";
        QTest::newRow("BMS, another login in slot 1") << false << "login";
        QTest::newRow("BMS, another account") << false << "account";
        QTest::newRow("BMS, another account's password") << false << "session";
    }
    void lateAnswerOfAnEarlierSession()
    {
        QFETCH(bool, inverter);
        QFETCH(QString, change);
        const auto demo = DemoTexts();
        SetTexts("demo0001", PlainText(), demo.value("demo0001").second);
        const QString protocol = C<QComboBox>("ComboINVProtocol")->currentText();
        const QString capacity = C<QLineEdit>("EditNominalCapacity")->text();
        QVERIFY(protocol != QStringLiteral("MODBUS2S") && capacity != QStringLiteral("280"));
        // Holds vt_parameters so that the read started below waits. WaitForWaiter returns once it
        // waits, so the account change lands while the read is in flight.
        TableHold hold(host_.db, "vt_parameters");
        QVERIFY2(hold.Held(), qPrintable(hold.Error()));
        if (inverter) tab_->ReadSelectedInverterAsync();
        else tab_->Get_MYSQL_BMS_Parameters(1);
        QVERIFY(hold.WaitForWaiter());
        TAccountsSnapshot accounts = TAccounts::Instance().snapshot();
        // accounts[0] is slot 1 and accounts[1] is slot 2. The session row changes only the other
        // account's password, yet its answer must still be dropped.
        if (change == "login") accounts.accounts[0].login = QStringLiteral("demo0003");
        if (change == "account") accounts.current = 2;
        if (change == "session") accounts.accounts[1].password = QStringLiteral("VantorelDemo2-new");
        TAccounts::Instance().Set(accounts);
        hold.Release();
        // Waits until both reads have ended, whichever one was started.
        QTRY_VERIFY_WITH_TIMEOUT(!tab_->FInverterRead && !tab_->FBMSRead, 10000);
        const bool same = change.isEmpty();
        if (inverter) {
            QCOMPARE(C<QComboBox>("ComboINVProtocol")->currentText(), same ? QStringLiteral("MODBUS2S") : protocol);
            QCOMPARE(tab_->FInvOptionsLogin, same ? QStringLiteral("demo0001") : QString());
        } else {
            QCOMPARE(C<QLineEdit>("EditNominalCapacity")->text(), same ? QStringLiteral("280") : capacity);
            QCOMPARE(tab_->FBMSLoadedLogin, same ? QStringLiteral("demo0001") : QString());
        }
    }

    void bmsReadWithExpansion()
    {
        const auto demo = DemoTexts();
        SetTexts("demo0001", demo.value("demo0001").first, demo.value("demo0001").second);
        tab_->Get_MYSQL_BMS_Parameters(1);
        // The loaded login is still empty right after the call, because it is set only when the
        // read completes.
        QVERIFY(tab_->FBMSLoadedLogin.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(tab_->FBMSLoadedLogin, QStringLiteral("demo0001"), 10000);
        QCOMPARE(tab_->FX4OptionsLogin, QStringLiteral("demo0001"));
        QCOMPARE(C<QLineEdit>("EditNominalCapacity")->text(), QStringLiteral("280"));
        QCOMPARE(C<QLineEdit>("EditBMScellOvervoltage")->text(), QStringLiteral("3,65"));
        // With the expansion block read, ports 1..4 show addresses 1..4 and each address edit is
        // enabled.
        for (int port = 1; port <= 4; ++port) {
            QCOMPARE(tab_->X4AddressEdit(port)->text(), QString::number(port));
            QVERIFY(tab_->X4AddressEdit(port)->isEnabled());
        }
        QVERIFY(C<QCheckBox>("CheckBoxBMSExpander")->isEnabled());
        QVERIFY(C<QCheckBox>("CheckBoxBMSExpander")->isChecked());
        // JK: the pack release is hidden and shows "3".
        QCOMPARE(C<QGroupBox>("GroupBox5")->title(), QStringLiteral("BMS JK"));
        QVERIFY(C<QLineEdit>("EditBMSPackOvRelease")->isHidden());

        // Without an expansion block (account 2) the expansion controls go dark.
        SetTexts("demo0002", PlainText(), demo.value("demo0002").second);
        SetAccounts(2);
        tab_->Get_MYSQL_BMS_Parameters(2);
        QTRY_COMPARE_WITH_TIMEOUT(tab_->FBMSLoadedLogin, QStringLiteral("demo0002"), 10000);
        QVERIFY(tab_->FX4OptionsLogin.isEmpty());
        QVERIFY(!tab_->X4AddressEdit(1)->isEnabled());
        QCOMPARE(tab_->X4AddressEdit(1)->text(), QStringLiteral("0"));
    }

    void enablingRules_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<int>("voltage");
        QTest::addColumn<bool>("inverter");
        QTest::addColumn<QStringList>("enabled");
        QTest::addColumn<QStringList>("disabled");
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<QString>("chargeUnit");
        // protocol and voltage are combo indexes, not codes. "A", "%" and "W" are the unit that
        // Label73 must show.
        QTest::newRow("PI30") << 0 << 2 << true << QStringList{"ComboLowReturn", "ComboMode", "ComboINVProtocol"}
                              << QStringList{"Edit_Inv_Addr", "CheckBoxGenEnabled", "CheckBoxT1Sell"} << QStringList{}
                              << "A";
        QTest::newRow("GoodWE") << 10 << 2 << true << QStringList{"CheckBoxT1Sell", "ComboT1SellCurrent", "Edit_Inv_Addr"}
                                << QStringList{"ComboLowReturn", "ComboFullReturn"} << QStringList{} << "A";
        QTest::newRow("SRNE inverter off") << 12 << 2 << false << QStringList{"Edit_Inv_Addr", "CheckBoxGenEnabled"}
                                           << QStringList{"ComboINVProtocol", "ComboMode", "EditChargeVoltage"}
                                           << QStringList{} << "A";
        QTest::newRow("VOLT/MUST sell") << 3 << 2 << true << QStringList{"CheckBoxT1Sell", "ComboT1SellFrom"}
                                        << QStringList{"ComboT1SellCurrent", "CheckBoxSOCfromInv"} << QStringList{}
                                        << "A";
        QTest::newRow("SOFAR 1PH") << 6 << 2 << true << QStringList{"EditChargeVoltage"}
                                   << QStringList{"ComboMode", "ComboPriority"} << QStringList{} << "A";
        // Until its block is read, what Hoymiles shows in its mode and SOC lists is nobody's value.
        QTest::newRow("Hoymiles not read") << 14 << 2 << true << QStringList{"CheckBoxTaryfa1"}
                                  << QStringList{"ComboMode", "ComboPriority", "EditChargeVoltage", "ComboLowReturn"}
                                  << QStringList{"CheckBoxIFBAT", "EditIFBAT", "Label96"} << "%";
        QTest::newRow("FoxESS H3 not read") << 18 << 2 << true << QStringList{}
                                            << QStringList{"ComboMode", "ComboPriority", "CheckBoxTaryfa1", "EditCutOFF"}
                                            << QStringList{} << "W";
        QTest::newRow("JSD not read") << 21 << 2 << true << QStringList{}
                                      << QStringList{"ComboMode", "EditChargeVoltage", "CheckBoxTaryfa1", "CheckBoxT1Sell"}
                                      << QStringList{} << "A";
        QTest::newRow("SOLAX X1 not read") << 25 << 2 << true << QStringList{"CheckBoxTaryfa1", "CheckBoxSOCfromInv"}
                                           << QStringList{"ComboMode", "EditFloatVoltage"}
                                           << QStringList{"CheckBoxIFBAT", "Label97"} << "A";
        QTest::newRow("DEYE 3F HV") << 5 << 3 << true << QStringList{"CheckBoxGenEnabled", "ComboT1SellCurrent"}
                                    << QStringList{} << QStringList{} << "A";
    }
    void enablingRules()
    {
        QFETCH(int, protocol);
        QFETCH(int, voltage);
        QFETCH(bool, inverter);
        QFETCH(QStringList, enabled);
        QFETCH(QStringList, disabled);
        QFETCH(QStringList, hidden);
        QFETCH(QString, chargeUnit);
        // Records every FoxTabVisibilityChanged emission. The last one must carry true only for
        // index 18, the FoxEss H3 row.
        QSignalSpy fox(tab_.get(), &TOptionsTab::FoxTabVisibilityChanged);
        C<QComboBox>("Combo_INV_Voltage")->setCurrentIndex(voltage);
        C<QCheckBox>("CheckBoxInverter")->setChecked(inverter);
        C<QComboBox>("ComboINVProtocol")->setCurrentIndex(protocol);
        // Called directly so the enabling rules run for the chosen index and voltage, whatever
        // signals setCurrentIndex emits.
        tab_->ComboINVProtocolChange();
        for (const QString &n : enabled) QVERIFY2(tab_->findChild<QWidget *>(n)->isEnabled(), qPrintable(n));
        for (const QString &n : disabled) QVERIFY2(!tab_->findChild<QWidget *>(n)->isEnabled(), qPrintable(n));
        for (const QString &n : hidden) QVERIFY2(tab_->findChild<QWidget *>(n)->isHidden(), qPrintable(n));
        QCOMPARE(C<QLabel>("Label73")->text(), chargeUnit);
        QVERIFY(!fox.isEmpty());
        QCOMPARE(fox.last().at(0).toBool(), protocol == 18);
        // Nothing to save until the shown account's settings were read.
        QVERIFY(!C<QPushButton>("Button5")->isEnabled());
    }

    void userProtocolChangeClearsReadyFlags()
    {
        SetTexts("demo0001", DemoTexts().value("demo0001").first);
        ReadInverter();
        QVERIFY(tab_->Brand.FDeyeHvReady);
        // A change by code keeps the brand state; the user's choice of the port clears it.
        C<QComboBox>("ComboINV0_232_1_485")->setCurrentIndex(0);
        QVERIFY(tab_->Brand.FDeyeHvReady);
        emit C<QComboBox>("ComboINV0_232_1_485")->activated(0);
        QVERIFY(!tab_->Brand.FDeyeHvReady);
    }

    void snapshotFollowsTheAccount()
    {
        SetTexts("demo0001", DemoTexts().value("demo0001").first);
        ReadInverter();
        QCOMPARE(tab_->FInvOptionsLogin, QStringLiteral("demo0001"));
        tab_->WaitForSnapshotWrites();
        // The read wrote a snapshot for demo0001, and the file is checked once pending writes have
        // been drained.
        const QString file1 = InverterOptionsFilePath(docs_, "demo0001");
        QVERIFY(QFile::exists(file1));
        // An edit that the save remembers is the account's state from then on.
        C<QLineEdit>("EditChargeVoltage")->setText(QStringLiteral("573,0"));
        tab_->RememberInverterOptions();
        tab_->WaitForSnapshotWrites();

        // Account 2 has no state of its own: the default state, which enables no writing and
        // is filed under no login.
        SetAccounts(2);
        // Account 2 has no stored state, so reset shows the default state. Remembering that state
        // below must create no file for demo0002.
        tab_->ResetInverterAccountOptions();
        QVERIFY(tab_->ShowsDefaultState());
        QVERIFY(tab_->FInvOptionsLogin.isEmpty());
        QVERIFY(!tab_->Brand.FDeyeHvReady);
        QVERIFY(!C<QPushButton>("Button5")->isEnabled());
        tab_->RememberInverterOptions();
        tab_->WaitForSnapshotWrites();
        QVERIFY(!QFile::exists(InverterOptionsFilePath(docs_, "demo0002")));

        // Back to account 1: its own state, brand block included, without a new read.
        SetAccounts(1);
        // Back on account 1, the reset restores its remembered state, Deye block included, and
        // enables Button5 again without a read.
        tab_->ResetInverterAccountOptions();
        QCOMPARE(tab_->FInvOptionsLogin, QStringLiteral("demo0001"));
        QVERIFY(tab_->Brand.FDeyeHvReady);
        QCOMPARE(C<QComboBox>("ComboINVProtocol")->currentText(), QStringLiteral("DEYE 3F"));
        QCOMPARE(C<QLineEdit>("EditChargeVoltage")->text(), QStringLiteral("573,0"));
        QVERIFY(C<QPushButton>("Button5")->isEnabled());

        // After a restart the file brings it back, read off the window's thread: the default
        // state shows until it arrives.
        tab_ = std::make_unique<TOptionsTab>(&host_);
        tab_->SetDocumentsDir(docs_);
        tab_->ResetInverterAccountOptions();
        QVERIFY(tab_->ShowsDefaultState());
        QTRY_VERIFY(tab_->Brand.FDeyeHvReady);
        QCOMPARE(tab_->FInvOptionsLogin, QStringLiteral("demo0001"));
        QCOMPARE(C<QComboBox>("Combo_INV_Voltage")->currentText(), QStringLiteral("HV"));
        QCOMPARE(C<QLineEdit>("EditChargeVoltage")->text(), QStringLiteral("573,0"));

        // A file that arrives after the user moved to another account is not shown there.
        tab_ = std::make_unique<TOptionsTab>(&host_);
        tab_->SetDocumentsDir(docs_);
        tab_->ResetInverterAccountOptions();
        SetAccounts(2);
        tab_->ResetInverterAccountOptions();
        tab_->WaitForSnapshotWrites();
        QCoreApplication::processEvents();
        QVERIFY(tab_->ShowsDefaultState());
        QVERIFY(!tab_->Brand.FDeyeHvReady);

        // A damaged file gives the default state.
        SetAccounts(1);
        // The file is replaced by one holding only EditCutOFF, and loading it must give the
        // default state rather than apply that control.
        QVERIFY(WriteInverterOptionsFile(file1, R"({"controls":[{"name":"EditCutOFF","text":"9"}]})"));
        tab_ = std::make_unique<TOptionsTab>(&host_);
        tab_->SetDocumentsDir(docs_);
        tab_->ResetInverterAccountOptions();
        tab_->WaitForSnapshotWrites();
        QCoreApplication::processEvents();
        QVERIFY(tab_->ShowsDefaultState());
        QVERIFY(C<QLineEdit>("EditCutOFF")->text() != QStringLiteral("9"));
    }
};

// Generates main with an application object and runs every private slot of TestOptionsTab. init
// and cleanup wrap each test row.
QTEST_MAIN(TestOptionsTab)
#include "tst_OptionsTab.moc"
