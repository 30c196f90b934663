// ctest-labels: gui db
// The inverter and BMS saves of the options tab, from the named controls of a page to the
// server row, with a controller played between the writer's polls.
#include "common/LanguageTables.h"
#include "monitoring/DbConnection.h"
#include "settings/ui/OptionsSave.h"
#include "support/HookClock.h"
#include "support/MariaDbFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QThreadPool>

using namespace vantorel;
using namespace vantorel::test;

namespace {

class FakeHost final : public IOptionsSaveHost {
public:
    QString current = "Anna", optionsLogin = "Anna ", invOptions = "Anna", bmsLoaded = "Anna";
    bool bmsPending = false, serverMode = true;
    TBusyFlag busy;
    TDatabaseConfig db;
    int remembered = 0, stops = 0, starts = 0, registers = 0;
    QStringList messages, infos;

    QString CurrentAccountLogin() const override { return current; }
    QString OptionsAccountLogin() const override { return optionsLogin; }
    QString InvOptionsLogin() const override { return invOptions; }
    QString BmsLoadedLogin() const override { return bmsLoaded; }
    bool BmsReadPending() const override { return bmsPending; }
    bool ServerMode() const override { return serverMode; }
    TBrandState BrandState() const override { return {}; }
    int FirmwareMajor() const override { return 7; }
    QString X4OptionsLogin() const override { return {}; }
    int BmsType() const override { return 2; }
    TBusyFlag BusyFlag() const override { return busy; }
    TDatabaseConfig Database() const override { return db; }
    void RememberInverterOptions() override { ++remembered; }
    void StopPoll() override { ++stops; }
    void StartPoll() override { ++starts; }
    void WriteRegisters() override { ++registers; }
    void ShowMessageAsync(const QString &text) override { messages << text; }
    void SetInfoText(const QString &text) override { infos << text; }
};

QStringList Hours()
{
    QStringList h;
    for (int i = 0; i < 24; ++i) h << QString::asprintf("%02d", i);
    return h;
}

// The controls the saves read, named as on the options tab, holding a PI30-2400 48 V state.
class Page : public QWidget {
public:
    Page()
    {
        Combo("ComboINVProtocol", {"PI30-2400", "MODBUS", "GROWATT 5x", "VOLT/MUST"}, 0);
        Combo("Combo_INV_Voltage", {"12 V", "24 V", "48 V", "HV"}, 2);
        Combo("ComboMode", {"USB", "SUB", "SBU"}, 2);
        Combo("ComboPriority", {"Utility First", "Solar First", "Solar & Utility", "Only Solar"}, 1);
        Combo("ComboLowReturn", {"44.0", "45.0"}, 1);
        Combo("ComboFullReturn", {"48.0", "49.0"}, 1);
        Edit("EditCutOFF", "44,0");
        Edit("EditChargeVoltage", "56.4");
        Edit("EditFloatVoltage", "54,0");
        Combo("ComboMaxChargingCurrent", {"10", "20", "40"}, 1);
        Combo("ComboMaxUtilityChargingCurrent", {"2", "10"}, 1);
        Edit("EditIFBAT", "10");
        Combo("ComboMaxChargingCurrentIFBAT", {"2"}, 0);
        for (const char *k : {"1", "2"}) {
            const QString n = QLatin1String(k);
            Check("CheckBoxTaryfa" + n);
            Check("CheckBoxT" + n + "Sell");
            Combo("ComboCharge" + n + "ON", Hours(), 0);
            Combo("ComboCharge" + n + "OFF", Hours(), 0);
            Combo("ComboT" + n + "SellFrom", Hours(), 0);
            Combo("ComboT" + n + "SellTo", Hours(), 0);
            Combo("ComboMaxUtilityChargingCurrentTaryfa" + n, {"2", "10"}, -1);
            Combo("ComboT" + n + "SellCurrent", {"2", "10"}, 0);
            Edit("EditT" + n + "BuyPrice", "0");
            Edit("EditT" + n + "SellPrice", "0");
        }
        Combo("ComboPhaseCount", {"1", "3"}, 0);
        Combo("ComboStringCount", {"1", "2"}, 0);
        Edit("Edit_Inv_Addr", "1");
        Combo("ComboINV0_232_1_485", {"RS-232", "RS-485"}, 0);
        Check("CheckBoxBMS")->setChecked(true);

        Edit("EditNominalCapacity", "280");
        Edit("EditBMScellOvervoltage", "3.65");
        Edit("EditBMSCellOvRelease", "3,40");
        Edit("EditBMSCellUndervoltage", "2,80");
        Edit("EditBMSCellUVRelease", "3,00");
        Edit("EditBMSPackOvervoltage", "57,6");
        Edit("EditBMSPackOvRelease", "54,0");
        Edit("ActiveOFF", "10");
        Edit("EditActiveMaxCell", "3,50");
        Edit("Edit_BMS_Addr", "1");
        Edit("EditCellCount", "16");
        for (const char *name : {"Button5", "Button6"}) {
            auto *b = new QPushButton(this);
            b->setObjectName(QLatin1String(name));
        }
    }
    QLineEdit *Edit(const QString &name, const QString &text)
    {
        auto *e = new QLineEdit(text, this);
        e->setObjectName(name);
        return e;
    }
    QComboBox *Combo(const QString &name, const QStringList &items, int index)
    {
        auto *c = new QComboBox(this);
        c->setObjectName(name);
        c->addItems(items);
        c->setCurrentIndex(index);
        return c;
    }
    QCheckBox *Check(const QString &name)
    {
        auto *c = new QCheckBox(this);
        c->setObjectName(name);
        return c;
    }
    template <typename T>
    T *Get(const char *name) { return findChild<T *>(QLatin1String(name)); }
};

QString Answer(int job)
{
    return QStringLiteral("UPDATE vt_parameters SET e_command = INSERT(e_command, %1, 1, '0') WHERE e_login = 'Anna'").arg(job);
}

}  // namespace

class TestOptionsSave : public QObject {
    Q_OBJECT
    MariaDbFixture db_;
    FakeHost host_;
    Page *page_ = nullptr;
    TOptionsSave *save_ = nullptr;
    HookClock clock_;
    bool ended_ = false;

    QString Column(const QString &column)
    {
        QSqlQuery q(db_.db());
        if (!q.exec("SELECT " + column + " FROM vt_parameters WHERE e_login = 'Anna'") || !q.next()) return "<none>";
        return q.value(0).isNull() ? "<null>" : q.value(0).toString();
    }
    // The controller answers the job at the writer's first pause.
    void ControllerAnswers(int job)
    {
        const TDatabaseConfig config = db_.config();
        const QString sql = Answer(job);
        const qint64 first = clock_.MonotonicMs() + 500;
        clock_.onSleep = [config, sql, first](int ms) {
            if (ms != first) return;
            ScopedConnection c(config, "controller");
            if (c.open()) QSqlQuery(c.db()).exec(sql);
        };
    }

private slots:
    void initTestCase() { LanguageState().SetIndex(1); }
    void init()
    {
        VANTOREL_CREATE_TEST_DATABASE(db_);
        QVERIFY(db_.Exec("INSERT INTO vt_parameters (EID, e_login, e_command) VALUES (1, 'Anna', '0000000000000000')"));
        host_ = FakeHost();
        host_.db = db_.config();
        page_ = new Page;
        save_ = new TOptionsSave(page_, &host_, page_);
        save_->SetClock(&clock_);
        clock_.onSleep = nullptr;
        ended_ = false;
        connect(save_, &TOptionsSave::InverterSaveEnded, this, [this] { ended_ = true; });
        connect(save_, &TOptionsSave::BmsSaveEnded, this, [this] { ended_ = true; });
    }
    void cleanup()
    {
        QVERIFY(QThreadPool::globalInstance()->waitForDone(20000));
        delete page_;
    }

    void inverterSaveWritesAndRestores()
    {
        ControllerAnswers(1);
        save_->Button5Click();
        QVERIFY(!page_->Get<QPushButton>("Button5")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(ended_, 20000);
        QCOMPARE(host_.messages, QStringList{"Inverter Data Succesfuly Save In To The Device"});
        QCOMPARE(host_.infos.first(), QString("Please Wait Saving Inverter Data...."));
        QCOMPARE(host_.infos.last(), QString("Done."));
        QCOMPARE(host_.remembered, 1);
        QCOMPARE(host_.stops, 1);
        QCOMPARE(host_.starts, 1);
        QCOMPARE(host_.registers, 1);
        QVERIFY(page_->Get<QPushButton>("Button5")->isEnabled());
        QVERIFY(!host_.busy.IsSet());
        // The typed "." stays a "," in the edit; the tariff list got its default item.
        QCOMPARE(page_->Get<QLineEdit>("EditChargeVoltage")->text(), QString("56,4"));
        QCOMPARE(page_->Get<QComboBox>("ComboMaxUtilityChargingCurrentTaryfa1")->currentIndex(), 0);
        QVERIFY(Column("INV_Param_To_Write").startsWith("2_1_020_010_5640_5400_4400_45,0_49,0_"));
        QCOMPARE(Column("e_command"), QString("0000000000000000"));
    }

    // A few of the checks, each reached through the button: a refusal shows its message (or
    // none), gives the button back and changes nothing on the server or in the poll.
    void inverterRefusals_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("overlap");
        QTest::addColumn<QString>("message");
        QTest::newRow("windows overlap") << "" << "" << true
                                         << "Time windows overlap:\r\n - BUY1 (Charge1)\r\n - SELL1 (T1 Sell)\r\n\r\n"
                                            "Please adjust active option times (they must not overlap).";
        QTest::newRow("charge voltage") << "EditChargeVoltage" << "11,9" << false
                                        << "Charge Voltage Must be Between 12.0V - 900.0V";
        QTest::newRow("cut-off not a number") << "EditCutOFF" << "abc" << false << "Cut-OFF Voltage Value ERROR";
        QTest::newRow("address reset silently") << "Edit_Inv_Addr" << "255" << false << "";
    }
    void inverterRefusals()
    {
        QFETCH(QString, edit);
        QFETCH(QString, value);
        QFETCH(bool, overlap);
        QFETCH(QString, message);
        if (!edit.isEmpty()) page_->findChild<QLineEdit *>(edit)->setText(value);
        if (overlap) {
            page_->Get<QCheckBox>("CheckBoxTaryfa1")->setChecked(true);
            page_->Get<QComboBox>("ComboCharge1ON")->setCurrentIndex(22);
            page_->Get<QComboBox>("ComboCharge1OFF")->setCurrentIndex(6);
            page_->Get<QCheckBox>("CheckBoxT1Sell")->setChecked(true);
            page_->Get<QComboBox>("ComboT1SellFrom")->setCurrentIndex(5);
            page_->Get<QComboBox>("ComboT1SellTo")->setCurrentIndex(7);
        }
        save_->Button5Click();
        QVERIFY(ended_);
        QCOMPARE(host_.messages, message.isEmpty() ? QStringList{} : QStringList{message});
        QVERIFY(page_->Get<QPushButton>("Button5")->isEnabled());
        QCOMPARE(host_.stops, 0);
        QCOMPARE(host_.starts, 0);
        if (edit == "Edit_Inv_Addr") QCOMPARE(page_->Get<QLineEdit>("Edit_Inv_Addr")->text(), QString("1"));
        QCOMPARE(Column("INV_Param_To_Write"), QString("<null>"));
        QCOMPARE(Column("e_command"), QString("0000000000000000"));
    }

    void inverterSettingsOfAnotherAccountDoNothing()
    {
        host_.invOptions = "Bert";
        save_->Button5Click();
        QCOMPARE(host_.remembered, 0);
        QVERIFY(!ended_);
        QVERIFY(host_.messages.isEmpty());
    }

    // A charge window with equal hours was no window to the check: written off, as "01".."02".
    void equalChargeHoursGoOutSwitchedOff()
    {
        ControllerAnswers(1);
        page_->Get<QCheckBox>("CheckBoxTaryfa1")->setChecked(true);
        page_->Get<QComboBox>("ComboCharge1ON")->setCurrentIndex(10);
        page_->Get<QComboBox>("ComboCharge1OFF")->setCurrentIndex(10);
        save_->Button5Click();
        QTRY_VERIFY_WITH_TIMEOUT(ended_, 20000);
        QVERIFY(!page_->Get<QCheckBox>("CheckBoxTaryfa1")->isChecked());
        QCOMPARE(page_->Get<QComboBox>("ComboCharge1ON")->currentText(), QString("01"));
        const QStringList fields = Column("INV_Param_To_Write").split('_');
        QCOMPARE(fields.mid(12, 3), (QStringList{"0", "01", "02"}));  // fields 13..15
        QCOMPARE(fields.at(31), QString("T0000"));                    // field 32
        QCOMPARE(fields.at(32), QString("0102"));                     // field 33
    }

    void refusedWhileAnotherWriteRuns()
    {
        QVERIFY(host_.busy.TryClaim());
        save_->Button5Click();
        host_.busy.Release();
        QVERIFY(ended_);
        QVERIFY(page_->Get<QPushButton>("Button5")->isEnabled());
        QCOMPARE(host_.stops, 0);
        QCOMPARE(host_.starts, 0);
        QCOMPARE(Column("INV_Param_To_Write"), QString("<null>"));
    }

    void bmsSaveWritesAndRestores()
    {
        ControllerAnswers(2);
        save_->Button6Click();
        QVERIFY(!page_->Get<QPushButton>("Button6")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(ended_, 20000);
        QCOMPARE(host_.messages, QStringList{"BMS Data Succesfuly Save In To The Device"});
        QCOMPARE(host_.infos.last(), QString("Done."));
        QCOMPARE(host_.starts, 1);
        QCOMPARE(host_.registers, 1);
        QVERIFY(page_->Get<QPushButton>("Button6")->isEnabled());
        QCOMPARE(page_->Get<QLineEdit>("EditBMScellOvervoltage")->text(), QString("3,65"));
        QVERIFY(Column("BMS_Param_To_Write").startsWith("3650_3400_2800_3000_5760_5400_10_16_28000_"));
    }

    void bmsRefusals_data()
    {
        QTest::addColumn<bool>("pending");
        QTest::addColumn<QString>("cellCount");
        QTest::addColumn<QString>("info");
        QTest::addColumn<QString>("message");
        QTest::newRow("read pending") << true << "16" << "Wait for BMS settings to load before saving." << "";
        QTest::newRow("cell count") << false << "17" << "" << "Cell Count Must be Between 1 - 16";
    }
    void bmsRefusals()
    {
        QFETCH(bool, pending);
        QFETCH(QString, cellCount);
        QFETCH(QString, info);
        QFETCH(QString, message);
        host_.bmsPending = pending;
        page_->Get<QLineEdit>("EditCellCount")->setText(cellCount);
        save_->Button6Click();
        QCOMPARE(host_.infos, info.isEmpty() ? QStringList{} : QStringList{info});
        QCOMPARE(host_.messages, message.isEmpty() ? QStringList{} : QStringList{message});
        QVERIFY(page_->Get<QPushButton>("Button6")->isEnabled());
        QCOMPARE(host_.stops, 0);
        QCOMPARE(Column("BMS_Param_To_Write"), QString("<null>"));
    }
};

QTEST_MAIN(TestOptionsSave)
#include "tst_OptionsSave.moc"
