// ctest-labels: gui db
// Every writer of the main window's status line says its own outcome: a refusal, a failure or a
// success replaces the outcome an earlier action left there, an action that ends after a newer
// one started leaves the newer one's words on the line, and what the line says follows a change
// of language.
#include "app/AppWindows.h"
#include "common/AppConfig.h"
#include "app/Vantore.h"
#include "charts/ChartFiles.h"
#include "charts/ui/ChartsTab.h"
#include "charts/ui/RDNConfigSection.h"
#include "charts/ui/RDNTab.h"
#include "monitoring/Accounts.h"
#include "monitoring/VTDataM.h"
#include "settings/ui/NRGTab.h"
#include "settings/ui/OptionsTab.h"
#include "settings/ui/RecuperatorTab.h"
#include "setup/ui/WifiSetupGroup.h"
#include "support/DemoDatabase.h"
#include "support/FakeClock.h"
#include "support/MariaDbFixture.h"
#include "support/ProgramUnderTest.h"
#include "support/StalledServer.h"
#include "widgets/Language.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <functional>

using namespace vantorel;
using namespace vantorel::test;

namespace {

// What an earlier save left on the line, and the start of an action begun while another runs.
const TBiText Earlier{QStringLiteral("Wykonano."), QStringLiteral("Done.")};
const TBiText Newer = TBiText::Same(QStringLiteral("Nowsza akcja"));

}  // namespace

// Each data row gets a fresh demo database and a fresh program from init. The test then runs one
// writer in three steps (prepare, act, ended), around an optional earlier or newer status-line
// action, and compares the label text at the end.
class TestStatusLineWriters : public QObject {
    Q_OBJECT

    MariaDbFixture db_;
    // Holds the application configuration as it was before init changed it, so cleanup can put it
    // back for the next row.
    TAppConfig config_;
    // Owned per row: init creates it after the changed configuration is set, and cleanup destroys
    // it before the configuration is restored.
    std::unique_ptr<ProgramUnderTest> program_;
    // The AI save's time of day.
    FakeClock saveClock_{QDateTime(QDate(2026, 12, 14), QTime(12, 0))};

    TForm1 *Main() const { return program_->Main(); }
    // The status line under test; every expected text in the data table is compared against this
    // label.
    QString Line() const { return Main()->Info_Label->text(); }

    // The main connection's settings point at a port nobody listens on: every server access fails.
    void ServerGone()
    {
        // Starts from the fixture's working settings so only host and port differ; the data module
        // keeps the changed copy, so every later read or write goes to port 1 on the loopback
        // address.
        TDatabaseConfig gone = db_.config();
        gone.host = QStringLiteral("127.0.0.1");
        gone.port = 1;
        program_->Windows().DM->SetDbConfig(gone);
    }
    // ... or at a listener that never answers: a read waits there until the listener goes.
    void ServerStalled(const StalledServer &stalled)
    {
        // Points the connection at the stalled listener's own port, so a read started now hangs
        // instead of failing. The "two reads" writer uses this to keep one read in flight on
        // purpose.
        TDatabaseConfig silent = db_.config();
        silent.host = QStringLiteral("127.0.0.1");
        silent.port = stalled.serverPort();
        program_->Windows().DM->SetDbConfig(silent);
    }

    // Builds a path in the configured documents folder; the load writers save a file there first,
    // so that their dialog can pick it by name.
    static QString Documents(const QString &name) { return QDir(TAppConfig::Current().documentsDir).filePath(name); }
    // The chart file dialog the button opens takes the file name typed and is accepted.
    void ChooseFile(QPushButton *button, const QString &name)
    {
        // The dialog is searched for after click() returns, so this relies on the button showing
        // the dialog without blocking in a nested loop.
        button->click();
        auto *dialog = Main()->findChild<QFileDialog *>();
        QVERIFY(dialog);
        // Uses the object name of the line edit inside Qt's own widget-based file dialog; a native
        // dialog has no such child, and the QVERIFY above would fail.
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(edit);
        edit->setText(name);
        // Accepting with the typed name makes the dialog hand that name to the tab's save or load
        // code as if the user had confirmed it.
        QMetaObject::invokeMethod(dialog, "accept");
    }
    // True once the dialog object no longer exists under the main window; the chart file writers
    // use this as part of their end condition.
    bool NoFileDialog() const { return !Main()->findChild<QFileDialog *>(); }
    void SwitchToEnglish()
    {
        // Index 1 is taken to be English: the "language" rows expect English text after this call.
        // The language object is then told to apply the new choice.
        Main()->ComboBoxLanguage->setCurrentIndex(1);
        Main()->Language()->ChangeLanguage();
    }

    void ReadNrg()
    {
        // The save writers start from settings already read. This waits up to 10 seconds until the
        // tab holds the demo account's data and no read request is pending.
        Main()->NrgTab()->Get_MYSQL_NRG_DATA();
        QTRY_COMPARE_WITH_TIMEOUT(Main()->NrgTab()->FNRGLoadedLogin, QStringLiteral("demo0001"), 10000);
        QTRY_VERIFY(!Main()->NrgTab()->FNRGReadRequest);
    }
    void ReadOptions()
    {
        // Both reads are for index 1 and run together. The wait lasts until each has stored the
        // demo login, and then checks that the inverter save button is usable. The inverter
        // writers' end condition waits for that button to be enabled again.
        TOptionsTab *tab = Main()->OptionsTab();
        tab->Get_MYSQL_INV_Parameters(1);
        tab->Get_MYSQL_BMS_Parameters(1);
        QTRY_VERIFY_WITH_TIMEOUT(tab->FInvOptionsLogin == "demo0001" && tab->FBMSLoadedLogin == "demo0001", 10000);
        QVERIFY(tab->Button5->isEnabled());
    }
    template <typename T>
    T *Control(const char *name) const
    {
        // Finds a widget by object name anywhere under the main window. qFatal stops the run with
        // the name, instead of letting a null pointer crash inside a lambda.
        T *w = Main()->findChild<T *>(QLatin1String(name));
        if (!w) qFatal("no control %s", name);
        return w;
    }

    // A writer: what it needs first, the action, and when the action has ended.
    struct TWriter {
        // Runs before any earlier outcome is begun, so whatever it writes to the status line is
        // not what the writer has to replace.
        std::function<void()> prepare;
        std::function<void()> act;
        // Polled with QTRY_VERIFY for up to 30 seconds; writers whose action ends within the call
        // return true at once.
        std::function<bool()> ended;
    };

    // Maps a row's writer name to its three steps. Tab pointers are taken now and captured by
    // value; they stay valid while program_ lives, which spans the whole row.
    TWriter Writer(const QString &name)
    {
        TNRGTab *nrg = Main()->NrgTab();
        TOptionsTab *options = Main()->OptionsTab();
        TChartsTab *charts = Main()->ChartsTab();
        // 255 lies outside the 0..254 range that the expected refusal text names, so the save is
        // refused on the spot.
        if (name == "NRG save, meter address refused")
            return {[this] { ReadNrg(); Main()->NrgTab()->EditMeterAdr->setText("255"); },
                    [nrg] { nrg->Button3->click(); }, [] { return true; }};
        if (name == "NRG save, time windows refused on 7.120")
            return {[this, nrg] {
                        ReadNrg();
                        // Pretends the controller reports firmware 7.120 and ticks one relay time
                        // window. The expected text refuses time windows on that firmware.
                        Main()->LiveData[0].FirmwareVerNum = 7120;
                        nrg->RelayOption(1, 16)->setChecked(true);
                    },
                    [nrg] { nrg->Button3->click(); }, [nrg] { return !nrg->FNRGSaving; }};
        // The read runs first, against the working server, so only the save meets the dead port.
        if (name == "NRG save fails")
            return {[this] { ReadNrg(); ServerGone(); }, [nrg] { nrg->Button3->click(); },
                    [nrg] { return !nrg->FNRGSaving; }};
        // The act only switches to the NRG page, so the read is expected to start from that page
        // change; the read meets the dead port.
        if (name == "NRG read fails")
            return {[this] { ServerGone(); },
                    [this] { Main()->TabControl1->setCurrentWidget(Main()->TabItem5); },
                    [nrg] { return !nrg->FNRGReadRequest; }};
        if (name == "NRG read")
            return {[] {}, [this] { Main()->TabControl1->setCurrentWidget(Main()->TabItem5); },
                    [nrg] { return !nrg->FNRGReadRequest; }};
        // 11,9 lies below the 12.0V lower bound in the expected refusal.
        if (name == "inverter save, range refused")
            return {[this] { ReadOptions(); Control<QLineEdit>("EditChargeVoltage")->setText("11,9"); },
                    [options] { options->Button5->click(); }, [options] { return options->Button5->isEnabled(); }};
        if (name == "inverter save, address refused")
            return {[this] { ReadOptions(); Control<QLineEdit>("Edit_Inv_Addr")->setText("255"); },
                    [options] { options->Button5->click(); }, [options] { return options->Button5->isEnabled(); }};
        if (name == "inverter save fails")
            return {[this] { ReadOptions(); ServerGone(); }, [options] { options->Button5->click(); },
                    [options] { return options->Button5->isEnabled(); }};
        if (name == "BMS save, range refused")
            return {[this] { ReadOptions(); Control<QLineEdit>("EditCellCount")->setText("17"); },
                    [options] { options->Button6->click(); }, [options] { return options->Button6->isEnabled(); }};
        // Clearing the loaded login makes the tab treat its BMS settings as not yet read, after a
        // read that did succeed.
        if (name == "BMS save, settings not read")
            return {[this, options] { ReadOptions(); options->FBMSLoadedLogin.clear(); },
                    [options] { options->Button6->click(); }, [] { return true; }};
        // 16 is the top of the 1 - 16 range the refusal row names, so validation passes and the
        // save reaches the dead server.
        if (name == "BMS save fails")
            return {[this] {
                        ReadOptions();
                        Control<QLineEdit>("EditCellCount")->setText("16");
                        ServerGone();
                    },
                    [options] { options->Button6->click(); },
                    [options] { return options->Button6->isEnabled(); }};
        if (name == "BMS read fails")
            return {[this] { ServerGone(); }, [options] { options->Get_MYSQL_BMS_Parameters(1); },
                    [options] { return !options->FBMSRead; }};
        if (name == "chart read fails")
            return {[this] { ServerGone(); }, [charts] { charts->RefreshServerCharts(); },
                    [charts] { return !charts->FChartRead; }};
        if (name == "chart read")
            return {[] {}, [charts] { charts->RefreshServerCharts(); }, [charts] { return !charts->FChartRead; }};
        if (name == "day prices fail")
            return {[this] { ServerGone(); }, [this, charts] { charts->Get_RDN_PriceData(Main()->Today()); },
                    [charts] { return !charts->FPriceRead; }};
        if (name == "day prices")
            return {[] {}, [this, charts] { charts->Get_RDN_PriceData(Main()->Today()); },
                    [charts] { return !charts->FPriceRead; }};
        // The flag lives in a shared_ptr so the market-price callback and the end condition share
        // it after Writer returns. The summary is begun in prepare and shown only when the price
        // fetch completes.
        if (name == "start-up summary") {
            auto shown = std::make_shared<bool>(false);
            return {[this] { Main()->BeginStartupSummary(); },
                    [this, shown] {
                        Main()->NrgTab()->Get_MYSQL_Market_Price([this, shown] {
                            Main()->ShowStartupSummary();
                            *shown = true;
                        });
                    },
                    [shown] { return *shown; }};
        }
        // An empty SSID gives the refusal expected in the data table.
        if (name == "Wi-Fi set-up refused")
            return {[this] { Main()->EditSSID->clear(); }, [this] { Main()->WifiGroup->Button7->click(); },
                    [] { return true; }};
        // The SSID matches the joined network set in init, so the set-up goes ahead. The
        // connection uses the main window as context, so it ends with that window when program_ is
        // reset.
        if (name == "Wi-Fi set-up") {
            auto finished = std::make_shared<bool>(false);
            return {[this, finished] {
                        Main()->EditSSID->setText("HomeNet");
                        Main()->EditPassword->setText("secret123");
                        connect(Main()->WifiGroup, &TWifiSetupGroup::ConfigureFinished, Main(),
                                [finished] { *finished = true; });
                    },
                    [this] { Main()->WifiGroup->Button7->click(); }, [finished] { return *finished; }};
        }
        if (name == "host write fails")
            return {[this] { ServerGone(); }, [this] { Main()->Recuperator->Send_MYSQL_Host_Command(); },
                    [this] { return !Main()->Recuperator->FHostWrite; }};
        // A chart file's work ends on the pool after its dialog has gone.
        const auto fileDone = [this, charts] { return NoFileDialog() && charts->FChartFileWork == 0; };
        // The name is typed without an extension, yet the expected line names rok.vtrl, so the
        // extension comes from the save code.
        if (name == "days and months saved")
            return {[] {}, [this, charts] { ChooseFile(charts->ButtonSaveVtrlClick, QStringLiteral("rok")); }, fileDone};
        if (name == "one day saved")
            return {[] {}, [this, charts] { ChooseFile(charts->ButtonSaveOneDayChartClick, QStringLiteral("dzien")); },
                    fileDone};
        if (name == "days and months loaded")
            return {[charts] {
                        // Writes the file the dialog will load, then waits until the pool's chart
                        // file work count is back to 0, so the load never overlaps this save.
                        charts->SaveChartData(Documents(QStringLiteral("rok.vtrl")));
                        QTRY_COMPARE(charts->FChartFileWork, 0);
                    },
                    [this, charts] { ChooseFile(charts->ButtonLoadVtrlClick, QStringLiteral("rok.vtrl")); }, fileDone};
        // Besides the file work, the end condition also waits until no price read is in flight, so
        // one started around the load finishes before the line is compared.
        if (name == "one day loaded")
            return {[charts] {
                        charts->SaveOneDayChart(Documents(QStringLiteral("dzien.vtday")));
                        QTRY_COMPARE(charts->FChartFileWork, 0);
                    },
                    [this, charts] { ChooseFile(charts->ButtonLoadOneDayChartClick, QStringLiteral("dzien.vtday")); },
                    [fileDone, charts] { return fileDone() && !charts->FPriceRead; }};
        if (name == "AI save") {
            TRDNConfigSection *config = Main()->RDNConfig();
            return {[this, config] {
                        // Loads the day-ahead data for the demo account first; the fake clock is
                        // then installed, so the saved time in the line is fixed and matches the
                        // expected text.
                        TRDNDataLoad &loader = Main()->RDNTab()->Loader();
                        loader.ReloadRDNData();
                        QTRY_COMPARE_WITH_TIMEOUT(loader.RDNLoadedLogin(), QStringLiteral("demo0001"), 10000);
                        config->SetSaveClock(&saveClock_);
                    },
                    [config] { config->AISaveConfigButton->click(); }, [config] { return !config->SaveInFlight(); }};
        }
        if (name == "inverter read fails")
            return {[this] { ServerGone(); }, [options] { options->ReadSelectedInverterAsync(); },
                    [options] { return !options->FInverterRead; }};
        // The options page's two reads, each silent until it ends: the older ends first.
        if (name == "two reads behind a page, the older ends first") {
            // Shared so the listener outlives Writer and the lambdas that use it.
            auto stalled = std::make_shared<StalledServer>();
            return {[stalled] { QVERIFY(stalled->listen(QHostAddress::LocalHost)); },
                    [this, options, stalled] {
                        // Order matters here. The inverter read starts while the port refuses, and
                        // the BMS read starts after the switch to the silent listener. The
                        // inverter failure is therefore shown while the BMS read still waits.
                        ServerGone();
                        options->ReadSelectedInverterAsync();
                        ServerStalled(*stalled);
                        options->Get_MYSQL_BMS_Parameters(1);
                        QTRY_VERIFY_WITH_TIMEOUT(!options->FInverterRead, 10000);
                        QCOMPARE(Line(), QStringLiteral("Nie odczytano ustawien falownika."));
                        QVERIFY(options->FBMSRead);
                        // Closing the listener and deleting the connections it held makes the
                        // waiting BMS read fail. std::exchange empties the held list first, so
                        // nothing is deleted twice.
                        stalled->close();
                        qDeleteAll(std::exchange(stalled->held, {}));
                    },
                    [options] { return !options->FBMSRead; }};
        }
        if (name == "language switch") return {[] {}, [this] { SwitchToEnglish(); }, [] { return true; }};
        if (name == "poll tick in direct mode")
            return {[this] {
                        // Switches the global account list to direct mode at a loopback address,
                        // and drops the login. The first tick's notice is checked here, before any
                        // earlier outcome is begun.
                        TAccountsSnapshot s = TAccounts::Instance().snapshot();
                        s.mode = TConnectionMode::Direct;
                        s.accounts[0] = {QStringLiteral("127.0.0.1"), QStringLiteral("pin")};
                        s.accounts[0].port = 9;
                        TAccounts::Instance().Set(s);
                        Main()->IsLoginOK = false;
                        program_->Windows().DM->Timer1Timer();  // the mode's notice, shown once
                        QCOMPARE(Line(), QStringLiteral("Direct Mode."));
                    },
                    [this] { program_->Windows().DM->Timer1Timer(); }, [] { return true; }};
        // An unknown name stops the run, since a row naming no writer would otherwise test
        // nothing.
        qFatal("no writer %s", qPrintable(name));
    }

private slots:
    void init()
    {
        // Every row gets its own test database filled with the demo data.
        VANTOREL_CREATE_TEST_DATABASE(db_);
        QVERIFY(BuildDemoDatabase(db_.config()));
        // Index 0 is Polish, which is the language of most expected texts.
        LanguageState().SetIndex(0);
        // The computer is on its home network: a Wi-Fi set-up without a cable reaches no device.
        config_ = TAppConfig::Current();
        // Only a copy is changed; config_ keeps the original for cleanup.
        TAppConfig config = config_;
        config.device.host = QStringLiteral("127.0.0.1");
        config.device.joinedNetwork = QStringLiteral("HomeNet");
        TAppConfig::SetCurrent(config);
        // Created after SetCurrent, so the program starts with the changed device settings.
        program_ = std::make_unique<ProgramUnderTest>(db_.config());
        ShowDemoAccount();
        Main()->IsLoginOK = true;
        Main()->ComboBoxLanguage->setCurrentIndex(0);
    }

    // The program goes first, while the changed configuration is still current.
    void cleanup()
    {
        program_.reset();
        TAppConfig::SetCurrent(config_);
        // Resets the global account list, which the direct-mode row replaces.
        TAccounts::Instance().Set(TAccountsSnapshot{});
    }

    // after: "success", an earlier action's outcome stands on the line when the writer acts;
    // "newer", another action starts right after the writer's and before it ends; "language",
    // the user chooses English once the writer's action ended.
    void everyWriterSaysItsOwnOutcome_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("line");  // at the end; "<newer>" the newer action's start, "<documents>" the folder
        // Names each row "<writer> after <after>"; the third column is the label text expected at
        // the end.
        const auto row = [](const char *writer, const char *after, const QString &line) {
            QTest::addRow("%s after %s", writer, after) << QString::fromLatin1(writer) << QString::fromLatin1(after) << line;
        };
        // A refusal after a success.
        row("NRG save, meter address refused", "success", "Uzupelnij adres licznika (0..254) przed zapisem NRG.");
        row("NRG save, time windows refused on 7.120", "success",
            "Godziny NRG wymagaja firmware 5.55 lub 6.55/7.55/8.55 albo nowszej zgodnej wersji. Odswiez dane po "
            "aktualizacji. Firmware sterownika: 7.120 (wersja 7, podwersja 120); podwersja 100 lub wyzsza nie jest "
            "wersja zgodna.");
        row("inverter save, range refused", "success", "Napiecie Ładowania Musi być z zakresu 12.0V - 900.0V");
        row("inverter save, address refused", "success", "Adres falownika musi byc z zakresu 0 - 254");
        row("BMS save, range refused", "success", "Ilość Cel - Wartość powinna byc z zakresu 1 - 16");
        row("BMS save, settings not read", "success", "Poczekaj na odczyt ustawien BMS przed zapisem.");
        row("Wi-Fi set-up refused", "success", "Wpisz nazwę sieci SSID.");
        // A failure after a success.
        row("NRG save fails", "success", "Błąd zapisu danych....");
        row("inverter save fails", "success", "Błąd zapisu danych....");
        row("BMS save fails", "success", "Błąd zapisu danych....");
        row("NRG read fails", "success", "Nie odswiezono NRG. Wejdz ponownie na zakladke, aby sprobowac ponownie.");
        row("BMS read fails", "success", "Nie odczytano ustawien BMS.");
        row("chart read fails", "success", "Nie odczytano wykresow. Ponow odczyt.");
        row("day prices fail", "success", "Nie odczytano cen RDN.");
        row("host write fails", "success", "Nie zapisano parametrów. Sprawdź połączenie i spróbuj ponownie.");
        // A notice repeated on every tick is no outcome.
        row("poll tick in direct mode", "success", Earlier.pl);
        // A success after a refusal.
        row("days and months saved", "success", "Dane zapisano do pliku: <documents>/rok.vtrl");
        row("one day saved", "success", "Wykres jednodniowy zapisany do pliku: <documents>/dzien.vtday");
        // Loading the days and months expects the shared loaded text in its Polish form.
        row("days and months loaded", "success", ChartDataLoadedText().pl);
        row("one day loaded", "success",
            "Wykres jednodniowy przywrócony z pliku (tylko lokalnie, bez zapisu na serwer).");
        // The time comes from the fake save clock, not from the wall clock.
        row("AI save", "success", "Konfiguracja zapisana: 14.12 12:00");
        // Reads behind pages.
        row("inverter read fails", "success", "Nie odczytano ustawien falownika.");
        // The inverter failure shows first, but the later BMS failure must replace it.
        row("two reads behind a page, the older ends first", "success", "Nie odczytano ustawien BMS.");
        // The language switch says the line again in the language chosen.
        row("language switch", "success", Earlier.en);
        // A late completion after a newer action.
        for (const char *writer : {"NRG save fails", "NRG read", "inverter save fails", "BMS save fails", "BMS read fails",
                                   "chart read", "day prices", "start-up summary", "Wi-Fi set-up", "host write fails"})
            row(writer, "newer", "<newer>");
        // What the writer said, after the user chose English.
        row("chart read", "language", "Charts loaded.");
        // The NRG read succeeded in Polish; after the switch the line must show its English
        // success text.
        row("NRG read", "language", "NRG settings loaded.");
        row("BMS read fails", "language", "Could not load BMS settings.");
        row("inverter save, range refused", "language", "Charge Voltage Must be Between 12.0V - 900.0V");
        row("AI save", "language", "Configuration saved: 14.12 12:00");
    }
    void everyWriterSaysItsOwnOutcome()
    {
        QFETCH(QString, writer);
        QFETCH(QString, after);
        QFETCH(QString, line);
        // Each row builds its own writer, so captured state such as the shared flags starts fresh.
        const TWriter w = Writer(writer);
        w.prepare();
        // A failed QVERIFY inside a lambda returns only from that lambda, so the test checks for
        // failure here and stops.
        if (QTest::currentTestFailed()) return;
        // Begun after prepare and before act, so the writer's outcome must replace this text.
        if (after == "success") Main()->StatusLine().Begin(Earlier);
        w.act();
        if (QTest::currentTestFailed()) return;
        // Begun after the action started but before it ends; a late completion must leave this
        // text standing.
        if (after == "newer") Main()->StatusLine().Begin(Newer);
        QTRY_VERIFY_WITH_TIMEOUT(w.ended(), 30000);
        if (after == "language") SwitchToEnglish();
        // The language is still Polish in "newer" rows, so the Polish form is expected.
        if (line == "<newer>") line = Newer.pl;
        // The folder placeholder is filled in at run time, because the documents folder comes from
        // the current configuration.
        QCOMPARE(Line(), line.replace("<documents>", TAppConfig::Current().documentsDir));
    }
};

// Creates the application object that the widgets and event loop need, then runs every slot and
// data row.
QTEST_MAIN(TestStatusLineWriters)
#include "tst_StatusLineWriters.moc"
