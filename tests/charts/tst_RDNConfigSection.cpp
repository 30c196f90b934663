// ctest-labels: gui db
#include "charts/CodecError.h"
#include "charts/PlanPackets.h"
#include "charts/ui/RDNConfigSection.h"
#include "charts/ui/RDNLiveGauges.h"
#include "charts/ui/RDNTab.h"
#include "common/LanguageTables.h"
#include "widgets/Language.h"
#include "support/FakeClock.h"
#include "support/FakeRDNHost.h"
#include "support/MariaDbFixture.h"
#include "support/PlanAccounts.h"
#include "support/StatementProxy.h"
#include "support/TestStatusLine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

using namespace vantorel;
using vantorel::test::MariaDbFixture;

namespace {

class FakeConfigHost : public IRDNConfigHost {
public:
    int protocol = 5;  // DEYE 3F: control and sale
    bool srneReady = false;
    bool tariffSwitch = false;
    int priceSource = 2;

    int RDNInverterProtocol() const override { return protocol; }
    bool RDNSrneReady() const override { return srneReady; }
    bool RDNTariffSwitchChecked() const override { return tariffSwitch; }
    int RDNPriceSource() const override { return priceSource; }
    QStringList said;  // what the main window's status line was told
    test::TTestStatusLine line{[this](const QString &text) { said << text; }};
    TStatusLine &StatusLine() override { return line.Line(); }
};

}  // namespace

class TestRDNConfigSection : public QObject {
    Q_OBJECT
private:
    MariaDbFixture db_;
    test::FakeRDNHost host_;
    FakeConfigHost config_;
    test::FakeClock clock_;
    QTimer planTimer_;
    std::unique_ptr<TRDNTab> tab_;
    TRDNConfigSection *section_ = nullptr;

    QString Column(const QString &column, const QString &login = QStringLiteral("demo0001"))
    {
        QSqlQuery q(db_.db());
        // The column comes from the test's own fixed names.
        q.prepare(QStringLiteral("SELECT %1 FROM vt_parameters WHERE e_login=:l").arg(column));
        q.bindValue(":l", login);
        if (!q.exec() || !q.next()) return QStringLiteral("<no row>");
        return q.value(0).toString();
    }
    int QueueRows(const QString &login = QStringLiteral("demo0001"))
    {
        QSqlQuery q(db_.db());
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM vt_forecast_queue WHERE e_login=:l"));
        q.bindValue(":l", login);
        return q.exec() && q.next() ? q.value(0).toInt() : -1;
    }
    void Set(const QString &column, const QVariant &value, const QString &login = QStringLiteral("demo0001"))
    {
        QSqlQuery q(db_.db());
        q.prepare(QStringLiteral("UPDATE vt_parameters SET %1=:v WHERE e_login=:l").arg(column));
        q.bindValue(":v", value);
        q.bindValue(":l", login);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
    void SetModel(int model)
    {
        QVERIFY(db_.Exec(QStringLiteral("UPDATE vt_customers SET VTR_Mod=%1 WHERE E_login='demo0001'").arg(model)));
    }
    void Load()
    {
        QSignalSpy finished(&tab_->Loader(), &TRDNDataLoad::LoadFinished);
        tab_->Loader().ReloadRDNData();
        QVERIFY(finished.wait(15000));
        QCOMPARE(finished.first().at(0).value<TRDNLoadOutcome>(), TRDNLoadOutcome::Loaded);
    }
    // Clicks the save button and waits for the save's end; false when it never started.
    bool Save()
    {
        QSignalSpy finished(section_, &TRDNConfigSection::SaveFinished);
        section_->AISaveConfigButton->click();
        if (!section_->SaveInFlight()) return false;
        return finished.wait(15000);
    }
    // The save's progress and outcome, under its button.
    QString Status() { return section_->AISaveStatus->text(); }
    // The save's update of the configuration runs on the server (and waits there while the
    // holder holds the row): the save has read the row before.
    bool SaveUpdating(const QVariant &holderId)
    {
        QSqlQuery q(db_.db());
        q.prepare("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = DATABASE() AND ID <> :holder "
                  "AND COMMAND <> 'Sleep' AND INFO LIKE 'UPDATE vt_parameters SET RDN_Data_Config=%'");
        q.bindValue(":holder", holderId);
        return q.exec() && q.next() && q.value(0).toInt() > 0;
    }
    // Another connection updates demo0001's row and holds it while the save starts; `meanwhile`
    // runs, then the row is let go once the save waits for it. The save's outcome.
    bool SaveWhileRowHeld(const char *holdStatement, const std::function<void(QSqlQuery &)> &meanwhile)
    {
        bool saved = false;
        QSqlDatabase other = QSqlDatabase::cloneDatabase(db_.db(), "holder");
        [&] {
            QVERIFY(other.open());
            QSqlQuery hold(other);
            QVERIFY(hold.exec("SELECT CONNECTION_ID()") && hold.next());
            const QVariant holderId = hold.value(0);
            QVERIFY(hold.exec("BEGIN"));
            QVERIFY(hold.exec(holdStatement));
            QSignalSpy finished(section_, &TRDNConfigSection::SaveFinished);
            section_->AISaveConfigButton->click();
            QVERIFY(section_->SaveInFlight());
            meanwhile(hold);
            // However long its connect takes, the save reaches the row before it is let go (or
            // ends without reaching it, which the test then reports). Seen once is enough: a
            // second look could fall between the save's statement and its result.
            QVERIFY(QTest::qWaitFor([&] { return SaveUpdating(holderId) || !finished.isEmpty(); }, 30000));
            QVERIFY(hold.exec("COMMIT"));
            QVERIFY(finished.wait(15000));
            saved = finished.first().at(0).toBool();
        }();
        other.close();
        QSqlDatabase::removeDatabase("holder");
        return saved;
    }
    // What the client of a whole save sends. The plan is not looked for afterwards: only the
    // test's own saves reach the server.
    QList<test::StatementProxy::TClientPacket> PacketsOfSave()
    {
        const TDatabaseConfig direct = host_.db;
        test::StatementProxy proxy(quint16(direct.port));
        if (!proxy.Start()) return {};
        host_.db.port = proxy.Port();
        const bool saved = Save();
        host_.db = direct;
        planTimer_.stop();
        if (!saved || !Status().startsWith(QStringLiteral("Konfiguracja zapisana: "))) return {};
        return proxy.ClientPackets().value(0);
    }
    // Stored payload with a relay section "524D01" + codes + control + "435701" + sensor.
    void StoreRelays(const QString &codes, const QString &control, const QString &sensor)
    {
        QString payload = UnpackPacket(Column("RDN_Data_Config"), PacketType::Config);
        payload = payload.left(204) + QStringLiteral("524D01") + codes + control + QStringLiteral("435701") + sensor
                  + StripRelaySection(payload.mid(204));
        Set("RDN_Data_Config", BuildPacket(PacketType::Config, payload, clock_));
    }

private slots:
    void init()
    {
        VANTOREL_CREATE_TEST_DATABASE(db_);
        QString why;
        QVERIFY2(test::AddPlanAccounts(db_, &why), qPrintable(why));
        host_ = test::FakeRDNHost{};
        host_.db = db_.config();
        host_.state = {true, false, true, true, 1, QStringLiteral("demo0001")};
        config_ = FakeConfigHost{};
        tab_ = std::make_unique<TRDNTab>(host_, &planTimer_, nullptr);
        tab_->PlaceLiveGauges(new TRDNLiveGauges(tab_.get()));
        section_ = new TRDNConfigSection(*tab_, host_, config_);
        section_->SetSaveClock(&clock_);
        section_->SetMessagePresenter([](const QString &) {});
        planTimer_.stop();
    }
    void cleanup()
    {
        tab_.reset();
    }

    void savesTheChangedConfiguration()
    {
        Load();
        const QString stored = Column("RDN_Data_Config");
        section_->EditPVPower->setText("6400");
        section_->EditPojemnoscMagazynu->setText("12,5");
        section_->CheckBoxEnableHeater->setChecked(true);
        section_->RelayCombos[1]->setCurrentText("REL4");
        const TRDNConfigControls controls = section_->TakeControls();
        const QString button = section_->AISaveConfigButton->text();
        QVERIFY(Save());

        const QString expected = BuildPacket(PacketType::Config, BuildConfigPayload(StoredConfigPayload(stored), controls), clock_);
        QCOMPARE(Column("RDN_Data_Config"), expected);
        QCOMPARE(Column("e_command"), QStringLiteral("0000000100000000"));
        QCOMPARE(Column("Energy_Price_Source"), QStringLiteral("2"));
        QCOMPARE(QueueRows(), 1);
        QCOMPARE(tab_->Loader().PendingPlanLogin(1), QStringLiteral("demo0001"));
        QVERIFY(planTimer_.isActive());
        QVERIFY(!host_.busy);
        QVERIFY2(Status().startsWith(QStringLiteral("Konfiguracja zapisana: ")), qPrintable(Status()));
        QCOMPARE(section_->AISaveConfigButton->text(), QStringLiteral("Zapisano"));
        // The caption comes back a second after the last click.
        QTRY_COMPARE_WITH_TIMEOUT(section_->AISaveConfigButton->text(), button, 5000);

        // The load shows what was saved; the save's outcome stays under its button, the load
        // tells its own in the tab's data status.
        const QString saved = Status();
        section_->EditPVPower->setText("1");
        Load();
        QCOMPARE(Status(), saved);
        QVERIFY2(tab_->AIDataStatus->text().startsWith(QStringLiteral("Dane ")), qPrintable(tab_->AIDataStatus->text()));
        QCOMPARE(section_->EditPVPower->text(), QStringLiteral("6400"));
        QCOMPARE(section_->EditPojemnoscMagazynu->text(), QStringLiteral("12,5"));
        QVERIFY(section_->CheckBoxEnableHeater->isChecked());
        QCOMPARE(section_->RelayCombos[1]->currentText(), QStringLiteral("REL4"));
    }

    void commandFlags_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("saved");
        QTest::newRow("four characters") << "0101" << "01010001";
        QTest::newRow("empty") << "" << "00000001";
        QTest::newRow("sixteen zeros") << "0000000000000000" << "0000000100000000";
        QTest::newRow("other answers kept") << "0200000020000000" << "0200000120000000";
    }
    void commandFlags()
    {
        QFETCH(QString, stored);
        QFETCH(QString, saved);
        Load();
        Set("e_command", stored);
        QVERIFY(Save());
        QCOMPARE(Column("e_command"), saved);
    }

    void newAccountSavesFromEmpty_data()
    {
        QTest::addColumn<bool>("null");
        QTest::newRow("NULL") << true;
        QTest::newRow("empty text") << false;
    }
    void newAccountSavesFromEmpty()
    {
        QFETCH(bool, null);
        host_.state.account = 2;
        host_.state.login = "demo0002";
        Set("RDN_Data_Config", null ? QVariant() : QVariant(QString()), "demo0002");
        Load();
        QVERIFY(Save());
        QVERIFY2(Status().startsWith(QStringLiteral("Konfiguracja zapisana: ")), qPrintable(Status()));
        const QString payload = UnpackPacket(Column("RDN_Data_Config", "demo0002"), PacketType::Config);
        QCOMPARE(payload.mid(84, 112), QString(112, '0'));
        QCOMPARE(payload.mid(204, 6), QStringLiteral("524D01"));
        QVERIFY(payload.endsWith(QStringLiteral("444F0100000001")));
        QCOMPARE(QueueRows("demo0002"), 1);
        QCOMPARE(tab_->Loader().PendingPlanLogin(2), QStringLiteral("demo0002"));
    }

    // The row changed between the read and the update: nothing is written. The stored text is
    // compared byte for byte: a change of letter case or a trailing blank is a change too.
    void changedMeanwhileFails_data()
    {
        QTest::addColumn<QString>("change");  // what the other writer does to the stored text
        QTest::newRow("another text") << "another text";
        QTest::newRow("letter case") << "letter case";
        QTest::newRow("trailing blank") << "trailing blank";
    }
    void changedMeanwhileFails()
    {
        QFETCH(QString, change);
        Load();
        const QString before = Column("RDN_Data_Config");
        QString replacement = QStringLiteral("changed elsewhere");
        if (change == QLatin1String("letter case"))
            replacement = before.toUpper() == before ? before.toLower() : before.toUpper();
        else if (change == QLatin1String("trailing blank"))
            replacement = before + QLatin1Char(' ');
        const bool saved = SaveWhileRowHeld("UPDATE vt_parameters SET e_command='0000000000000000' WHERE e_login='demo0001'",
                                            [replacement](QSqlQuery &hold) {
                                                // Another writer replaces the configuration while the save waits.
                                                QVERIFY(hold.prepare("UPDATE vt_parameters SET RDN_Data_Config=:text "
                                                                     "WHERE e_login='demo0001'"));
                                                hold.bindValue(":text", replacement);
                                                QVERIFY(hold.exec());
                                            });
        QVERIFY(!saved);
        const QString after = Column("RDN_Data_Config");
        QVERIFY(after != before);
        QCOMPARE(after.trimmed().compare(before.trimmed(), Qt::CaseInsensitive) == 0,
                 change != QLatin1String("another text"));
        QCOMPARE(Column("e_command"), QStringLiteral("0000000000000000"));
        QCOMPARE(QueueRows(), 0);
        QCOMPARE(Status(), QStringLiteral("Błąd zapisu: konfiguracja nie została zaktualizowana"));
        QCOMPARE(section_->AISaveConfigButton->text(), QStringLiteral("Błąd zapisu"));
        QVERIFY(tab_->Loader().PendingPlanLogin(1).isEmpty());
        QVERIFY(!host_.busy);
    }

    // A row whose login differs only in a trailing blank is another account's: the save neither
    // counts it as its own nor changes it.
    void otherLoginsRowKeptByteForByte()
    {
        QVERIFY(db_.Exec("INSERT INTO vt_parameters (EID, e_login, e_command, RDN_Data_Config) SELECT EID + 100, "
                         "'demo0001 ', e_command, RDN_Data_Config FROM vt_parameters WHERE BINARY e_login = 'demo0001'"));
        const QString other = "SELECT CONCAT(e_command, '/', COALESCE(RDN_Data_Config, '<null>')) FROM vt_parameters "
                              "WHERE BINARY e_login = 'demo0001 '";
        QSqlQuery q(db_.db());
        QVERIFY(q.exec(other) && q.next());
        const QString before = q.value(0).toString();
        Load();
        QVERIFY(Save());
        QVERIFY2(Status().startsWith(QStringLiteral("Konfiguracja zapisana: ")), qPrintable(Status()));
        QVERIFY(q.exec(other) && q.next());
        QCOMPARE(q.value(0).toString(), before);
    }

    // The account's row is gone while one whose login differs only where a column's collation
    // looks past it (letter case, a trailing blank) is there: the save's check finds no row of the
    // login, no write is sent, and the section keeps what the user typed.
    void saveWithoutTheLoginsOwnRowWritesNothing_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("upper case") << "DEMO0001";
        QTest::newRow("trailing blank") << "demo0001 ";
    }
    void saveWithoutTheLoginsOwnRowWritesNothing()
    {
        QFETCH(QString, stored);
        Load();
        QVERIFY(db_.Exec("ALTER TABLE vt_parameters MODIFY e_login VARCHAR(64) COLLATE utf8mb4_general_ci NOT NULL"));
        const QString config = Column("RDN_Data_Config");
        Set("e_login", stored);
        section_->EditPVPower->setText("6400");
        test::StatementProxy proxy(quint16(host_.db.port));
        QVERIFY(proxy.Start());
        host_.db.port = proxy.Port();
        QVERIFY(Save());
        QCOMPARE(proxy.Writes(), QStringList());
        QCOMPARE(Status(), QStringLiteral("Błąd zapisu: brak rekordu użytkownika"));
        QCOMPARE(section_->EditPVPower->text(), QStringLiteral("6400"));
        QCOMPARE(Column("RDN_Data_Config", stored), config);
        QCOMPARE(Column("e_command", stored), QStringLiteral("0000000000000000"));
        QCOMPARE(QueueRows(stored), 0);
        QCOMPARE(QueueRows(), 0);
    }

    // The controller answers another job while the save waits for the row: the answer stays.
    void otherJobAnswerKept()
    {
        Load();
        QVERIFY(SaveWhileRowHeld("UPDATE vt_parameters SET e_command='0020000000000000' WHERE e_login='demo0001'",
                                 [](QSqlQuery &) {}));
        QCOMPARE(Column("e_command"), QStringLiteral("0020000100000000"));
    }

    // Same packet, same second: the update matches its row though nothing changes.
    void secondSaveInTheSameSecond()
    {
        Load();
        QVERIFY(Save());
        const QString first = Column("RDN_Data_Config");
        QVERIFY(Save());
        QCOMPARE(Column("RDN_Data_Config"), first);
        QVERIFY2(Status().startsWith(QStringLiteral("Konfiguracja zapisana: ")), qPrintable(Status()));
        QCOMPARE(QueueRows(), 1);
    }

    void accountSwitchedDuringTheSave()
    {
        Load();
        QVERIFY(SaveWhileRowHeld("UPDATE vt_parameters SET e_command=e_command WHERE e_login='demo0001'", [this](QSqlQuery &) {
            host_.state.account = 2;
            host_.state.login = "demo0002";
        }));
        QCOMPARE(tab_->Loader().PendingPlanLogin(1), QStringLiteral("demo0001"));
        QVERIFY(tab_->Loader().PendingPlanLogin(2).isEmpty());
        // The other account's load, held off by the save, follows it.
        QTRY_COMPARE_WITH_TIMEOUT(tab_->Loader().RDNLoadedLogin(), QStringLiteral("demo0002"), 15000);
        // The outcome is the saved account's: none under the other account's button, none on the
        // main window's line, where it would read as the other account's; it is there again when
        // the saved account is shown again.
        QCOMPARE(Status(), QString());
        QCOMPARE(config_.said, (QStringList{L(RDNSavingText()), QString()}));
        host_.state.account = 1;
        host_.state.login = QStringLiteral("demo0001");
        Load();
        QCOMPARE(Status(), L(RDNSavedText(clock_.Now())));
    }

    // The save's answer is said where the user looks in the language chosen: under the button
    // and on the main window's line; a change of language says it in the new one. It belongs to
    // the account and login shown: another one shown has its own (none yet), and coming back
    // shows it again.
    void answerBelongsToTheAccountShown()
    {
        Load();
        QVERIFY(Save());
        const TBiText saved = RDNSavedText(clock_.Now());
        QCOMPARE(Status(), saved.pl);
        QCOMPARE(config_.said, (QStringList{L(RDNSavingText()), saved.pl}));
        LanguageState().SetIndex(1);
        ApplyWindowLanguage(tab_.get());
        QCOMPARE(Status(), saved.en);
        QCOMPARE(config_.line.Line().Text(), saved.en);
        LanguageState().SetIndex(0);
        ApplyWindowLanguage(tab_.get());
        QCOMPARE(Status(), saved.pl);

        for (const auto &[account, login, shown] : {std::tuple{2, "demo0002", QString()},
                                                    std::tuple{1, "demo0002", QString()},  // another login
                                                    std::tuple{1, "demo0001", saved.pl}}) {
            host_.state.account = account;
            host_.state.login = QString::fromLatin1(login);
            Load();
            QCOMPARE(Status(), shown);
        }
    }

    void refusedSaves_data()
    {
        QTest::addColumn<int>("kind");  // 0 busy, 1 not loaded, 2 damaged stored packet, 3 server error
        QTest::addColumn<QString>("status");
        QTest::newRow("busy") << 0 << "Baza zajęta - spróbuj ponownie";
        QTest::newRow("not loaded") << 1 << "Błąd zapisu: konfiguracja tego konta nie jest jeszcze wczytana.";
        QTest::newRow("damaged stored packet") << 2 << "Błąd zapisu: błąd CRC pakietu 01";
        // Only an unknown column sends the save on without the price source.
        QTest::newRow("server refuses the price source") << 3 << "Błąd zapisu: QSqlError: price source refused";
    }
    void refusedSaves()
    {
        QFETCH(int, kind);
        QFETCH(QString, status);
        Load();
        tab_->ShowRDNStatus(QString());
        QString damaged = Column("RDN_Data_Config");
        damaged[20] = damaged[20] == '0' ? '1' : '0';
        if (kind == 0) host_.busy = true;
        if (kind == 1) host_.state.login = "demo0002";
        if (kind == 2) Set("RDN_Data_Config", damaged);
        if (kind == 3)
            QVERIFY(db_.Exec("CREATE TRIGGER refuse_price BEFORE UPDATE ON vt_parameters FOR EACH ROW "
                             "IF NOT (NEW.Energy_Price_Source <=> OLD.Energy_Price_Source) THEN "
                             "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'price source refused'; END IF"));
        // A refusal after a save: the refusal is the outcome shown, not the older success.
        section_->AISaveStatus->setText(QStringLiteral("Konfiguracja zapisana: 14.12 12:00"));
        const QString config = Column("RDN_Data_Config");
        if (kind >= 2) {
            QVERIFY(Save());
        } else {
            QVERIFY(!Save());
        }
        QCOMPARE(Status(), status);
        QCOMPARE(section_->AISaveConfigButton->text(), QStringLiteral("Błąd zapisu"));
        QCOMPARE(Column("RDN_Data_Config"), config);
        QCOMPARE(Column("e_command"), QStringLiteral("0000000000000000"));
        QCOMPARE(QueueRows(), 0);
        QCOMPARE(host_.busy, kind == 0);
    }

    // The network drops after each statement of the save in turn, the server keeping the session
    // (from the update on, with the account's row and queue entry locked): the configuration, its
    // flag and the forecast request land all or none, and the next save goes through once the
    // server has ended the silent session.
    void cutAfterEachStatement_data()
    {
        QTest::addColumn<int>("cutAfter");
        QTest::addColumn<bool>("landed");
        const char *statements[] = {"reading the stored packet", "starting the transaction", "the update",
                                    "the forecast request", "the commit"};
        for (int k = 1; k <= 5; ++k) QTest::addRow("after %s", statements[k - 1]) << k << (k == 5);
    }
    void cutAfterEachStatement()
    {
        QFETCH(int, cutAfter);
        QFETCH(bool, landed);
        Load();
        const QString stored = Column("RDN_Data_Config");
        section_->EditPVPower->setText("6400");
        test::StatementProxy proxy(quint16(db_.config().port));
        QVERIFY(proxy.Start());
        const TDatabaseConfig direct = host_.db;
        host_.db = proxy.CutAfter(direct, cutAfter);
        QVERIFY(Save());
        QCOMPARE(proxy.Partitioned(), 1);
        QCOMPARE(Column("RDN_Data_Config") != stored, landed);
        QCOMPARE(Column("e_command") == QStringLiteral("0000000100000000"), landed);
        QCOMPARE(QueueRows(), landed ? 1 : 0);
        // A commit whose answer was lost, seen landed by the read-back, is a save.
        QCOMPARE(section_->AISaveConfigButton->text(), landed ? QStringLiteral("Zapisano") : QStringLiteral("Błąd zapisu"));
        if (landed) QVERIFY2(Status().startsWith(QStringLiteral("Konfiguracja zapisana: ")), qPrintable(Status()));

        host_.db = direct;
        QVERIFY(Save());
        QVERIFY2(Status().startsWith(QStringLiteral("Konfiguracja zapisana: ")), qPrintable(Status()));
        QCOMPARE(Column("e_command"), QStringLiteral("0000000100000000"));
        QCOMPARE(QueueRows(), 1);
    }

    // The network breaks at a byte of what the save sends, the client hearing of it at once and
    // the server not at all: at the end of every packet up to the commit, at every byte of the
    // commit and at its end. Whatever the server holds afterwards is what the user is told: the
    // configuration there, it was saved; not there, a save error.
    void byteCuts()
    {
        Load();
        const QString stored = Column("RDN_Data_Config");
        section_->EditPVPower->setText("6400");
        const TDatabaseConfig direct = host_.db;
        const quint16 port = quint16(direct.port);
        const QList<test::StatementProxy::TClientPacket> packets = PacketsOfSave();
        const qsizetype commit = test::StatementProxy::PacketRunning(packets, QStringLiteral("COMMIT"));
        QVERIFY(commit > 0);
        QList<qint64> cuts = test::StatementProxy::CutPositions(packets, commit, 0);
        for (qint64 at = packets[commit].start + 1; at < packets[commit].end; ++at) {
            if (!cuts.contains(at)) cuts << at;
        }
        for (const qint64 cut : std::as_const(cuts)) {
            Set("RDN_Data_Config", stored);
            Set("e_command", QStringLiteral("0000000000000000"));
            QVERIFY(db_.Exec("DELETE FROM vt_forecast_queue"));
            test::StatementProxy proxy(port);
            QVERIFY(proxy.Start());
            proxy.CutNextAtByte(cut);
            host_.db = direct;
            host_.db.port = proxy.Port();
            const QByteArray at = QByteArray::number(cut) + " of " + QByteArray::number(packets.last().end);
            QVERIFY2(Save(), at);
            planTimer_.stop();
            QVERIFY2(proxy.Partitioned() == 1, at);
            const bool landed = Column("RDN_Data_Config") != stored;
            QVERIFY2((Column("e_command") == QStringLiteral("0000000100000000")) == landed, at);
            QVERIFY2(QueueRows() == (landed ? 1 : 0), at);
            if (cut < packets[commit].end) QVERIFY2(!landed, at);
            if (landed) {
                QVERIFY2(Status().startsWith(QStringLiteral("Konfiguracja zapisana: ")), at + ": " + Status().toUtf8());
                QVERIFY2(section_->AISaveConfigButton->text() == QStringLiteral("Zapisano"), at);
            } else {
                QVERIFY2(Status().startsWith(QStringLiteral("Błąd zapisu: ")), at + ": " + Status().toUtf8());
                QVERIFY2(section_->AISaveConfigButton->text() == QStringLiteral("Błąd zapisu"), at);
            }
        }
        host_.db = direct;
    }

    // The commit breaks halfway. Either the rest of it, held by the network, reaches the server
    // only after the user was told, and what the user read still holds then; or the server
    // cannot be asked afterwards, and the save is not called a failure: the plan is waited for
    // as after a save.
    void commitBrokenHalfway_data()
    {
        test::StatementProxy::AddUnsureBreakRows("commit");
    }
    void commitBrokenHalfway()
    {
        QFETCH(bool, restArrivesLate);
        Load();
        const QString stored = Column("RDN_Data_Config");
        section_->EditPVPower->setText("6400");
        const TDatabaseConfig direct = host_.db;
        const QList<test::StatementProxy::TClientPacket> packets = PacketsOfSave();
        const qsizetype commit = test::StatementProxy::PacketRunning(packets, QStringLiteral("COMMIT"));
        QVERIFY(commit > 0);
        Set("RDN_Data_Config", stored);
        QVERIFY(db_.Exec("DELETE FROM vt_forecast_queue"));
        test::StatementProxy proxy(quint16(direct.port));
        QVERIFY(proxy.Start());
        proxy.BreakNextUnsure(packets[commit].start + 5, restArrivesLate);
        host_.db.port = proxy.Port();
        QVERIFY(Save());
        host_.db = direct;
        if (restArrivesLate) QVERIFY(proxy.ReleaseHeld());
        const bool landed = Column("RDN_Data_Config") != stored;
        QCOMPARE(QueueRows(), landed ? 1 : 0);
        QVERIFY(!host_.busy);
        if (landed || !restArrivesLate) {
            QVERIFY(restArrivesLate || !landed);
            QCOMPARE(Status(), L(RDNSentUnconfirmedText()));
            QCOMPARE(section_->AISaveConfigButton->text(), QStringLiteral("Wysłano"));
            QCOMPARE(tab_->Loader().PendingPlanLogin(1), QStringLiteral("demo0001"));
        } else {
            QVERIFY2(Status().startsWith(QStringLiteral("Błąd zapisu: ")), qPrintable(Status()));
            QCOMPARE(section_->AISaveConfigButton->text(), QStringLiteral("Błąd zapisu"));
        }
    }

    // Only MySQL's "unknown column" sends the save on without the price source.
    void serverWithoutPriceSource()
    {
        Load();
        QVERIFY(db_.Exec("ALTER TABLE vt_parameters DROP COLUMN Energy_Price_Source"));
        QVERIFY(Save());
        QVERIFY2(Status().startsWith(QStringLiteral("Konfiguracja zapisana: ")), qPrintable(Status()));
        QCOMPARE(QueueRows(), 1);
    }

    void tariffSwitchClearsSaleBeforeSaving()
    {
        Load();
        config_.tariffSwitch = true;
        section_->CheckBoxSale->setChecked(true);
        section_->CheckBoxEnableArbitrage->setChecked(true);
        QVERIFY(Save());
        QVERIFY(!section_->CheckBoxSale->isChecked());
        QVERIFY(!section_->CheckBoxEnableArbitrage->isChecked());
        const QString payload = UnpackPacket(Column("RDN_Data_Config"), PacketType::Config);
        QCOMPARE(HexWordAt(payload, 64) & (SwitchSale | SwitchEnableArbitrage), 0);
    }

    void duplicateRelayIsReset()
    {
        Load();
        QStringList messages;
        section_->SetMessagePresenter([&](const QString &m) { messages << m; });
        QComboBox *kw = section_->RelayCombos[1], *pv = section_->RelayCombos[4];
        kw->setCurrentText("REL2");
        pv->setCurrentText("REL2");
        emit pv->activated(pv->currentIndex());
        QCOMPARE(pv->currentText(), QStringLiteral("BRAK"));
        QCOMPARE(kw->currentText(), QStringLiteral("REL2"));
        QCOMPARE(messages, QStringList{"REL2 jest juz przypisane do akcji KW - kup wolno. Wybor przywrocono na BRAK."});
    }

    // Loading sets every box quietly, so a box still holding another account's relay never
    // resets a fresh one nor pops the message.
    void loadReplacesStaleRelays()
    {
        StoreRelays("0001020000000000", "01", "02");
        QStringList messages;
        section_->SetMessagePresenter([&](const QString &m) { messages << m; });
        section_->RelayCombos[0]->setCurrentText("REL2");  // stale CW
        Load();
        QCOMPARE(section_->RelayCombos[0]->currentText(), QStringLiteral("BRAK"));
        QCOMPARE(section_->RelayCombos[1]->currentText(), QStringLiteral("REL1"));
        QCOMPARE(section_->RelayCombos[2]->currentText(), QStringLiteral("REL2"));
        QVERIFY(messages.isEmpty());
        QVERIFY(section_->CheckBoxRDNInverterControl->isChecked());
        QVERIFY(tab_->findChild<QRadioButton *>("RadioButtonT2")->isChecked());

        // An account without a configuration starts from an empty relay map.
        host_.state.account = 2;
        host_.state.login = "demo0002";
        Load();
        for (QComboBox *combo : section_->RelayCombos) QCOMPARE(combo->currentText(), QStringLiteral("BRAK"));
        QCOMPARE(section_->EditPVPower->text(), QStringLiteral("5000"));
        QCOMPARE(section_->AILocationName->text(), QStringLiteral("Warszawa"));
    }

    void enabling_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("protocol");
        QTest::addColumn<bool>("srneReady");
        QTest::addColumn<bool>("relayMap");
        QTest::addColumn<bool>("inverterControl");
        QTest::addColumn<bool>("sale");
        QTest::addColumn<QString>("title");
        QTest::newRow("model 7, DEYE 3F") << 7 << 5 << false << true << true << true << "PRZYPISANIE WYJSC RDN";
        QTest::newRow("model 6") << 6 << 5 << false << false << false << true
                                 << "PRZYPISANIE WYJSC RDN - FUNKCJA NIEAKTYWNA W TEJ WERSJI URZADZENIA";
        QTest::newRow("SRNE not ready") << 7 << 12 << false << true << false << false << "PRZYPISANIE WYJSC RDN";
        QTest::newRow("SRNE ready") << 7 << 12 << true << true << true << false << "PRZYPISANIE WYJSC RDN";
        QTest::newRow("buy only PI30") << 7 << 0 << false << true << true << false << "PRZYPISANIE WYJSC RDN";
        QTest::newRow("no control") << 8 << 6 << false << true << false << true << "PRZYPISANIE WYJSC RDN";
    }
    void enabling()
    {
        QFETCH(int, model);
        QFETCH(int, protocol);
        QFETCH(bool, srneReady);
        QFETCH(bool, relayMap);
        QFETCH(bool, inverterControl);
        QFETCH(bool, sale);
        QFETCH(QString, title);
        SetModel(model);
        config_.protocol = protocol;
        config_.srneReady = srneReady;
        Load();
        section_->CheckBoxRDNInverterControl->setChecked(true);
        section_->CheckBoxSale->setChecked(true);
        section_->CheckBoxEnableArbitrage->setChecked(true);
        section_->UpdateRDNControlsEnabled();
        QCOMPARE(section_->RDNRelayMapTitle->text(), title);
        for (QComboBox *combo : section_->RelayCombos) QCOMPARE(combo->isEnabled(), relayMap);
        QCOMPARE(section_->CheckBoxRDNInverterControl->isEnabled(), inverterControl);
        QCOMPARE(section_->CheckBoxRDNInverterControl->isChecked(), inverterControl);
        QCOMPARE(section_->CheckBoxSale->isEnabled(), sale);
        QCOMPARE(section_->CheckBoxEnableArbitrage->isEnabled(), sale);
        QCOMPARE(section_->CheckBoxSale->isChecked(), sale);
        QCOMPARE(section_->CheckBoxEnableArbitrage->isChecked(), sale);
        // The rest of the tab stays usable.
        QVERIFY(section_->EditPVPower->isEnabled());
        QVERIFY(section_->AISaveConfigButton->isEnabled());
    }

    // Before any configuration is loaded the five planner switches are on, the others off.
    void switchesWhenTheWindowIsCreated()
    {
        for (const char *name : {"CheckBoxEnableBattery", "CheckBoxEnableHeater", "CheckBoxEnablePVExport",
                                 "CheckBoxDontSale", "CheckBoxDontBuyAbove"}) {
            QVERIFY2(tab_->findChild<QCheckBox *>(QLatin1String(name))->isChecked(), name);
        }
        for (const char *name : {"CheckBoxEnableArbitrage", "CheckBoxRDNInverterControl", "CheckBoxSale",
                                 "CheckBoxBuyBelow"}) {
            QVERIFY2(!tab_->findChild<QCheckBox *>(QLatin1String(name))->isChecked(), name);
        }
    }

    // A stored configuration without the two buy prices leaves what their edits show, and the
    // save sends that.
    void shortConfigurationKeepsTheBuyPrices()
    {
        const QString payload = UnpackPacket(Column("RDN_Data_Config"), PacketType::Config);
        Set("RDN_Data_Config", BuildPacket(PacketType::Config, payload.left(200), clock_));
        auto *dontBuyAbove = tab_->findChild<QLineEdit *>("EditDontBuyAbove");
        auto *buyBelow = tab_->findChild<QLineEdit *>("EditBuyBelow");
        dontBuyAbove->setText("350");
        buyBelow->setText("150,5");
        Load();
        QCOMPARE(dontBuyAbove->text(), QStringLiteral("350"));
        QCOMPARE(buyBelow->text(), QStringLiteral("150,5"));
        QVERIFY(Save());
        const TRDNConfig saved = ReadConfigPayload(UnpackPacket(Column("RDN_Data_Config"), PacketType::Config));
        QCOMPARE(saved.DontBuyAbove, 350.0);
        QCOMPARE(saved.BuyBelow, 150.5);
    }

    void loggedOutDisablesTheTab()
    {
        host_.state.isLoginOK = false;
        section_->UpdateRDNControlsEnabled();
        QVERIFY(!section_->EditPVPower->isEnabled());
        QVERIFY(!section_->CheckBoxEnableBattery->isEnabled());
        QVERIFY(!section_->AIChooseLocationButton->isEnabled());
        QVERIFY(!tab_->findChild<QPushButton *>("AIPlanDetailsButton")->isEnabled());
    }
};

QTEST_MAIN(TestRDNConfigSection)
#include "tst_RDNConfigSection.moc"
