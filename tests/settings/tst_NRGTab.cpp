// ctest-labels: gui db
// The NRG tab page against a real server database: the read and apply of the current account's
// settings, an account change while a read is pending, the save through the settings writer with
// the simulator answering, its refusals and a server that goes away, the market price label, and
// the small handlers of the page.
#include "common/LanguageTables.h"
#include "monitoring/DbConnection.h"
#include "monitoring/FirmwareVersionInfo.h"
#include "settings/NrgTabRules.h"
#include "settings/ui/NRGLiveIndicators.h"
#include "settings/ui/NRGTab.h"
#include "support/FakeClock.h"
#include "support/HookClock.h"
#include "support/LoopbackProxy.h"
#include "support/MariaDbFixture.h"
#include "support/StalledServer.h"
#include "support/StatementProxy.h"
#include "support/StoredWords.h"
#include "support/TableHold.h"
#include "support/TestStatusLine.h"
#include "support/PageFit.h"
#include "support/QtConnection.h"
#include "support/SimulatorProcess.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSlider>
#include <QSqlQuery>
#include <QTest>
#include <QTimeZone>
#include <QTimer>
#include <QVBoxLayout>

using namespace vantorel;
using namespace vantorel::test;

namespace {

class TFakeNrgHost : public INrgHost {
public:
    TDatabaseConfig db;
    int account = 1;
    QString login = QStringLiteral("demo0001");
    bool loginOK = true;
    bool shown = true;
    int firmware = 555;  // 5.55: time windows supported
    QStringList infos, messages;
    int dataFromAccount = 0, dataFrom = -1, liveUpdates = 0, priceSource = 0, registers = 0;
    QList<TPriceReadResult> market;
    TBusyFlag busy;
    bool poll = true, tabEnabled = true;

    bool AppClosing() const override { return false; }
    bool ServerLoginOK() const override { return loginOK; }
    int CurrentAccount() const override { return account; }
    QString CurrentAccountLogin() const override { return login; }
    bool NrgTabShown() const override { return shown; }
    TDatabaseConfig Database() const override { return db; }
    int FirmwareVersion(int) const override { return firmware; }
    TTestStatusLine line{[this](const QString &text) { infos << text; }};
    TStatusLine &StatusLine() override { return line.Line(); }
    void ShowMessageAsync(const QString &text, TMessageKind) override { messages << text; }
    void NrgDataSourceApplied(int a, int d) override
    {
        dataFromAccount = a;
        dataFrom = d;
    }
    void UpdateNRGAndRelaysFromVTR1() override { ++liveUpdates; }
    int EnergyPriceSource() const override { return priceSource; }
    void SetEnergyPriceSource(int source) override { priceSource = source; }
    void MarketPriceRead(TPriceReadResult result) override { market << result; }
    TBusyFlag BusyFlag() const override { return busy; }
    bool PollEnabled() const override { return poll; }
    void SetPollEnabled(bool enabled) override { poll = enabled; }
    bool TabItemEnabled() const override { return tabEnabled; }
    void SetTabItemEnabled(bool enabled) override { tabEnabled = enabled; }
    void WriteRegisters() override { ++registers; }
};

// The NRG texts of db/demo.sql, by login.
QHash<QString, QString> DemoNrgTexts()
{
    QFile file(QStringLiteral(VANTOREL_SOURCE_DIR "/db/demo.sql"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QString sql = QString::fromUtf8(file.readAll());
    static const QRegularExpression update(
        QStringLiteral("vt_NRG = '([^']*)',\\s*Energy_Price_Source = \\d+\\s*WHERE e_login = '(\\w+)'"));
    QHash<QString, QString> texts;
    for (auto it = update.globalMatch(sql); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        texts[m.captured(2)] = m.captured(1);
    }
    return texts;
}

}  // namespace

class TestNRGTab : public QObject {
    Q_OBJECT

    MariaDbFixture db_;
    TFakeNrgHost host_;
    std::unique_ptr<QWidget> window_;
    TNRGTab *tab_ = nullptr;

    template <typename T>
    T *C(const QString &name) const
    {
        T *w = tab_->findChild<T *>(name);
        if (!w) qFatal("no control %s", qPrintable(name));
        return w;
    }

    void SetRow(const QString &login, const QString &nrg, int priceSource)
    {
        QSqlQuery q(db_.db());
        q.prepare("UPDATE vt_parameters SET vt_NRG = :nrg, Energy_Price_Source = :ps WHERE e_login = :login");
        q.bindValue(":nrg", nrg);
        q.bindValue(":ps", priceSource);
        q.bindValue(":login", login);
        QVERIFY(q.exec());
    }

    QString StoredNrg(const QString &login, int *priceSource = nullptr)
    {
        QSqlQuery q(db_.db());
        q.prepare("SELECT vt_NRG, Energy_Price_Source FROM vt_parameters WHERE e_login = :login");
        q.bindValue(":login", login);
        if (!q.exec() || !q.next()) return QStringLiteral("<no row>");
        if (priceSource) *priceSource = q.value(1).toInt();
        return q.value(0).toString();
    }

    void Read()
    {
        tab_->Get_MYSQL_NRG_DATA();
        QVERIFY(tab_->FNRGReadRequest);
        QTRY_VERIFY_WITH_TIMEOUT(!tab_->FNRGReadRequest, 10000);
    }

    void UseAccount(int account)
    {
        host_.account = account;
        host_.login = QStringLiteral("demo000%1").arg(account);
    }

private slots:
    void init()
    {
        VANTOREL_CREATE_TEST_DATABASE(db_);
        QVERIFY(db_.Exec("INSERT INTO vt_customers (EID, E_login, E_pass, VTR_Mod) VALUES "
                         "(70001, 'demo0001', 'p1', 7), (70002, 'demo0002', 'p2', 7)"));
        QVERIFY(db_.Exec("INSERT INTO vt_parameters (EID, e_login, e_command) VALUES "
                         "(70001, 'demo0001', '0000000000000000'), (70002, 'demo0002', '0000000000000000')"));
        const QHash<QString, QString> texts = DemoNrgTexts();
        QCOMPARE(texts.size(), 3);
        SetRow("demo0001", texts["demo0001"], 1);
        SetRow("demo0002", texts["demo0002"], 2);
        host_ = TFakeNrgHost();
        host_.db = db_.config();
        LanguageState().SetIndex(1);
        window_ = std::make_unique<QWidget>();
        window_->resize(370, 700);
        auto *live = new TNRGLiveIndicators(window_.get());
        tab_ = new TNRGTab(&host_, live, window_.get());
        auto *layout = new QVBoxLayout(window_.get());
        layout->addWidget(tab_);
    }

    void cleanup()
    {
        window_.reset();
        LanguageState().SetIndex(0);
    }

    void controlsByTheirNames()
    {
        for (int r = 1; r <= 12; ++r) {
            for (int j = 1; j <= 17; ++j) {
                QCheckBox *box = tab_->RelayOption(r, j);
                QCOMPARE(box, C<QCheckBox>(QStringLiteral("CheckBoxRel%1Op%2").arg(r).arg(j)));
                // Only the 0..10 V output takes the 0..10 V sensor option.
                QCOMPARE(box->isEnabled(), j != 9 || r == 12);
            }
        }
        QCOMPARE(tab_->findChildren<QPushButton *>("Button3").size(), 1);
        QCOMPARE(C<QLabel>("LabelRel12")->text(), QStringLiteral("0...10 V"));
        QVERIFY(!tab_->Button3->isEnabled());
        // Defaults of a fresh tab.
        QCOMPARE(tab_->EditTemp2->text(), QStringLiteral("T1"));
        QCOMPARE(tab_->ComboDataFrom->currentIndex(), 3);
        QVERIFY(tab_->RadioFixing1->isChecked());
        QCOMPARE(host_.priceSource, 2);
        QCOMPARE(tab_->LabelProgressSSV->text(), QStringLiteral("SSV Min: 1500"));
        QCOMPARE(tab_->EditNrgTimeTo2->text(), QStringLiteral("20"));
    }

    void fitsTheNarrowWindow()
    {
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        QCOMPARE(ScrollAreaCount(tab_), 1);
        QCOMPARE(ChildrenPastRightEdge(tab_), QStringList());
    }

    void filledFromTheDemoRow()
    {
        Read();
        QCOMPARE(tab_->FNRGLoadedLogin, QStringLiteral("demo0001"));
        QVERIFY(tab_->Content->isEnabled());
        QVERIFY(tab_->Button3->isEnabled());
        QCOMPARE(host_.infos.first(), QStringLiteral("Loading NRG settings..."));
        QCOMPARE(host_.infos.last(), QStringLiteral("NRG settings loaded."));
        QVERIFY(tab_->RelayOption(1, 1)->isChecked());
        QVERIFY(tab_->RelayOption(2, 2)->isChecked());
        QVERIFY(tab_->RelayOption(3, 5)->isChecked());
        QVERIFY(tab_->RelayOption(12, 9)->isChecked());
        QVERIFY(!tab_->RelayOption(1, 2)->isChecked());
        QCOMPARE(tab_->ButtonTemp1HILO->text(), QStringLiteral(">"));
        QCOMPARE(tab_->EditIFOPTION1->text(), QStringLiteral("500"));
        QCOMPARE(tab_->EditIFOPTION3->text(), QStringLiteral("51,5"));
        QCOMPARE(tab_->EditTemp2->text(), QStringLiteral("T1"));
        QCOMPARE(tab_->EditIFOPTION11->text(), QStringLiteral("250"));
        QCOMPARE(tab_->ComboDataFrom->currentIndex(), 3);
        QVERIFY(tab_->CheckBox010MaxCurrent->isChecked());
        QCOMPARE(tab_->Edit010MinVoltage->text(), QStringLiteral("48,0"));
        QCOMPARE(tab_->TrackBar1->value(), 1200);
        QCOMPARE(tab_->LabelProgressSSV->text(), QStringLiteral("SSV Min: 1200"));
        QCOMPARE(tab_->EditMeterAdr->text(), QStringLiteral("2"));
        QVERIFY(tab_->RadioRCE->isChecked());
        QCOMPARE(host_.priceSource, 1);
        QCOMPARE(host_.dataFromAccount, 1);
        QCOMPARE(host_.dataFrom, 3);
        QCOMPARE(host_.liveUpdates, 1);
    }

    void invalidTextLoadsSavableDefaults()
    {
        SetRow("demo0001", "____", 3);
        tab_->EditIFOPTION1->setText("777");
        Read();
        QCOMPARE(host_.infos.last(), QStringLiteral("No valid NRG configuration. Defaults loaded; you can save."));
        QCOMPARE(tab_->EditIFOPTION1->text(), QStringLiteral("100"));
        QCOMPARE(tab_->FNRGLoadedLogin, QStringLiteral("demo0001"));
        QVERIFY(tab_->Button3->isEnabled());
        QCOMPARE(host_.dataFrom, -1);  // the live record keeps its data source
    }

    void accountChangeWhileReading()
    {
        // Switched while account 1's read runs: the read is cancelled and account 2's starts.
        tab_->Get_MYSQL_NRG_DATA();
        TRequestRef first = tab_->FNRGReadRequest;
        QVERIFY(first);
        tab_->Get_MYSQL_NRG_DATA();  // the same read is not started twice
        QCOMPARE(tab_->FNRGReadRequest, first);
        UseAccount(2);
        tab_->Get_MYSQL_NRG_DATA();
        QVERIFY(first->IsCancelled());
        QCOMPARE(tab_->FNRGReadingLogin, QStringLiteral("demo0002"));
        QTRY_VERIFY_WITH_TIMEOUT(!tab_->FNRGReadRequest, 10000);
        QCOMPARE(tab_->FNRGLoadedLogin, QStringLiteral("demo0002"));
        QVERIFY(tab_->RelayOption(1, 4)->isChecked());
        QCOMPARE(tab_->ComboDataFrom->currentIndex(), 4);
        QVERIFY(tab_->RadioFixing1->isChecked());

        // Back to account 1 while account 2 is read again: that completion is dropped and account
        // 1's read starts by itself because the tab is shown.
        tab_->Get_MYSQL_NRG_DATA();
        UseAccount(1);
        QTRY_COMPARE_WITH_TIMEOUT(tab_->FNRGLoadedLogin, QStringLiteral("demo0001"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!tab_->FNRGReadRequest, 10000);
        QCOMPARE(tab_->ComboDataFrom->currentIndex(), 3);
        QVERIFY(tab_->Button3->isEnabled());
    }

    // A settings read or a market price that comes back after another account, or another
    // login of the account, became current belongs to a session that is gone: the tab shows
    // nothing of it (hidden, it reads nothing again either).
    void lateAnswerOfAnEarlierSession_data()
    {
        QTest::addColumn<QString>("held");    // vt_parameters: the settings read; vt_price: the price
        QTest::addColumn<QString>("change");  // empty: nothing changes while the read is held
        QTest::newRow("settings, nothing changed") << "vt_parameters" << "";
        QTest::newRow("settings, another login in slot 1") << "vt_parameters" << "login";
        QTest::newRow("settings, another account") << "vt_parameters" << "account";
        QTest::newRow("market price, nothing changed") << "vt_price" << "";
        QTest::newRow("market price, another login in slot 1") << "vt_price" << "login";
        QTest::newRow("market price, another account") << "vt_price" << "account";
    }
    void lateAnswerOfAnEarlierSession()
    {
        QFETCH(QString, held);
        QFETCH(QString, change);
        host_.shown = false;
        QVERIFY(db_.Exec("INSERT INTO vt_price (EP, Price_Date, Eprice, RDN_Avg, RDN_Fixing_1, RDN_Fixing_2) "
                         "VALUES (1, NOW(), '452.3_48.5', '', '', '')"));
        {
            const QSignalBlocker quiet(tab_->RadioRCE);
            tab_->RadioRCE->setChecked(true);
        }
        const QString label = tab_->LabelEnergyPrice->text();
        QSignalSpy shown(tab_, &TNRGTab::MarketPriceShown);
        TableHold hold(db_.config(), held);
        QVERIFY2(hold.Held(), qPrintable(hold.Error()));
        const bool price = held == "vt_price";
        if (price) tab_->Get_MYSQL_Market_Price();
        else tab_->Get_MYSQL_NRG_DATA();
        QVERIFY(hold.WaitForWaiter());
        if (change == "login") host_.login = QStringLiteral("demo0002");
        if (change == "account") UseAccount(2);
        hold.Release();
        const bool same = change.isEmpty();
        if (price) {
            QVERIFY(shown.wait(10000));
            QCOMPARE(host_.market, same ? QList<TPriceReadResult>{prLoaded} : QList<TPriceReadResult>{});
            QCOMPARE(tab_->LabelEnergyPrice->text(), same ? QStringLiteral("0,452 zł/kWh") : label);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!tab_->FNRGReadRequest, 10000);
            QCOMPARE(tab_->FNRGLoadedLogin, same ? QStringLiteral("demo0001") : QString());
            QCOMPARE(tab_->RelayOption(1, 1)->isChecked(), same);
            QCOMPARE(host_.liveUpdates, same ? 1 : 0);
            QCOMPARE(host_.dataFrom, same ? 3 : -1);
            QVERIFY(!tab_->Button3->isEnabled() || same);
        }
    }

    void saveAnsweredThenReadBack()
    {
        SimProcess sim(db_.config(), {"--login", "demo0001", "--interval-ms", "500"});
        QVERIFY(sim.started());
        Read();
        tab_->EditIFOPTION1->setText("750");
        tab_->EditIFOPTION15->setText("53.5");
        tab_->EditMeterAdr->setText(" 7");
        tab_->EditTemp1->setText("T3");  // the third sensor's value
        tab_->RadioPstryk->setChecked(true);
        QSignalSpy ended(tab_, &TNRGTab::NrgSaveEnded);
        // Taken as the save ends: the read-back may be answered before the wait returns.
        bool readBackUnderWay = false;
        bool buttonEnabledAtEnd = true;
        const QMetaObject::Connection atEnd = connect(tab_, &TNRGTab::NrgSaveEnded, this, [&] {
            readBackUnderWay = bool(tab_->FNRGReadRequest);
            buttonEnabledAtEnd = tab_->Button3->isEnabled();
        });
        const auto disconnectAtEnd = qScopeGuard([atEnd] { disconnect(atEnd); });
        tab_->Button3->click();
        QVERIFY(tab_->FNRGSaving);
        QVERIFY(!host_.tabEnabled);
        QVERIFY(!host_.poll);
        QVERIFY(!tab_->Button3->isEnabled());
        QCOMPARE(tab_->EditMeterAdr->text(), QStringLiteral(" 7"));
        QCOMPARE(tab_->EditIFOPTION15->text(), QStringLiteral("53,5"));
        QCOMPARE(tab_->EditTemp1->text(), QStringLiteral("T3"));
        tab_->Button3Click();  // a second press while the save runs
        QVERIFY(ended.wait(30000));
        QCOMPARE(host_.infos.count(QStringLiteral("Please Wait Saving Data....")), 1);
        QCOMPARE(host_.messages, QStringList{"Energy Saving Data Succesfuly Save In To The Device"});
        // The read-back is under way and leaves the save's outcome on the status line.
        QVERIFY(readBackUnderWay);
        QVERIFY(!buttonEnabledAtEnd);  // until the read-back completes
        QCOMPARE(host_.infos.last(), QStringLiteral("Done."));
        QVERIFY(!tab_->FNRGSaving);
        QVERIFY(host_.tabEnabled);
        QVERIFY(host_.poll);
        QCOMPARE(host_.registers, 1);

        int priceSource = 0;
        const QString stored = StoredNrg("demo0001", &priceSource);
        QCOMPARE(stored.size(), 235);  // firmware 5.55 writes the time-window block
        QCOMPARE(WordAt(stored, 81), QStringLiteral("02EE"));   // W16 = 750
        QCOMPARE(WordAt(stored, 101), QStringLiteral("00F3"));  // W20 = T3
        QCOMPARE(WordAt(stored, 163), QStringLiteral("0217"));  // B4 = 53.5 V
        QCOMPARE(WordAt(stored, 198), QStringLiteral("0007"));  // B11, the meter address
        QCOMPARE(priceSource, 4);
        QCOMPARE(host_.priceSource, 4);

        QTRY_VERIFY_WITH_TIMEOUT(!tab_->FNRGReadRequest, 10000);
        QVERIFY(tab_->Button3->isEnabled());
        QCOMPARE(tab_->EditIFOPTION1->text(), QStringLiteral("750"));
        QVERIFY(tab_->RadioPstryk->isChecked());
        QCOMPARE(host_.infos.last(), QStringLiteral("Done."));
    }

    // An address the meter cannot have is refused with the field named; an emptied one too,
    // never saved as another address.
    void meterAddressOutsideItsRangeIsRefused_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("255") << "255";
        QTest::newRow("emptied") << " ";
    }
    void meterAddressOutsideItsRangeIsRefused()
    {
        QFETCH(QString, address);
        Read();
        const QString before = StoredNrg("demo0001");
        tab_->EditMeterAdr->setText(address);
        tab_->Button3->click();
        QCOMPARE(host_.messages, QStringList{"Enter the meter address (0..254) before saving NRG."});
        QVERIFY(!tab_->FNRGSaving);
        QVERIFY(host_.tabEnabled);
        QVERIFY(!host_.busy.IsSet());
        QVERIFY(tab_->Button3->isEnabled());
        QCOMPARE(StoredNrg("demo0001"), before);
        QCOMPARE(tab_->EditMeterAdr->text(), address);
    }

    // Values stored beyond what a save takes show as stored, the SSV minimum too (its slider
    // would limit it), and the save stops with the first of them named; nothing is replaced.
    void storedValuesBeyondTheRangesStayAndStopTheSave()
    {
        QString text = DemoNrgTexts().value("demo0001");
        text.replace(135, 4, "012D");  // grid voltage 301 V
        text.replace(152, 4, "0065");  // SOC above 101 %
        text.replace(182, 4, "0259");  // 0..10 V grid voltage 601 V
        text.replace(187, 4, "0032");  // SSV minimum 50
        SetRow("demo0001", text, 1);
        Read();
        QCOMPARE(tab_->EditIFOPTION11->text(), QStringLiteral("301"));
        QCOMPARE(tab_->EditIFOPTION13->text(), QStringLiteral("101"));
        QCOMPARE(tab_->Edit010MaxGridVoltage->text(), QStringLiteral("601"));
        QCOMPARE(tab_->LabelProgressSSV->text(), QStringLiteral("SSV Min: 50"));
        QCOMPARE(tab_->CollectNrgSettings().ssvMin, 50);

        QSignalSpy ended(tab_, &TNRGTab::NrgSaveEnded);
        tab_->Button3->click();
        QVERIFY(ended.wait(5000));
        QCOMPARE(host_.messages, QStringList{"Option 11 (Grid Voltage >) Must be Between 1 - 300"});
        QCOMPARE(StoredNrg("demo0001"), text);
        QCOMPARE(tab_->EditIFOPTION11->text(), QStringLiteral("301"));
        QCOMPARE(tab_->LabelProgressSSV->text(), QStringLiteral("SSV Min: 50"));
        QVERIFY(tab_->Button3->isEnabled());

        // The user's own move of the slider is limited as before and is what a save takes.
        tab_->TrackBar1->setValue(40);
        QCOMPARE(tab_->LabelProgressSSV->text(), QStringLiteral("SSV Min: 100"));
        QCOMPARE(tab_->CollectNrgSettings().ssvMin, 100);
    }

    // Nothing was written: nothing is read back, so the user's edits stay for another try.
    void timeWindowsOnOldFirmwareStopTheSave()
    {
        host_.firmware = 554;
        Read();
        const QString before = StoredNrg("demo0001");
        host_.infos.clear();
        tab_->EditIFOPTION1->setText("777");
        tab_->RelayOption(4, 16)->setChecked(true);
        QSignalSpy ended(tab_, &TNRGTab::NrgSaveEnded);
        tab_->Button3->click();
        QVERIFY(ended.wait(5000));
        QCOMPARE(host_.messages.size(), 1);
        QVERIFY(host_.messages.first().startsWith("NRG time windows require firmware 5.55"));
        QCOMPARE(StoredNrg("demo0001"), before);
        QVERIFY(host_.tabEnabled);
        QVERIFY(host_.poll);
        QVERIFY(!tab_->FNRGReadRequest);
        QVERIFY(!host_.infos.contains(QStringLiteral("Loading NRG settings...")));
        QVERIFY(tab_->Button3->isEnabled());
        QCOMPARE(tab_->EditIFOPTION1->text(), QStringLiteral("777"));
        QVERIFY(tab_->RelayOption(4, 16)->isChecked());
    }

    // The issue's own walk: a save the controller confirmed, then one that firmware 7.120 refuses.
    // The refusal is the line's outcome, in place of the older "Done.", and names the version the
    // way the check reads it.
    void refusalAfterASuccessReplacesItsDone()
    {
        Read();
        HookClock clock;
        const TDatabaseConfig config = db_.config();
        clock.onSleep = [config](int) {
            QtConnection c(config);
            if (c.open()) QSqlQuery(c.db()).exec("UPDATE vt_parameters SET e_command = INSERT(e_command, 8, 1, '0') "
                                                 "WHERE e_login = 'demo0001'");
        };
        tab_->SetClock(&clock);
        QSignalSpy ended(tab_, &TNRGTab::NrgSaveEnded);
        tab_->Button3->click();
        QVERIFY(ended.wait(30000));
        QCOMPARE(host_.infos.last(), QStringLiteral("Done."));
        QTRY_VERIFY_WITH_TIMEOUT(tab_->Button3->isEnabled(), 10000);

        host_.firmware = 7120;
        tab_->RelayOption(2, 17)->setChecked(true);
        host_.messages.clear();
        tab_->Button3->click();
        QVERIFY(ended.wait(5000));
        const QString refusal = QStringLiteral(
            "NRG time windows require firmware 5.55 or 6.55/7.55/8.55 or a newer compatible version. Refresh after "
            "updating. Controller firmware: 7.120 (major 7, minor 120); a minor of 100 or more is not a compatible "
            "version.");
        QCOMPARE(host_.messages, QStringList{refusal});
        QCOMPARE(host_.infos.last(), refusal);
    }

    // The controller answers after the save stopped waiting: the line that said "not confirmed"
    // tells the answer, unless a newer action has the line by then.
    void lateAnswerOfASaveNotConfirmed_data()
    {
        QTest::addColumn<bool>("newer");
        QTest::addColumn<QString>("line");
        QTest::newRow("the save still has the line") << false << "Energy Saving Data Succesfuly Save In To The Device";
        QTest::newRow("a newer action has it") << true << "Newer";
    }
    void lateAnswerOfASaveNotConfirmed()
    {
        QFETCH(bool, newer);
        QFETCH(QString, line);
        Read();
        HookClock clock;  // the writer's fifty reads pass at once
        tab_->SetClock(&clock);
        tab_->LateAnswer->SetPace(20, 500);
        QSignalSpy ended(tab_, &TNRGTab::NrgSaveEnded);
        tab_->Button3->click();
        QVERIFY(ended.wait(30000));
        QCOMPARE(host_.infos.last(), QStringLiteral("ERROR During Send Energy Data."));
        QVERIFY(tab_->LateAnswer->Running());
        if (newer) host_.line.Line().Begin(TBiText::Same(QStringLiteral("Newer")));
        QVERIFY(db_.Exec("UPDATE vt_parameters SET e_command = INSERT(e_command, 8, 1, '0') WHERE e_login = 'demo0001'"));
        QTRY_VERIFY_WITH_TIMEOUT(!tab_->LateAnswer->Running(), 10000);
        QCOMPARE(host_.infos.last(), line);
    }

    void saveWhileTheDatabaseIsGone()
    {
        LoopbackProxy proxy(db_.config().host, quint16(db_.config().port));
        QVERIFY(proxy.Listen());
        host_.db.host = QStringLiteral("127.0.0.1");
        host_.db.port = proxy.Port();
        Read();
        QVERIFY(tab_->Button3->isEnabled());
        proxy.Close();
        QSignalSpy ended(tab_, &TNRGTab::NrgSaveEnded);
        tab_->Button3->click();
        QVERIFY(ended.wait(30000));
        QCOMPARE(host_.infos.last(), QStringLiteral("ERROR During Saving Data..."));
        QVERIFY(!host_.messages.contains(QStringLiteral("Energy Saving Data Succesfuly Save In To The Device")));
        QVERIFY(!host_.busy.IsSet());
        QVERIFY(host_.tabEnabled);
        QVERIFY(host_.poll);
        // Nothing reached the server: nothing is read back, the tab stays usable with what it showed.
        QVERIFY(!tab_->FNRGReadRequest);
        QVERIFY(tab_->Content->isEnabled());
        QVERIFY(tab_->Button3->isEnabled());
        QCOMPARE(tab_->EditIFOPTION1->text(), QStringLiteral("500"));
    }

    // The account's row is gone while one whose login differs only where a column's collation
    // looks past it (letter case, a trailing blank) is there: the save's check finds no row of the
    // login, no write is sent, and the tab keeps what the user typed.
    void saveWithoutTheLoginsOwnRowWritesNothing_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("upper case") << "DEMO0001";
        QTest::newRow("trailing blank") << "demo0001 ";
    }
    void saveWithoutTheLoginsOwnRowWritesNothing()
    {
        QFETCH(QString, stored);
        QVERIFY(db_.Exec("ALTER TABLE vt_parameters MODIFY e_login VARCHAR(64) COLLATE utf8mb4_general_ci NOT NULL"));
        StatementProxy proxy(quint16(db_.config().port));
        QVERIFY(proxy.Start());
        host_.db.host = QStringLiteral("127.0.0.1");
        host_.db.port = proxy.Port();
        Read();
        const QString before = StoredNrg("demo0001");
        QSqlQuery q(db_.db());
        q.prepare("UPDATE vt_parameters SET e_login = :stored WHERE EID = 70001");
        q.bindValue(":stored", stored);
        QVERIFY(q.exec());
        tab_->EditIFOPTION1->setText("750");
        QSignalSpy ended(tab_, &TNRGTab::NrgSaveEnded);
        tab_->Button3->click();
        QVERIFY(ended.wait(30000));
        QCOMPARE(proxy.Writes(), QStringList());
        QCOMPARE(host_.infos.last(), QStringLiteral("ERROR During Saving Data..."));
        QVERIFY(!host_.messages.contains(QStringLiteral("Energy Saving Data Succesfuly Save In To The Device")));
        QVERIFY(!tab_->FNRGReadRequest);
        QVERIFY(tab_->Button3->isEnabled());
        QCOMPARE(tab_->EditIFOPTION1->text(), QStringLiteral("750"));
        q.prepare("SELECT vt_NRG, e_command FROM vt_parameters WHERE EID = 70001");
        QVERIFY(q.exec() && q.next());
        QCOMPARE(q.value(0).toString(), before);
        QCOMPARE(q.value(1).toString(), QStringLiteral("0000000000000000"));
    }

    void marketPriceOfTheCheckedSource()
    {
        const QTimeZone warsaw(QByteArrayLiteral("Europe/Warsaw"));
        FakeClock clock(QDateTime(QDate(2026, 6, 15), QTime(7, 30), warsaw));
        tab_->SetClock(&clock);
        QStringList fixing1;
        for (int h = 0; h < 24; ++h) fixing1 << QString::number(300 + h);
        QVERIFY(db_.Exec(QStringLiteral("INSERT INTO vt_price (EP, Price_Date, Eprice, RDN_Avg, RDN_Fixing_1, RDN_Fixing_2) "
                                        "VALUES (1, NOW(), '452.3_48.5', '', '%1', '')")
                             .arg(fixing1.join('R'))));
        QSignalSpy shown(tab_, &TNRGTab::MarketPriceShown);
        tab_->RadioPstryk->setChecked(true);
        QCOMPARE(host_.priceSource, 4);
        QVERIFY(shown.wait(10000));
        QCOMPARE(tab_->LabelEnergyPrice->text(), QStringLiteral("0,387 zł/kWh"));  // 307 + 80
        QCOMPARE(tab_->LabelEnergyPrice->property("textColour").toString(), QStringLiteral("#ffffff"));
        QCOMPARE(host_.market, QList<TPriceReadResult>{prLoaded});

        // The plan load checks a button quietly; the label follows once.
        tab_->ApplyPriceSource(1);
        QVERIFY(shown.wait(10000));
        QCOMPARE(tab_->LabelEnergyPrice->text(), QStringLiteral("0,452 zł/kWh"));
        QCOMPARE(host_.priceSource, 1);
        tab_->ApplyPriceSource(1);  // nothing changed: no read
        tab_->ApplyPriceSource(0);  // none checked: no read
        QVERIFY(!tab_->RadioRCE->isChecked());
        QVERIFY(!shown.wait(300));
        QCOMPARE(shown.size(), 2);

        // Without a server login nothing is read.
        host_.loginOK = false;
        tab_->RadioFixing2->setChecked(true);
        QVERIFY(!shown.wait(300));
    }

    void stalledServerNeverHoldsTheWindow()
    {
        StalledServer stalled;
        QVERIFY(stalled.listen(QHostAddress::LocalHost));
        host_.db.host = QStringLiteral("127.0.0.1");
        host_.db.port = stalled.serverPort();
        bool ticked = false;
        QTimer::singleShot(50, [&ticked] { ticked = true; });
        QSignalSpy shown(tab_, &TNRGTab::MarketPriceShown);
        tab_->RadioRCE->setChecked(true);
        // The window's thread keeps running its events while the server says nothing.
        QTRY_VERIFY_WITH_TIMEOUT(ticked, 2000);
        QVERIFY(shown.isEmpty());
        // A newer click supersedes the older read: only its outcome is shown.
        tab_->RadioFixing2->setChecked(true);
        QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 2, 40000);
        QCOMPARE(host_.market, QList<TPriceReadResult>{prFailed});
        QCOMPARE(tab_->LabelEnergyPrice->text(), QStringLiteral("--"));
    }

    // A stored text applied and saved untouched is the text stored, word for word: the demo's
    // (their firmware 7.120 has no time windows) and one with every word away from its default and
    // the time-window block (firmware 5.55).
    void savedUntouchedAsStored_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("priceSource");
        QTest::addColumn<int>("firmware");
        const QHash<QString, QString> demo = DemoNrgTexts();
        QTest::newRow("demo0001") << demo.value("demo0001") << 1 << 7 * 1000 + 120;
        QTest::newRow("demo0002") << demo.value("demo0002") << 2 << 7 * 1000 + 120;
        QTest::newRow("demo0003") << demo.value("demo0003") << 3 << 7 * 1000 + 120;
        // W0..W11 the relays' options (W0 bit 15: the price source is RCE), W12 the directions,
        // W13..W15 unused, W16..W27 the thresholds (-2000, 30000, 99,9 V, 1, T3, T1, 150, 1, 2,
        // 3000, -5000, 300), the data source 4, B0..B11 (3000, every relay inverted, 100 %, 1 %,
        // 99,9 V, the three 0..10 V limits from the BMS, -50 A, 99,9 V, 600 V, SSV 2800, unused,
        // meter 254), the windows 22..6 for every relay and 12..12:30 for relay 1.
        QTest::newRow("every word away from its default")
            << "FFFF_0001_0002_0004_0008_0010_0020_0040_0080_0100_0200_7FFF_0070_FFFF_FFFF_FFFF_F830_7530_03E7_0001_"
               "00F3_00F1_0096_0001_0002_0BB8_EC78_012C_4_0BB8_0FFF_0064_0001_03E7_0701_FFCE_03E7_0258_0AF0_0BB8_00FE_"
               "T1_0528_0168_02D0_02EE_0FFF_0001_"
            << 1 << 555;
    }
    void savedUntouchedAsStored()
    {
        QFETCH(QString, text);
        QFETCH(int, priceSource);
        QFETCH(int, firmware);
        QVERIFY(!text.isEmpty());
        tab_->ApplyNrgSettings(QStringLiteral("demo0001"), text, priceSource);
        const TNrgWriteResult built =
            BuildNrgWriteText(tab_->CollectNrgSettings(), VersionMajor(firmware), VersionMinor(firmware));
        QCOMPARE(built.error.en, QString());
        QCOMPARE(built.text, text);
        QCOMPARE(host_.priceSource, priceSource);
    }

    // The live value of the 0..10 V output stays on its slider when the tab's settings are read
    // again for the same account (a save's read-back); another account's read leaves none.
    void liveSsvStaysThroughARead()
    {
        Read();
        tab_->Live->TrackBar2->setValue(2000);
        tab_->ApplyNrgSettings(QStringLiteral("demo0001"), DemoNrgTexts().value("demo0001"), 1);
        QCOMPARE(tab_->Live->TrackBar2->value(), 2000);
        tab_->Live->TrackBar2->setValue(700);  // below the stored minimum of 1200
        tab_->ApplyNrgSettings(QStringLiteral("demo0001"), DemoNrgTexts().value("demo0001"), 1);
        QCOMPARE(tab_->Live->TrackBar2->value(), 700);
        tab_->ApplyNrgSettings(QStringLiteral("demo0002"), DemoNrgTexts().value("demo0002"), 2);
        QCOMPARE(tab_->Live->TrackBar2->value(), 0);
    }

    void trackBarLimits_data()
    {
        QTest::addColumn<int>("set");
        QTest::addColumn<int>("shown");
        QTest::newRow("50") << 50 << 100;
        QTest::newRow("2900") << 2900 << 2800;
        QTest::newRow("1234") << 1234 << 1234;
    }
    void trackBarLimits()
    {
        QFETCH(int, set);
        QFETCH(int, shown);
        tab_->Live->TrackBar2->setValue(0);
        tab_->TrackBar1->setValue(set);
        QCOMPARE(tab_->TrackBar1->value(), shown);
        QCOMPARE(tab_->LabelProgressSSV->text(), QStringLiteral("SSV Min: %1").arg(shown));
        QCOMPARE(tab_->Live->TrackBar2->value(), shown);  // raised to the minimum
    }

    void dataSourceEnablesThe010Output()
    {
        for (QCheckBox *box : {tab_->CheckBox010MaxCurrent, tab_->CheckBox010MinVoltage, tab_->CheckBox010MaxGridVoltage})
            box->setChecked(true);
        QVERIFY(tab_->Edit010MaxCurrent->isEnabled());
        QVERIFY(!tab_->Edit010MaxGridVoltage->isEnabled());
        tab_->ComboDataFrom->setCurrentIndex(2);  // "Energy Meter LF"
        for (QCheckBox *box : {tab_->CheckBox010MaxCurrent, tab_->CheckBox010MinVoltage, tab_->CheckBox010MaxGridVoltage}) {
            QVERIFY(!box->isChecked());
            QVERIFY(!box->isEnabled());
        }
        QVERIFY(!tab_->ComboBox010DataFrom->isEnabled());
        tab_->ComboDataFrom->setCurrentIndex(3);
        QVERIFY(tab_->CheckBox010MinVoltage->isEnabled());
        QVERIFY(!tab_->CheckBox010MaxGridVoltage->isEnabled());
    }

    void directionButtons()
    {
        QCOMPARE(tab_->ButtonTemp2HILO->text(), QStringLiteral("<"));
        tab_->ButtonTemp2HILO->click();
        QCOMPARE(tab_->ButtonTemp2HILO->text(), QStringLiteral(">"));
        tab_->ButtonTemp2HILO->click();
        QCOMPARE(tab_->ButtonTemp2HILO->text(), QStringLiteral("<"));
    }
};

QTEST_MAIN(TestNRGTab)
#include "tst_NRGTab.moc"
