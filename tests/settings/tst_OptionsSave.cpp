// ctest-labels: gui db
// The inverter and BMS saves through the options tab's own buttons: the page reads the
// account's settings from the server, the user edits and presses the button, the checks run and
// the writer sends, with a controller played between the writer's polls.
#include "common/LanguageTables.h"
#include "monitoring/Accounts.h"
#include "monitoring/DbConnection.h"
#include "settings/ui/OptionsSave.h"
#include "settings/ui/OptionsTab.h"
#include "support/FakeOptionsHost.h"
#include "support/HookClock.h"
#include "support/MariaDbFixture.h"
#include "support/QtConnection.h"
#include "support/RequiredControl.h"
#include "support/StatementProxy.h"
#include "support/TestStatusLine.h"

#include "BrandTestBlocks.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTest>
#include <QThreadPool>

using namespace vantorel;
using namespace vantorel::test;

namespace {

class FakeSaveHost final : public IOptionsSaveHost {
public:
    bool serverMode = true;
    TBusyFlag busy;
    TDatabaseConfig db;
    int stops = 0, starts = 0, registers = 0;
    QStringList messages, infos;

    QString CurrentAccountLogin() const override { return TAccounts::Instance().snapshot().CurrentLogin(); }
    QString OptionsAccountLogin() const override { return TAccounts::Instance().snapshot().Login(1); }
    bool ServerMode() const override { return serverMode; }
    TBusyFlag BusyFlag() const override { return busy; }
    TDatabaseConfig Database() const override { return db; }
    void StopPoll() override { ++stops; }
    void StartPoll() override { ++starts; }
    void WriteRegisters() override { ++registers; }
    void ShowMessageAsync(const QString &text, TMessageKind) override { messages << text; }
    TTestStatusLine line{[this](const QString &text) { infos << text; }};
    TStatusLine &StatusLine() override { return line.Line(); }
};

// The controller's reports: PI30-2400 with mode 2, priority 1, no tariff option on. Ruler:
//          1         2         3         4         5         6         7         8         9         0
// 1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890
const QString InverterReport = QStringLiteral(
    u"010_020_040_..0000_0000_0000_0000_0000_0000_0000_0000_000048.0_44.0_56.4_54.0__060__100_0000000002_1"
    u"000000000_54.0_0000PI30_1_050_020_0000000000000000000000000_1_00000001_1_1_1_1_01_0_0_01_T_0000_1606"
    u"_3C_50_FF38_0A0E_19_14_01F4_0203_02_64_0000_1817_0A_05_8000_1_");
// Capacity at 1, cell limits at 7..25, pack limits at 27 and 32, balancer off at 37, type at 53,
// maximum cell voltage at 57, switches at 61 and 63, link at 67, address at 69.
const QString BmsReport = QStringLiteral("28000_3650_3400_2800_3000_5760_5400_010_000000000000002_350_1_0___1_01_");

QString Answer(int job)
{
    return QStringLiteral("UPDATE vt_parameters SET e_command = INSERT(e_command, %1, 1, '0') WHERE e_login = 'Anna'").arg(job);
}

}  // namespace

class TestOptionsSave : public QObject {
    Q_OBJECT
    MariaDbFixture db_;
    TFakeOptionsHost pageHost_;
    FakeSaveHost host_;
    std::unique_ptr<TOptionsTab> tab_;
    TOptionsSave *save_ = nullptr;
    HookClock clock_;
    bool ended_ = false;

    QString Column(const QString &column)
    {
        QSqlQuery q(db_.db());
        const QString name = db_.db().driver()->escapeIdentifier(column, QSqlDriver::FieldName);
        if (!q.exec("SELECT " + name + " FROM vt_parameters WHERE e_login = 'Anna'") || !q.next()) return "<none>";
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
            QtConnection c(config);
            if (c.open()) QSqlQuery(c.db()).exec(sql);
        };
    }
    template <typename T>
    T *C(const char *name) const
    {
        return RequiredControl<T>(tab_.get(), name);
    }

private slots:
    void initTestCase() { LanguageState().SetIndex(1); }
    void init()
    {
        VANTOREL_CREATE_TEST_DATABASE(db_);
        QSqlQuery q(db_.db());
        q.prepare("INSERT INTO vt_parameters (EID, e_login, e_command, INV_Parameters, BMS_Parameters) "
                  "VALUES (1, 'Anna', '0000000000000000', :inv, :bms)");
        q.bindValue(":inv", InverterReport);
        q.bindValue(":bms", BmsReport);
        QVERIFY(q.exec());
        TAccountsSnapshot accounts;
        accounts.mode = TConnectionMode::Server;
        accounts.accounts[0] = {QStringLiteral("Anna "), QStringLiteral("secret")};
        accounts.available = {true, false, false};
        accounts.current = 1;
        TAccounts::Instance().Set(accounts);

        pageHost_.db = host_.db = db_.config();
        host_ = FakeSaveHost();
        host_.db = db_.config();
        tab_ = std::make_unique<TOptionsTab>(&pageHost_);
        save_ = new TOptionsSave(tab_.get(), &host_, tab_.get());
        save_->SetClock(&clock_);
        clock_.onSleep = nullptr;
        ended_ = false;
        connect(save_, &TOptionsSave::InverterSaveEnded, this, [this] { ended_ = true; });
        connect(save_, &TOptionsSave::BmsSaveEnded, this, [this] { ended_ = true; });

        tab_->Get_MYSQL_INV_Parameters(1);
        tab_->Get_MYSQL_BMS_Parameters(1);
        QTRY_VERIFY_WITH_TIMEOUT(tab_->FInvOptionsLogin == "Anna" && tab_->FBMSLoadedLogin == "Anna", 10000);
        QVERIFY(tab_->Button5->isEnabled());
    }
    void cleanup()
    {
        QVERIFY(QThreadPool::globalInstance()->waitForDone(20000));
        tab_.reset();
    }

    void inverterSaveWritesAndRestores()
    {
        ControllerAnswers(1);
        C<QLineEdit>("EditChargeVoltage")->setText("57.2");
        tab_->Button5->click();
        QVERIFY(!tab_->Button5->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(ended_, 20000);
        QCOMPARE(host_.messages, QStringList{"Inverter Data Succesfuly Save In To The Device"});
        QCOMPARE(host_.infos.first(), QString("Please Wait Saving Inverter Data...."));
        QCOMPARE(host_.infos.last(), QString("Done."));
        QCOMPARE(host_.stops, 1);
        QCOMPARE(host_.starts, 1);
        QCOMPARE(host_.registers, 1);
        QVERIFY(tab_->Button5->isEnabled());
        QVERIFY(!host_.busy.IsSet());
        // The typed "." stays a "," in the edit.
        QCOMPARE(C<QLineEdit>("EditChargeVoltage")->text(), QString("57,2"));
        QVERIFY2(Column("INV_Param_To_Write").startsWith("2_1_100_060_5720_5400_4400_48,0_54,0_"),
                 qPrintable(Column("INV_Param_To_Write")));
        QCOMPARE(Column("e_command"), QString("0000000000000000"));
    }

    // A click on Save leaves the keyboard and the page where the user had them. A button that
    // took the focus would hand it on when the save disables it: to the BMS switch below Save INV,
    // or to the Wi-Fi name below Save BMS with the page scrolled to show it, and the next key
    // would go there unseen.
    void saveLeavesTheFocusWhereItWas_data()
    {
        QTest::addColumn<bool>("bms");
        QTest::addColumn<QString>("field");
        QTest::newRow("inverter") << false << "EditChargeVoltage";
        QTest::newRow("BMS") << true << "EditCellCount";
    }
    void saveLeavesTheFocusWhereItWas()
    {
        QFETCH(bool, bms);
        QFETCH(QString, field);
        ControllerAnswers(bms ? 2 : 1);
        // The main window puts the Wi-Fi settings there, their network name first.
        auto *networkName = new QLineEdit(QStringLiteral("HomeNet"));
        networkName->setObjectName(QStringLiteral("EditSSID"));
        tab_->WiFiSetupHost->layout()->addWidget(networkName);
        tab_->resize(370, 500);
        tab_->show();
        tab_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(tab_.get()));
        auto *edit = C<QLineEdit>(field.toLatin1().constData());
        if (bms) edit->setText("16");  // the report's cell count is no count to save
        edit->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), edit);
        QPushButton *save = bms ? tab_->Button6 : tab_->Button5;
        auto *scroll = tab_->findChild<QScrollArea *>();
        QVERIFY(scroll);
        scroll->ensureWidgetVisible(save);
        const int scrolled = scroll->verticalScrollBar()->value();
        const auto keyboardStays = [&] {
            QWidget *now = QApplication::focusWidget();
            const bool input = qobject_cast<QLineEdit *>(now) || qobject_cast<QAbstractButton *>(now)
                || qobject_cast<QComboBox *>(now);
            QVERIFY2(now == edit || !input, now ? qPrintable(now->objectName() + " has the focus") : "");
            QCOMPARE(scroll->verticalScrollBar()->value(), scrolled);
        };
        QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY(!save->isEnabled());
        keyboardStays();
        QTRY_VERIFY_WITH_TIMEOUT(ended_, 20000);
        QVERIFY(save->isEnabled());
        keyboardStays();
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
                                        << "Charge Voltage Must be Between 12.0V - 99.99V";
        QTest::newRow("cut-off not a number") << "EditCutOFF" << "abc" << false << "Cut-OFF Voltage Value ERROR";
        QTest::newRow("address out of range") << "Edit_Inv_Addr" << "255" << false
                                              << "Inverter Address Must be Between 0 - 254";
    }
    void inverterRefusals()
    {
        QFETCH(QString, edit);
        QFETCH(QString, value);
        QFETCH(bool, overlap);
        QFETCH(QString, message);
        if (!edit.isEmpty()) tab_->findChild<QLineEdit *>(edit)->setText(value);
        if (overlap) {
            C<QCheckBox>("CheckBoxTaryfa1")->setChecked(true);
            C<QComboBox>("ComboCharge1ON")->setCurrentIndex(22);
            C<QComboBox>("ComboCharge1OFF")->setCurrentIndex(6);
            C<QCheckBox>("CheckBoxT1Sell")->setChecked(true);
            C<QComboBox>("ComboT1SellFrom")->setCurrentIndex(5);
            C<QComboBox>("ComboT1SellTo")->setCurrentIndex(7);
        }
        tab_->Button5->click();
        QVERIFY(ended_);
        QCOMPARE(host_.messages, message.isEmpty() ? QStringList{} : QStringList{message});
        QVERIFY(tab_->Button5->isEnabled());
        QCOMPARE(host_.stops, 0);
        QCOMPARE(host_.starts, 0);
        if (!edit.isEmpty()) QCOMPARE(tab_->findChild<QLineEdit *>(edit)->text(), value);  // as typed
        QCOMPARE(Column("INV_Param_To_Write"), QString("<null>"));
        QCOMPARE(Column("e_command"), QString("0000000000000000"));
    }

    void settingsOfAnotherAccountDoNothing()
    {
        tab_->FInvOptionsLogin = "Bert";
        tab_->Button5->setEnabled(true);
        tab_->Button5->click();
        QVERIFY(!ended_);
        QVERIFY(host_.messages.isEmpty());
        QVERIFY(host_.infos.isEmpty());
    }

    // A charge window with equal hours was no window to the tariff check: it goes out as it is,
    // still on, rather than switched off or moved to other hours.
    void equalChargeHoursGoOutAsTheyAre()
    {
        ControllerAnswers(1);
        C<QCheckBox>("CheckBoxTaryfa1")->setChecked(true);
        C<QComboBox>("ComboCharge1ON")->setCurrentIndex(10);
        C<QComboBox>("ComboCharge1OFF")->setCurrentIndex(10);
        tab_->Button5->click();
        QTRY_VERIFY_WITH_TIMEOUT(ended_, 20000);
        QVERIFY(C<QCheckBox>("CheckBoxTaryfa1")->isChecked());
        QCOMPARE(C<QComboBox>("ComboCharge1ON")->currentText(), QString("10"));
        const QStringList fields = Column("INV_Param_To_Write").split('_');
        QCOMPARE(fields.mid(12, 3), (QStringList{"1", "10", "10"}));  // fields 13..15
        QCOMPARE(fields.at(31), QString("T0001"));                     // field 32
        QCOMPARE(fields.at(32), QString("0A0A"));                      // field 33
    }

    // A brand read (Deye HV here) makes the save send the common zero body and the brand's
    // write block.
    void brandBlockGoesWithTheSave()
    {
        QString deye = InverterReport;
        deye.replace(119, 4, "DEYE");
        deye.replace(160, 1, "6");
        deye.replace(186, 2, "06");
        deye.replace(179, 2, "0A");  // the block is taken only for its address and port
        deye.replace(182, 1, "1");
        deye += "_DH1_000016801644119412C014500019001400000000000A0001_";
        QVERIFY(db_.Exec("UPDATE vt_parameters SET INV_Parameters = :text", {{":text", deye}}));
        tab_->Get_MYSQL_INV_Parameters(1);
        QTRY_COMPARE_WITH_TIMEOUT(C<QComboBox>("ComboINVProtocol")->currentText(), QString("DEYE 3F"), 10000);
        QVERIFY(tab_->Brand.FDeyeHvReady);
        ControllerAnswers(1);
        tab_->Button5->click();
        QTRY_VERIFY_WITH_TIMEOUT(ended_, 20000);
        QCOMPARE(host_.messages, QStringList{"Inverter Data Succesfuly Save In To The Device"});
        const QString written = Column("INV_Param_To_Write");
        QVERIFY2(written.startsWith("0_0_000_000_0000_0000_0000_00.0_00.0_"), qPrintable(written));
        QVERIFY2(written.contains("_DHW1_"), qPrintable(written));
    }

    // FoxESS H3 keeps its manual duration in the charge voltage edit. Chosen by hand, before
    // its settings were read, the duration is not known: the edit is empty and the save sends
    // the protocol without the FoxESS block. After a read it shows the minutes, which the save
    // checks and sends in the block.
    void foxEssManualDuration_data()
    {
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("block");
        QTest::newRow("chosen by hand") << false << "" << "" << "Inverter Data Succesfuly Save In To The Device"
                                        << "_FX0_";
        QTest::newRow("read, 45 min") << true << "30" << "45" << "Inverter Data Succesfuly Save In To The Device"
                                      << "_FX2FFFF000103E80032002D000A0001_";
        QTest::newRow("read, 61 min refused") << true << "30" << "61" << "Manual duration must be 1..60 min"
                                              << "<null>";
    }
    void foxEssManualDuration()
    {
        QFETCH(bool, read);
        QFETCH(QString, shown);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QString, block);
        auto *protocol = C<QComboBox>("ComboINVProtocol");
        if (read) {
            // Legacy model (no work mode), battery control "Charge", 1000 W, SOC 50 %, 30 min,
            // address 10 and port 1 as the common fields say.
            QString fox = InverterReport;
            fox.replace(119, 4, "FOXH");
            fox.replace(160, 1, "0");
            fox.replace(186, 2, "13");
            fox.replace(179, 2, "0A");
            fox.replace(182, 1, "1");
            fox += Block("_FX1", {7, 3, 1, 0, 1, 1000, 50, 30, 10, 1});
            QVERIFY(db_.Exec("UPDATE vt_parameters SET INV_Parameters = :text", {{":text", fox}}));
            tab_->Get_MYSQL_INV_Parameters(1);
            QTRY_VERIFY_WITH_TIMEOUT(tab_->Brand.FFoxConfigReady, 10000);
        } else {
            QCOMPARE(C<QLineEdit>("EditChargeVoltage")->text(), QString("56,4"));
            protocol->setCurrentIndex(18);
            emit protocol->activated(18);
        }
        QCOMPARE(protocol->currentText(), QString("FoxEss H3"));
        QCOMPARE(C<QLabel>("Label38")->text(), QString("Manual duration [min]"));
        QCOMPARE(C<QLineEdit>("EditChargeVoltage")->text(), shown);
        QCOMPARE(C<QLineEdit>("EditChargeVoltage")->isEnabled(), read);
        if (!typed.isEmpty()) C<QLineEdit>("EditChargeVoltage")->setText(typed);
        ControllerAnswers(1);
        tab_->Button5->click();
        QTRY_VERIFY_WITH_TIMEOUT(ended_, 20000);
        QCOMPARE(host_.messages, QStringList{message});
        const QString written = Column("INV_Param_To_Write");
        if (block == "<null>") QCOMPARE(written, block);
        else QVERIFY2(written.contains("_13_T") && written.endsWith(block), qPrintable(written));
    }

    void refusedWhileAnotherWriteRuns()
    {
        QVERIFY(host_.busy.TryClaim());
        tab_->Button5->click();
        host_.busy.Release();
        QVERIFY(ended_);
        QVERIFY(tab_->Button5->isEnabled());
        QCOMPARE(host_.stops, 0);
        QCOMPARE(host_.starts, 0);
        QCOMPARE(Column("INV_Param_To_Write"), QString("<null>"));
    }

    // The controller takes the settings after the save stopped waiting: the line's "not
    // confirmed" gives way to the answer, the inverter's partial one included.
    void lateAnswerAfterTheWait_data()
    {
        QTest::addColumn<int>("job");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("notConfirmed");
        QTest::addColumn<QString>("line");
        QTest::newRow("inverter, in part") << 1 << "2" << "ERROR During Send Inverter Data."
                                           << "Some But Not ALL Inverter Data Succesfuly Save In To The Device";
        QTest::newRow("BMS") << 2 << "0" << "ERROR During Send BMS Data." << "BMS Data Succesfuly Save In To The Device";
    }
    void lateAnswerAfterTheWait()
    {
        QFETCH(int, job);
        QFETCH(QString, answer);
        QFETCH(QString, notConfirmed);
        QFETCH(QString, line);
        save_->LateAnswer->SetPace(20, 500);
        C<QLineEdit>("EditCellCount")->setText("16");
        (job == 1 ? tab_->Button5 : tab_->Button6)->click();
        QTRY_VERIFY_WITH_TIMEOUT(ended_, 20000);
        QCOMPARE(host_.infos.last(), notConfirmed);
        QVERIFY(save_->LateAnswer->Running());
        QVERIFY(db_.Exec(QStringLiteral("UPDATE vt_parameters SET e_command = INSERT(e_command, %1, 1, '%2') "
                                        "WHERE e_login = 'Anna'").arg(job).arg(answer)));
        QTRY_VERIFY_WITH_TIMEOUT(!save_->LateAnswer->Running(), 10000);
        QCOMPARE(host_.infos.last(), line);
    }

    void bmsSaveWritesAndRestores()
    {
        ControllerAnswers(2);
        C<QLineEdit>("EditBMScellOvervoltage")->setText("3.60");
        C<QLineEdit>("EditCellCount")->setText("16");
        tab_->Button6->click();
        QVERIFY(!tab_->Button6->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(ended_, 20000);
        QCOMPARE(host_.messages, QStringList{"BMS Data Succesfuly Save In To The Device"});
        QCOMPARE(host_.infos.last(), QString("Done."));
        QCOMPARE(host_.starts, 1);
        QCOMPARE(host_.registers, 1);
        QVERIFY(tab_->Button6->isEnabled());
        QCOMPARE(C<QLineEdit>("EditBMScellOvervoltage")->text(), QString("3,60"));
        QVERIFY2(Column("BMS_Param_To_Write").startsWith("3600_3400_2800_3000_5760_5400_10_16_28000_1_0_350_"),
                 qPrintable(Column("BMS_Param_To_Write")));
    }

    // The account's row is gone while one whose login differs only where a column's collation
    // looks past it (letter case, a trailing blank) is there: the inverter and BMS saves' check
    // finds no row of the login, no write is sent, and the tab keeps what the user typed.
    void saveWithoutTheLoginsOwnRowWritesNothing_data()
    {
        QTest::addColumn<bool>("bms");
        QTest::addColumn<QString>("stored");
        QTest::newRow("inverter, upper case") << false << "ANNA";
        QTest::newRow("inverter, trailing blank") << false << "Anna ";
        QTest::newRow("BMS, upper case") << true << "ANNA";
        QTest::newRow("BMS, trailing blank") << true << "Anna ";
    }
    void saveWithoutTheLoginsOwnRowWritesNothing()
    {
        QFETCH(bool, bms);
        QFETCH(QString, stored);
        QVERIFY(db_.Exec("ALTER TABLE vt_parameters MODIFY e_login VARCHAR(64) COLLATE utf8mb4_general_ci NOT NULL"));
        QSqlQuery q(db_.db());
        q.prepare("UPDATE vt_parameters SET e_login = :stored WHERE EID = 1");
        q.bindValue(":stored", stored);
        QVERIFY(q.exec());
        StatementProxy proxy(quint16(db_.config().port));
        QVERIFY(proxy.Start());
        host_.db.port = proxy.Port();
        const char *edit = bms ? "EditBMScellOvervoltage" : "EditChargeVoltage";
        const QString typed = bms ? QStringLiteral("3,60") : QStringLiteral("57,2");
        C<QLineEdit>(edit)->setText(typed);
        if (bms) C<QLineEdit>("EditCellCount")->setText("16");
        (bms ? tab_->Button6 : tab_->Button5)->click();
        QTRY_VERIFY_WITH_TIMEOUT(ended_, 20000);
        QCOMPARE(proxy.Writes(), QStringList());
        QCOMPARE(host_.messages, QStringList{QStringLiteral("No settings row for the login Anna.")});
        QVERIFY((bms ? tab_->Button6 : tab_->Button5)->isEnabled());
        QCOMPARE(C<QLineEdit>(edit)->text(), typed);
        QCOMPARE(Column(bms ? "BMS_Param_To_Write" : "INV_Param_To_Write"), QString("<null>"));
        QCOMPARE(Column("e_command"), QString("0000000000000000"));
    }

    void bmsRefusals_data()
    {
        QTest::addColumn<bool>("pending");
        QTest::addColumn<QString>("cellCount");
        QTest::addColumn<QString>("info");
        QTest::addColumn<QString>("message");
        QTest::newRow("read pending") << true << "16" << "Wait for BMS settings to load before saving." << "";
        // The refusal is the click's outcome on the status line as well.
        QTest::newRow("cell count") << false << "17" << "Cell Count Must be Between 1 - 16"
                                    << "Cell Count Must be Between 1 - 16";
    }
    void bmsRefusals()
    {
        QFETCH(bool, pending);
        QFETCH(QString, cellCount);
        QFETCH(QString, info);
        QFETCH(QString, message);
        if (pending) tab_->FBMSRead = std::make_shared<TRequest>();
        C<QLineEdit>("EditCellCount")->setText(cellCount);
        tab_->Button6->click();
        tab_->FBMSRead.reset();
        QCOMPARE(host_.infos, info.isEmpty() ? QStringList{} : QStringList{info});
        QCOMPARE(host_.messages, message.isEmpty() ? QStringList{} : QStringList{message});
        QVERIFY(tab_->Button6->isEnabled());
        QCOMPARE(host_.stops, 0);
        QCOMPARE(Column("BMS_Param_To_Write"), QString("<null>"));
    }
};

QTEST_MAIN(TestOptionsSave)
#include "tst_OptionsSave.moc"
