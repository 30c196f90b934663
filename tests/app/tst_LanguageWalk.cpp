// ctest-labels: gui map-ports
// Walks every window of the program in both languages: each control that a language table
// names in that window, and each caption kept in both languages, shows the text of the
// language chosen, also in windows built or first shown after the switch.
#include "app/AppWindows.h"
#include "app/Vantore.h"
#include "charts/ui/ChartEdit.h"
#include "charts/HourlyReserve.h"
#include "charts/RDNPlanSnapshot.h"
#include "charts/ui/LocationMapForm.h"
#include "charts/ui/ChartsTab.h"
#include "charts/ui/MobilePlanDetails.h"
#include "charts/ui/NotificationSettingsForm.h"
#include "common/AppConfig.h"
#include "common/LanguageTables.h"
#include "common/SecretStore.h"
#include "monitoring/ui/PinForm.h"
#include "setup/ui/Networks.h"
#include "setup/ui/PINCode.h"
#include "setup/ui/RegisterVT.h"
#include "setup/ui/Update_checkVT.h"
#include "setup/ui/WifiSetupGroup.h"
#include "setup/ui/Wizzard.h"
#include "widgets/ControlLookup.h"
#include "widgets/Language.h"
#include "widgets/WindowSetup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QTableWidget>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace vantorel;

namespace {

class NoBrowser : public IUrlOpener {
public:
    void OpenUrl(const QUrl &, QObject *, std::function<void(bool)> opened) override { opened(true); }
};

QString Caption(QWidget *control)
{
    if (!control)
        return QStringLiteral("<missing>");
    if (QWidget *stack = control->parentWidget()) {
        if (auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget())) {
            const int index = tabs->indexOf(control);
            if (index >= 0)
                return tabs->tabText(index);
        }
    }
    if (auto *group = qobject_cast<QGroupBox *>(control))
        return group->title();
    return control->property("text").toString();
}

// The message box open now with the text, or the text of one that is open.
QString OpenMessageText(const QString &wanted)
{
    QString any;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(window); box && box->isVisible()) {
            if (box->text() == wanted)
                return wanted;
            any = box->text();
        }
    }
    return any;
}

// A text a window shows whose rules give it in both languages.
struct TShownText {
    QString what;
    std::function<QString()> shown;
    TBiText text;

    QString Wrong(bool english) const
    {
        const QString expected = english ? text.en : text.pl;
        const QString now = shown();
        return now == expected ? QString() : QStringLiteral("%1: \"%2\" instead of \"%3\"").arg(what, now, expected);
    }
};

// What one walk in one language found. A control the tables name shows the table's text; a
// control whose caption a later rule of its window sets (the inverter mode labels of the chosen
// protocol, the BMS group caption) may show that rule's text instead, which then must be in the
// walk's language: not the other language's table text, and changed by the switch. Captions
// kept in both languages (kept pairs, the plan host's hints) show the text of the language.
struct TWalk {
    struct TSeen {
        QString where;
        QString shown;
        QString table;       // the table's text in this language
        QString otherTable;  // and in the other
    };
    bool english = false;
    QSet<QString> rowsFound;
    QHash<QWidget *, TSeen> named;
    QStringList wrong;

    void Exact(QWidget *window, QWidget *control, const QString &expected)
    {
        const QString shown = Caption(control);
        if (shown != expected)
            wrong << QStringLiteral("%1/%2: \"%3\" instead of \"%4\"")
                         .arg(window->objectName(), control->objectName(), shown, expected);
    }

    void Named(QWidget *window, QWidget *control, const TBilingualRow &row)
    {
        const TBiText pair = BilingualCaption(control);
        if (!pair.IsEmpty())
            return;  // checked with the kept pairs
        named.insert(control, {window->objectName() + QLatin1Char('/') + control->objectName(), Caption(control),
                               english ? row.English() : row.Polish(), english ? row.Polish() : row.English()});
    }

    void Window(QWidget *window)
    {
        if (window->objectName() == QLatin1String("Form1")) {
            for (const TBilingualRow &row : CaptionTable()) {
                for (QWidget *control : FindControls(window, row.Name())) {
                    rowsFound << row.Name();
                    Named(window, control, row);
                }
            }
            // The plan texts switch on the controls that show a caption, from their hints; the
            // lists keep theirs.
            for (QWidget *host : FindControls(window, QStringLiteral("AIForecastHost"))) {
                for (const TBilingualRow &row : HintTable()) {
                    for (QWidget *control : FindControls(host, row.Name())) {
                        rowsFound << row.Name();
                        if (qobject_cast<QComboBox *>(control))
                            continue;
                        const auto hint = SplitBilingual(control->property("hint").toString());
                        if (hint)
                            Exact(window, control, english ? hint->second : hint->first);
                        else
                            Exact(window, control, english ? row.English() : row.Polish());
                    }
                }
            }
        }
        for (const TWindowCaptionRow &row : WindowCaptionTable()) {
            if (row.Window() != window->objectName())
                continue;
            for (QWidget *control : FindControls(window, row.caption.Name())) {
                rowsFound << row.Window() + QLatin1Char('/') + row.caption.Name();
                Named(window, control, row.caption);
            }
        }
        QList<QWidget *> all = window->findChildren<QWidget *>();
        all.prepend(window);
        for (QWidget *control : all) {
            const TBiText pair = BilingualCaption(control);
            if (!pair.IsEmpty())
                Exact(window, control, english ? pair.en : pair.pl);
        }
    }

    static TWalk ShownWindows(bool english)
    {
        TWalk walk;
        walk.english = english;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->isVisible())
                walk.Window(window);
        }
        return walk;
    }

    // The controls the tables name, against the walk in the other language.
    QStringList Named(const TWalk &other) const
    {
        QStringList faults = wrong;
        for (auto it = named.cbegin(); it != named.cend(); ++it) {
            const TSeen &seen = it.value();
            if (seen.shown == seen.table)
                continue;
            const TSeen there = other.named.value(it.key());
            const bool ruleText = seen.shown != seen.otherTable && (seen.table == seen.otherTable || seen.shown != there.shown);
            if (!ruleText)
                faults << QStringLiteral("%1: \"%2\" instead of \"%3\"").arg(seen.where, seen.shown, seen.table);
        }
        return faults;
    }
};

}  // namespace

class TestLanguageWalk : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<TAppWindows> windows_;

    TForm1 *Main() const { return windows_->Form1; }

    // The user picks the language in the main window's list and its drop-down closes.
    void Choose(int index)
    {
        Main()->ComboBoxLanguage->setCurrentIndex(index);
        emit Main()->ComboBoxLanguage->activated(index);
    }

    // Walks the shown windows in the language chosen, switches to the other and walks again;
    // the faults of both walks.
    QStringList WalkThenSwitch(TWalk *after = nullptr)
    {
        const bool english = IsEN();
        const TWalk first = TWalk::ShownWindows(english);
        Choose(english ? 0 : 1);
        const TWalk second = TWalk::ShownWindows(!english);
        if (after)
            *after = second;
        return first.Named(second) + second.Named(first);
    }

    void ShowMainWindow()
    {
        windows_->FormLogin->show();
        Main()->show();
        QCOMPARE(windows_->MainForm(), static_cast<QWidget *>(Main()));
    }

    // Opens the window the way the user does and gives the texts it shows that its own rules
    // give in both languages (the language tables are walked apart); nothing when it did not open.
    std::vector<TShownText> Open(const QString &name)
    {
        TForm1 *main = Main();
        if (name == QLatin1String("FormLogin")) {
            // A login refused before anything is sent: its message and the title it puts back.
            TFormLogin *login = windows_->FormLogin;
            login->show();
            if (!QTest::qWaitFor([login] { return !login->WaitingForSecrets(); }))
                return {};
            login->RadioModeDirect->setChecked(true);
            login->EditULogin[0]->clear();
            login->Button1Click();
            const TBiText refusal{QStringLiteral("Wpisz adres IP urządzenia Vantorel."),
                                  QStringLiteral("Please enter Vantorel device IP address.")};
            return {{QStringLiteral("message"), [refusal] { return OpenMessageText(L(refusal)); }, refusal},
                    {QStringLiteral("Label1"), [login] { return login->Label1->text(); },
                     {QStringLiteral("Vantorel – logowanie użytkownika"), QStringLiteral("Vantorel Account User Login")}}};
        }
        if (name == QLatin1String("Form1")) {
            // The instruction shown after a Wi-Fi set-up over USB.
            TWifiSetupGroup *wifi = main->WifiGroup;
            wifi->layConfigInfo->show();
            auto lines = [](bool english) { return LabelConeText(english).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); };
            return {{QStringLiteral("LabelCone"), [wifi] { return wifi->LabelCone->text(); }, {lines(false), lines(true)}},
                    {QStringLiteral("Button13"), [wifi] { return wifi->Button13->text(); },
                     {QStringLiteral("Pokaż"), QStringLiteral("Show")}}};
        }
        if (name == QLatin1String("FormRegistering")) {
            TFormRegistering *registering = windows_->FormRegistering;
            registering->show();
            return {{QStringLiteral("Label7"), [registering] { return registering->Labels[6]->text(); },
                     {QStringLiteral("Utwórz konto Vantorel"), QStringLiteral("Create your Vantorel account")}},
                    {QStringLiteral("ButtonRegister"), [registering] { return registering->ButtonRegister->text(); },
                     {QStringLiteral("Rejestruj"), QStringLiteral("Register")}}};
        }
        if (name == QLatin1String("FormUpdate")) {
            // The server's Wi-Fi module row, as the update check left it, chosen.
            TFormUpdate *update = windows_->FormUpdate;
            main->WiFiFirmwareVersion = QStringLiteral("1.2.3");
            TUpdateCheckResult checked;
            checked.tableRead = true;
            checked.info.ESP_ver = QStringLiteral("1.2.4");
            update->ApplyUpdateCheckUI(checked);
            update->show();
            update->StringGrid2SelectCell(0);
            return {{QStringLiteral("StringGrid2"),
                     [update] {
                         const QTableWidgetItem *cell = update->StringGrid2->item(0, 0);
                         return cell ? cell->text() : QString();
                     },
                     {QStringLiteral("Wersja modułu Wi-Fi: 1.2.4"), QStringLiteral("Wi-Fi module version: 1.2.4")}},
                    {QStringLiteral("LabelESPFirmware"), [update] { return update->LabelESPFirmware->text(); },
                     {QStringLiteral("Wybrano Wersja modułu Wi-Fi: 1.2.4 Czy napewno pobrac i wgrac Firmware ?"),
                      QStringLiteral("Selected Wi-Fi module version: 1.2.4 Are you sure you want to download and install the firmware?")}},
                    {QStringLiteral("Label4"), [update] { return update->Label4->text(); },
                     {QStringLiteral("Nazwa pliku:"), QStringLiteral("File name:")}}};
        }
        if (name == QLatin1String("FormNetworks")) {
            TFormNetworks *networks = windows_->FormNetworks;
            networks->show();
            main->Connecting_in_Progress = true;
            networks->ButtonScanClick();
            main->Connecting_in_Progress = false;
            return {{QStringLiteral("LabelNet"), [networks] { return networks->LabelNet->text(); },
                     {QStringLiteral("Trwa komunikacja z urządzeniem. Spróbuj ponownie."),
                      QStringLiteral("Device communication in progress. Please retry.")}}};
        }
        if (name == QLatin1String("FormWizzard")) {
            // The wizard takes the main window's language when it opens; its list names the
            // languages in Polish.
            TFormWizzard *wizard = windows_->FormWizzard;
            wizard->show();
            return {{QStringLiteral("LabelWiz"), [wizard] { return wizard->LabelWiz->text().section(QLatin1Char('\n'), 0, 0).trimmed(); },
                     {QStringLiteral("Kreator konfiguracji i rejestracji Vantorel."),
                      QStringLiteral("Vantorel setup and registration wizard.")}},
                    {QStringLiteral("Button1"), [wizard] { return wizard->Button1->text(); },
                     {QStringLiteral("Anuluj"), QStringLiteral("Cancel")}},
                    {QStringLiteral("Button2"), [wizard] { return wizard->Button2->text(); },
                     {QStringLiteral("Dalej >>>"), QStringLiteral("Next >>>")}},
                    {QStringLiteral("ComboLang"), [wizard] { return wizard->ComboLang->currentText(); },
                     {QStringLiteral("Polski"), QStringLiteral("Angielski")}}};
        }
        if (name == QLatin1String("QMessageBox")) {
            // Qt's own buttons of the program's message boxes.
            QPointer<QMessageBox> box = OpenMessageBox(main, QMessageBox::Question, QStringLiteral("Vantorel"),
                                                       QStringLiteral("?"), QMessageBox::Yes | QMessageBox::No);
            auto button = [box](QMessageBox::StandardButton which) {
                return [box, which] { return box ? box->button(which)->text() : QString(); };
            };
            return {{QStringLiteral("Yes"), button(QMessageBox::Yes), {QStringLiteral("&Tak"), QStringLiteral("&Yes")}},
                    {QStringLiteral("No"), button(QMessageBox::No), {QStringLiteral("&Nie"), QStringLiteral("&No")}}};
        }
        if (name == QLatin1String("QFileDialog")) {
            // Qt's own file dialog, as the update window opens it for a firmware file.
            TFormUpdate *update = windows_->FormUpdate;
            update->show();
            update->Button3Click();
            QPointer<QFileDialog> dialog = update->findChild<QFileDialog *>();
            if (!dialog)
                return {};
            return {{QStringLiteral("Cancel"),
                     [dialog] {
                         const QDialogButtonBox *buttons = dialog ? dialog->findChild<QDialogButtonBox *>() : nullptr;
                         const QAbstractButton *cancel = buttons ? buttons->button(QDialogButtonBox::Cancel) : nullptr;
                         return cancel ? cancel->text() : QString();
                     },
                     {QStringLiteral("Anuluj"), QStringLiteral("Cancel")}}};
        }
        return {};
    }

private slots:
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        TAppConfig config = TAppConfig::Current();
        config.documentsDir = dir_->path();
        TAppConfig::SetCurrent(config);
        windows_ = std::make_unique<TAppWindows>(TSettingsStore(std::make_shared<TMemorySecretStore>(), dir_->path()));
        windows_->SetEndProgram([] {});
        windows_->CreateAll();
    }
    void cleanup()
    {
        windows_.reset();
        LanguageState().SetIndex(0);
    }

    // Every window open while the language changes, English, Polish and English again.
    void everyShownWindowFollowsTheSwitch()
    {
        ShowMainWindow();
        for (QWidget *window : std::initializer_list<QWidget *>{windows_->FormRegistering, windows_->FormUpdate,
                                                                windows_->FormNetworks, windows_->FormChartEdit,
                                                                windows_->FormChangePIN})
            window->show();
        // A status line written before the switch.
        Main()->Connecting_in_Progress = true;
        windows_->FormNetworks->ButtonScanClick();
        Main()->Connecting_in_Progress = false;

        for (int round = 0; round < 3; ++round) {
            TWalk walk;
            const QStringList faults = WalkThenSwitch(&walk);
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
            // Every row of the other windows' table names a control that exists (the main
            // window's pages may come later).
            for (const TWindowCaptionRow &row : WindowCaptionTable())
                QVERIFY2(row.Window() == QLatin1String("Form1") || walk.rowsFound.contains(row.Window() + QLatin1Char('/') + row.caption.Name()),
                         qPrintable(row.Window() + QLatin1Char('/') + row.caption.Name()));
            // Every row of the main window's caption table names one of its controls.
            for (const TBilingualRow &row : CaptionTable())
                QVERIFY2(walk.rowsFound.contains(row.Name()), qPrintable(row.Name() + QStringLiteral(" has no control")));
            // The walk reached the main window's tabs and the plan host.
            QVERIFY(walk.rowsFound.contains(QStringLiteral("TabItem4")));
            QVERIFY(walk.rowsFound.contains(QStringLiteral("AISaveConfigButton")));
        }
        QCOMPARE(windows_->FormNetworks->LabelNet->text(),
                 QStringLiteral("Device communication in progress. Please retry."));
        QCOMPARE(windows_->FormUpdate->GroupBox1->title(), QStringLiteral("New functions."));
        QCOMPARE(windows_->FormRegistering->ButtonRegister->text(), QStringLiteral("Register"));
    }

    // Each window, opened in the language chosen or open while it is chosen, shows the texts
    // its rules give in both languages in that language; texts given in one language only stay.
    void eachWindowInTheChosenLanguage_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("english");
        QTest::addColumn<bool>("openBeforeTheChoice");
        // The login window is gone once the main window shows, and the wizard is modal: the
        // language cannot change while either is open.
        const QStringList whileOpen{QStringLiteral("Form1"), QStringLiteral("FormRegistering"), QStringLiteral("FormUpdate"),
                                    QStringLiteral("FormNetworks"), QStringLiteral("QMessageBox"), QStringLiteral("QFileDialog")};
        for (const QString &window : whileOpen + QStringList{QStringLiteral("FormLogin"), QStringLiteral("FormWizzard")}) {
            for (const bool english : {false, true}) {
                const char *language = english ? "English" : "Polish";
                QTest::addRow("%s %s", qPrintable(window), language) << window << english << false;
                if (whileOpen.contains(window))
                    QTest::addRow("%s open, then %s", qPrintable(window), language) << window << english << true;
            }
        }
    }

    void eachWindowInTheChosenLanguage()
    {
        QFETCH(QString, window);
        QFETCH(bool, english);
        QFETCH(bool, openBeforeTheChoice);
        ShowMainWindow();
        Choose(english == openBeforeTheChoice ? 0 : 1);
        const std::vector<TShownText> shown = Open(window);
        QVERIFY2(!shown.empty(), qPrintable(window + QStringLiteral(" did not open")));
        if (openBeforeTheChoice)
            Choose(english ? 1 : 0);
        auto wrong = [&shown, english] {
            QStringList faults;
            for (const TShownText &text : shown) {
                if (const QString fault = text.Wrong(english); !fault.isEmpty())
                    faults << fault;
            }
            return faults;
        };
        // Some texts follow Qt's own news of the change, which comes in a later turn.
        QTRY_VERIFY2(wrong().isEmpty(), qPrintable(wrong().join(QLatin1Char('\n'))));
    }

    // A new start speaks the language chosen last from its first window on, Qt's own texts too,
    // whatever this process chose before; Polish when none was chosen yet.
    void qtTextsInTheStoredLanguageAtTheStart_data()
    {
        QTest::addColumn<int>("chosen");  // -1: none
        QTest::addColumn<int>("before");  // of this process
        QTest::addColumn<QString>("yes");
        QTest::newRow("English chosen") << 1 << 0 << QStringLiteral("&Yes");
        QTest::newRow("Polish chosen") << 0 << 1 << QStringLiteral("&Tak");
        QTest::newRow("none chosen") << -1 << 1 << QStringLiteral("&Tak");
    }
    void qtTextsInTheStoredLanguageAtTheStart()
    {
        QFETCH(int, chosen);
        QFETCH(int, before);
        QFETCH(QString, yes);
        if (chosen >= 0) {
            ShowMainWindow();
            Choose(chosen);
        }
        windows_.reset();
        LanguageState().SetIndex(before);
        ApplyQtLanguage();
        windows_ = std::make_unique<TAppWindows>(TSettingsStore(std::make_shared<TMemorySecretStore>(), dir_->path()));
        windows_->SetEndProgram([] {});
        windows_->CreateAll();
        windows_->FormLogin->show();
        QMessageBox *box = OpenMessageBox(windows_->FormLogin, QMessageBox::Question, QStringLiteral("Vantorel"),
                                          QStringLiteral("?"), QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box->button(QMessageBox::Yes)->text(), yes);
    }

    // The login and registration windows reuse names of the main window's table (Label1 is
    // "Sieć" / "Grid" there): the main window's captions never reach them.
    void reusedNamesKeepTheirOwnTexts()
    {
        ShowMainWindow();
        QCOMPARE(FindControls(Main()->TabItemData, QStringLiteral("Label1")).size(), 1);
        windows_->FormLogin->show();
        windows_->FormRegistering->show();
        Choose(1);
        QCOMPARE(Caption(FindControls(Main(), QStringLiteral("Label1")).value(0)), QStringLiteral("Grid"));
        QCOMPARE(windows_->FormLogin->Label1->text(), QStringLiteral("Vantorel Account User Login"));
        QCOMPARE(Caption(FindControls(windows_->FormRegistering, QStringLiteral("Label1")).value(0)),
                 QStringLiteral("Username"));
        Choose(0);
        QCOMPARE(Caption(FindControls(Main(), QStringLiteral("Label1")).value(0)), QStringLiteral("Sieć"));
        QCOMPARE(windows_->FormLogin->Label1->text(), QStringLiteral("Vantorel Account User Login"));
        QCOMPARE(Caption(FindControls(windows_->FormRegistering, QStringLiteral("Label1")).value(0)),
                 QStringLiteral("Username"));
    }

    // The day chart's title names the weekday in the language chosen last.
    void chartTitleFollowsTheSwitch()
    {
        ShowMainWindow();
        TChartsTab *charts = Main()->ChartsTab();
        QCOMPARE(charts->DayChartTitleText(), WeekDayName(charts->WeekDayToShow, false));
        Choose(1);
        QCOMPARE(charts->DayChartTitleText(), WeekDayName(charts->WeekDayToShow, true));
        Choose(0);
        QCOMPARE(charts->DayChartTitleText(), WeekDayName(charts->WeekDayToShow, false));
    }

    // Windows first shown, or built, after the switch speak the language chosen before.
    void windowsBuiltAfterTheSwitch()
    {
        ShowMainWindow();
        Choose(1);
        windows_->FormRegistering->show();
        windows_->FormUpdate->show();
        windows_->FormNetworks->show();
        QPointer<QWidget> details =
            TMobilePlanDetails::Execute(Main(), TPlanSnapshot{}, THourlyReserve{}, QDate(2026, 3, 5));
        QPointer<QWidget> notifications = TNotificationSettingsForm::Execute(Main(), QStringLiteral("demo0001"), dir_->path());
        NoBrowser browser;
        TLocationMapServer server;
        TLocationMapForm picker(server, browser, Main());
        picker.show();

        QCOMPARE(windows_->FormRegistering->ButtonRegister->text(), QStringLiteral("Register"));
        QCOMPARE(windows_->FormUpdate->Label4->text(), QStringLiteral("File name:"));

        // A page built after the switch and handed to the switcher.
        auto *page = new QWidget;
        auto *label = new QLabel(QStringLiteral("design"), page);
        label->setObjectName(QStringLiteral("LabelOption9"));
        auto *time = new QLabel(QStringLiteral("design"), page);
        time->setObjectName(QStringLiteral("LabelNrgTime1"));
        Main()->Language()->ApplyTo(page);
        QCOMPARE(label->text(), QStringLiteral("Sens 0.10V"));
        QCOMPARE(time->text(), QStringLiteral("Time:"));
        delete page;

        // The first walk is in the language chosen before these windows were built.
        const QStringList faults = WalkThenSwitch();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        QCOMPARE(windows_->FormUpdate->Label4->text(), QStringLiteral("Nazwa pliku:"));
        delete details;
        delete notifications;
    }
};

QTEST_MAIN(TestLanguageWalk)
#include "tst_LanguageWalk.moc"
