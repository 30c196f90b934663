// ctest-labels: gui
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
#include "widgets/ControlLookup.h"
#include "widgets/Language.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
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
