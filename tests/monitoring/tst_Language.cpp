// ctest-labels: gui
#include "widgets/Language.h"
#include "support/PaintCount.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

using namespace vantorel;

namespace {

const QString kDesign = QStringLiteral("design");

// A main window with one control for every row of the caption table, its type taken from the
// name as the real window has it, and an AI plan host with the hint-table controls.
struct TMainFixture {
    // Owns the whole widget tree through Qt parenting, so every control is deleted when the
    // fixture ends. Tab pages are created without a parent; addTab takes them into the tab widget,
    // which is inside this window.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QTabWidget *tabs = nullptr;
    QWidget *host = nullptr;
    QComboBox *language = nullptr;
    // Each caption-table control paired with the row it was built from, so a test can compare
    // every caption with that row's English() or Polish() without naming the controls.
    QList<QPair<QWidget *, const TBilingualRow *>> captioned;

    TMainFixture()
    {
        window->setObjectName("Form1");
        auto *layout = new QVBoxLayout(window.get());
        tabs = new QTabWidget(window.get());
        tabs->setObjectName("TabControl1");
        layout->addWidget(tabs);
        auto *page = new QWidget(window.get());
        layout->addWidget(page);
        // The control's class comes from the row name's prefix, checked in this order; a name
        // matching no prefix becomes a QLabel. For example "GroupBox4" gives a QGroupBox, whose
        // caption is its title, and "TabItem1" gives a tab page, whose caption is its tab text.
        for (const TBilingualRow &row : CaptionTable()) {
            const QString name = row.Name();
            QWidget *control = nullptr;
            if (name.startsWith("TabItem")) {
                control = new QWidget;
                tabs->addTab(control, kDesign);
            } else if (name.startsWith("GroupBox")) {
                control = new QGroupBox(kDesign, page);
            } else if (name.startsWith("CheckBox")) {
                control = new QCheckBox(kDesign, page);
            } else if (name.startsWith("Radio")) {
                control = new QRadioButton(kDesign, page);
            } else if (name.startsWith("Button")) {
                control = new QPushButton(kDesign, page);
            } else {
                control = new QLabel(kDesign, page);
            }
            control->setObjectName(name);
            captioned.append({control, &row});
        }
        // Three labels that are not rows of the caption table; the tests still expect the switcher
        // to set LabelNrgTime1/2, and LabelCone gets a multi-line text.
        for (const char *name : {"LabelNrgTime1", "LabelNrgTime2", "LabelCone"})
            (new QLabel(kDesign, page))->setObjectName(name);
        // Index 0 is Polish and index 1 is English, matching the indexes the tests set.
        language = new QComboBox(page);
        language->setObjectName("ComboBoxLanguage");
        language->addItems({"Polski", "English"});

        host = new QWidget(window.get());
        host->setObjectName("AIForecastHost");
        // Placing the controls one level under the host means the switcher must search all
        // descendants, not only the host's direct children.
        auto *card = new QWidget(host);  // controls sit deeper than the host's children
        for (const TBilingualRow &row : HintTable()) {
            const QString name = row.Name();
            QWidget *control = nullptr;
            // Hint controls start with their Polish text. Combo boxes get none, since a list has
            // no caption to switch. The "Button" test looks at the end of the name, not the start.
            if (name.startsWith("CheckBox"))
                control = new QCheckBox(row.Polish(), card);
            else if (name.startsWith("ComboBox"))
                control = new QComboBox(card);
            else if (name.endsWith("Button"))
                control = new QPushButton(row.Polish(), card);
            else
                control = new QLabel(row.Polish(), card);
            control->setObjectName(name);
        }
    }

    // Reads the caption where each control type keeps it: tab text for a tab page, title for a
    // group box, and otherwise the "text" property. A QComboBox has no such property, so it reads
    // as an empty string.
    QString Caption(QWidget *control) const
    {
        const int tab = tabs->indexOf(control);
        if (tab >= 0)
            return tabs->tabText(tab);
        if (auto *group = qobject_cast<QGroupBox *>(control))
            return group->title();
        return control->property("text").toString();
    }
    QString Text(const QString &name) const
    {
        // findChild searches recursively and returns the first match. The "<missing>" marker makes
        // a failed compare show that no control had the name, rather than an empty caption.
        QWidget *control = window->findChild<QWidget *>(name);
        return control ? Caption(control) : QStringLiteral("<missing>");
    }
};

}  // namespace

class TestLanguage : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test. The language state is process-wide, and languageStateFollowsTheList
    // leaves it at 1, so it is put back to Polish here.
    void init() { LanguageState().SetIndex(0); }

    // Polish → English → Polish on the same window: every table row must follow both ways. The
    // extra checks cover a tab page, a button, a non-table label and a hint-table label under the
    // plan host.
    void englishThenPolishRestoresEveryCaption()
    {
        TMainFixture f;
        TLanguageSwitcher switcher(f.window.get());
        switcher.BindLanguageCombo();

        f.language->setCurrentIndex(1);
        switcher.ChangeLanguage();
        for (const auto &[control, row] : f.captioned)
            QCOMPARE(f.Caption(control), row->English());
        QCOMPARE(f.Text("TabItemData"), QStringLiteral("DATA1"));
        QCOMPARE(f.Text("Button13"), QStringLiteral("Show"));
        QCOMPARE(f.Text("LabelNrgTime2"), QStringLiteral("Time:"));
        QCOMPARE(f.Text("AIKpiUsageLabel"), QStringLiteral("Usage"));

        f.language->setCurrentIndex(0);
        switcher.ChangeLanguage();
        for (const auto &[control, row] : f.captioned)
            QCOMPARE(f.Caption(control), row->Polish());
        QCOMPARE(f.Text("TabItem1"), QStringLiteral("WYKRESY"));
        QCOMPARE(f.Text("Label12"), QStringLiteral("Obciązenie Wyj"));
        QCOMPARE(f.Text("GroupBox4"), QStringLiteral("Ustawienia Inwertera"));
        QCOMPARE(f.Text("LabelNrgTime1"), QStringLiteral("W godz:"));
        QCOMPARE(f.Text("AIKpiUsageLabel"), QStringLiteral("Zuzycie"));
    }

    // The captions applied again in the same language: a tab bar that Qt would lay out and paint
    // again for its same texts is left alone.
    void sameLanguageAgainLeavesTheTabBar()
    {
        TMainFixture f;
        TLanguageSwitcher switcher(f.window.get());
        switcher.BindLanguageCombo();
        f.language->setCurrentIndex(1);
        switcher.ChangeLanguage();
        // The window is shown and the tab bar's painting is allowed to settle first, so the count
        // starts at zero. Any later paint can then only come from reapplying English.
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        vantorel::test::TPaintCount paints;
        paints.Watch(f.tabs->tabBar());
        QVERIFY(paints.WaitUntilQuiet());

        switcher.ChangeLanguage();
        // Two turns of queued work let any layout or paint that Qt posted for the tab bar run
        // before the count is read.
        QVERIFY(vantorel::test::RunQueuedWorkTurns(2));
        QCOMPARE(paints.Of(f.tabs->tabBar()), 0);
        QCOMPARE(f.Text("TabItemData"), QStringLiteral("DATA1"));
    }

    void noSelectionLeavesCaptions()
    {
        TMainFixture f;
        TLanguageSwitcher switcher(f.window.get());
        switcher.BindLanguageCombo();
        // Index -1 means no item is selected; the bound list pushes that into LanguageState.
        f.language->setCurrentIndex(-1);
        QCOMPARE(LanguageState().Index(), -1);
        switcher.ChangeLanguage();
        // Table captions and the cone text are left at kDesign when there is no selection, while
        // L() and the hint texts fall back to Polish.
        QCOMPARE(f.Text("Label1"), kDesign);
        QCOMPARE(f.Text("TabItem4"), kDesign);
        QCOMPARE(f.Text("LabelCone"), kDesign);
        // L and the plan texts speak Polish without a selection.
        QCOMPARE(f.Text("LabelNrgTime1"), QStringLiteral("W godz:"));
        QCOMPARE(f.Text("AIKpiTodayHeader"), QStringLiteral("DZIS"));
    }

    void coneInstructionFollowsLanguage()
    {
        TMainFixture f;
        TLanguageSwitcher switcher(f.window.get());
        switcher.BindLanguageCombo();
        f.language->setCurrentIndex(1);
        switcher.ChangeLanguage();
        // The English cone instruction is one label of 17 lines split on '\n'. The '\r' check
        // proves that no CRLF line endings survive into the label.
        const QStringList lines = f.Text("LabelCone").split('\n');
        QCOMPARE(lines.size(), 17);
        QCOMPARE(lines[0], QStringLiteral("The Wi-Fi configuration has been successfully sent to the device."));
        QCOMPARE(lines[16], QStringLiteral("USB Disconnected !!!"));
        QVERIFY(!f.Text("LabelCone").contains('\r'));
    }

    void planHostSwitchesBackAndForth()
    {
        TMainFixture f;
        TLanguageSwitcher switcher(f.window.get());
        switcher.BindLanguageCombo();
        // Two extra labels under the host that are in no table and carry a "hint" property. With
        // "A|B|C", English shows everything after the first bar ("B|C") and Polish shows what
        // comes before it ("A"). A hint with no bar ("tylko po polsku") leaves the label's own
        // text in both languages.
        auto *odd = new QLabel("PL-only", f.host);
        odd->setObjectName("AIOddLabel");
        odd->setProperty("hint", "tylko po polsku");
        auto *twoBars = new QLabel("A", f.host);
        twoBars->setObjectName("AITwoBars");
        twoBars->setProperty("hint", "A|B|C");
        auto *tariff = f.window->findChild<QComboBox *>("ComboBoxTariff");
        tariff->addItems({"G11", "G12"});

        // Repeating the round shows that a switch back to Polish restores the original texts, so a
        // second English pass starts from the same state as the first.
        for (int round = 0; round < 2; ++round) {
            f.language->setCurrentIndex(1);
            switcher.ApplyBilingualTexts();
            QCOMPARE(f.Text("AICardPlanTomorrowTitle"), QStringLiteral("AI PLAN - TOMORROW"));
            QCOMPARE(f.Text("CheckBoxDontSale"), QStringLiteral("Block low-price export"));
            QCOMPARE(f.Text("AISaveConfigButton"), QStringLiteral("Save AI configuration"));
            QCOMPARE(twoBars->text(), QStringLiteral("B|C"));
            QCOMPARE(odd->text(), QStringLiteral("PL-only"));

            f.language->setCurrentIndex(0);
            switcher.ApplyBilingualTexts();
            QCOMPARE(f.Text("AICardPlanTomorrowTitle"), QStringLiteral("PLAN AI - JUTRO"));
            QCOMPARE(f.Text("CheckBoxDontSale"), QStringLiteral("Blokuj tania sprzedaz"));
            QCOMPARE(twoBars->text(), QStringLiteral("A"));
            QCOMPARE(odd->text(), QStringLiteral("PL-only"));
        }
        // The lists have no caption: their items stay.
        QCOMPARE(tariff->currentText(), QStringLiteral("G11"));
        QCOMPARE(tariff->count(), 2);
        QCOMPARE(f.window->findChild<QCheckBox *>("CheckBoxSale")->font().pointSize(), 12);
        // The hint property itself is not rewritten by the switches; only the label's text
        // changes.
        QCOMPARE(f.window->findChild<QLabel *>("AIKpiPVLabel")->property("hint").toString(), QStringLiteral("PV|PV"));
    }

    void otherWindowsKeepTheirTexts()
    {
        TMainFixture f;
        // A separate top-level window, and a dialog owned by the main window, each have a Label1.
        // Only the main window's own Label1 may take the table caption, even though findChild
        // would reach the dialog's label through the parent chain.
        QWidget login;  // the login window has its own Label1 and Button3
        auto *title = new QLabel("Vantorel Account User Login", &login);
        title->setObjectName("Label1");
        auto *dialog = new QDialog(f.window.get());  // a dialog owned by the main window
        auto *dialogLabel = new QLabel("Username", dialog);
        dialogLabel->setObjectName("Label1");

        TLanguageSwitcher switcher(f.window.get());
        switcher.BindLanguageCombo();
        f.language->setCurrentIndex(1);
        switcher.ChangeLanguage();
        QCOMPARE(f.Text("Label1"), QStringLiteral("Grid"));
        QCOMPARE(title->text(), QStringLiteral("Vantorel Account User Login"));
        QCOMPARE(dialogLabel->text(), QStringLiteral("Username"));
    }

    // A caption kept in both languages follows every change in any window until a plain text
    // replaces it; a window's fixed captions go by the window's name.
    void keptPairsFollowInEveryWindow()
    {
        TMainFixture f;
        QWidget other;
        other.setObjectName("FormUpdate");
        // status and plain have no object name, so their captions come only from the pair attached
        // to them. fileName is Label4 in a window named FormUpdate, where that name has a fixed
        // caption; the main window's Label4 has none.
        auto *status = new QLabel(&other);
        auto *plain = new QLabel(&other);
        auto *fileName = new QLabel(kDesign, &other);
        fileName->setObjectName("Label4");
        auto *mainLabel4 = new QLabel(kDesign, f.window.get());
        mainLabel4->setObjectName("Label4");  // not a fixed caption of the main window
        SetBilingualCaption(status, {"Skanowanie anulowane.", "Scan cancelled."});
        SetBilingualCaption(plain, {"Wybierz", "Choose"});
        // A plain caption replaces the attached pair, so plain keeps "MyNetwork" through every
        // later switch, and its pair reads empty at the end.
        SetPlainCaption(plain, "MyNetwork");
        QCOMPARE(status->text(), QStringLiteral("Skanowanie anulowane."));

        TLanguageSwitcher switcher(f.window.get());
        switcher.BindLanguageCombo();
        // English, Polish, English: switching both ways, then again, checks that the attached
        // pairs keep following the list.
        for (const bool english : {true, false, true}) {
            f.language->setCurrentIndex(english ? 1 : 0);
            switcher.ChangeLanguage();
            QCOMPARE(status->text(), english ? QStringLiteral("Scan cancelled.") : QStringLiteral("Skanowanie anulowane."));
            QCOMPARE(fileName->text(), english ? QStringLiteral("File name:") : QStringLiteral("Nazwa pliku:"));
            QCOMPARE(plain->text(), QStringLiteral("MyNetwork"));
            QCOMPARE(mainLabel4->text(), kDesign);
        }
        QVERIFY(BilingualCaption(plain).IsEmpty());
    }

    void controlBuiltLaterGetsItsCaption()
    {
        TMainFixture f;
        // These two controls are removed before the first switch. When they are rebuilt later,
        // only ApplyTo gives them their captions in the language in force.
        delete f.window->findChild<QWidget *>("Label201");
        delete f.window->findChild<QWidget *>("AIKpiSavingsLabel");
        TLanguageSwitcher switcher(f.window.get());
        switcher.BindLanguageCombo();
        f.language->setCurrentIndex(1);
        switcher.ChangeLanguage();

        auto *page = new QWidget(f.window.get());
        auto *cycles = new QLabel(kDesign, page);
        cycles->setObjectName("Label201");
        // savings sits under the plan host, not under page. It is still translated by
        // ApplyTo(page), so that call also reaches the hint controls in the host.
        auto *savings = new QLabel("Oszczednosc", f.host);
        savings->setObjectName("AIKpiSavingsLabel");
        switcher.ApplyTo(page);
        QCOMPARE(cycles->text(), QStringLiteral("Cycles"));
        QCOMPARE(savings->text(), QStringLiteral("Savings"));
    }

    void closingTheListStoresThenSwitches()
    {
        TMainFixture f;
        TLanguageSwitcher switcher(f.window.get());
        QStringList calls;
        // The write callback records the language index and Label15's caption at the moment of
        // writing. The expected kDesign caption shows that the settings are written before any
        // caption is switched. "modes" marks that the inverter-mode labels are updated after that.
        switcher.SetWriteRegisters([&] {
            calls << QStringLiteral("write:%1").arg(LanguageState().Index());
            // The captions are switched after the settings are written.
            calls << f.Text("Label15");
        });
        switcher.SetUpdateInverterModeLabels([&] { calls << "modes"; });
        switcher.BindLanguageCombo();

        f.language->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, which Qt emits only for user choices, so the
        // closing of the list is simulated by emitting it.
        emit f.language->activated(1);
        QCOMPARE(calls, (QStringList{"write:1", kDesign, "modes"}));
        QCOMPARE(f.Text("Label15"), QStringLiteral("PV Pow"));

        // The same item again rewrites the settings and reapplies the captions.
        calls.clear();
        // Choosing the same item again still writes the settings first: the write sees the
        // "changed" caption. The captions are then reapplied, giving "PV Pow" again.
        f.window->findChild<QLabel *>("Label15")->setText("changed");
        emit f.language->activated(1);
        QCOMPARE(calls, (QStringList{"write:1", "changed", "modes"}));
        QCOMPARE(f.Text("Label15"), QStringLiteral("PV Pow"));
    }

    // The list shows the language in force when it is bound (the one the program started in), and
    // the language follows the list from then on.
    void languageStateFollowsTheList()
    {
        TMainFixture f;
        // The language is set before binding, so binding must move the list to index 1. After
        // that, each index set on the list changes IsEN(), and L() returns its Polish argument
        // while Polish is in force.
        LanguageState().SetIndex(1);
        TLanguageSwitcher switcher(f.window.get());
        switcher.BindLanguageCombo();
        QCOMPARE(f.language->currentIndex(), 1);
        QVERIFY(IsEN());
        f.language->setCurrentIndex(0);
        QVERIFY(!IsEN());
        QCOMPARE(L("Zapisz", "Save"), QStringLiteral("Zapisz"));
        f.language->setCurrentIndex(1);
        QVERIFY(IsEN());
    }
};

QTEST_MAIN(TestLanguage)
#include "tst_Language.moc"
