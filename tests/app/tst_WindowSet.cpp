// ctest-labels: gui
#include "common/LanguageTables.h"
#include "monitoring/DBReadGuard.h"
#include "monitoring/VTDataM.h"
#include "app/AppWindows.h"
#include "monitoring/ui/DataTab.h"
#include "monitoring/ui/FlowPictures.h"
#include "monitoring/ui/PinForm.h"
#include "app/Vantore.h"
#include "monitoring/Accounts.h"
#include "platform/WiFiSsid.h"
#include "charts/ui/ChartsTab.h"
#include "settings/ui/NRGTab.h"
#include "settings/ui/OptionsTab.h"
#include "setup/ui/WifiSetupGroup.h"
#include "setup/ui/RegisterVT.h"
#include "setup/ui/Update_checkVT.h"
#include "setup/ui/Wizzard.h"
#include "support/FakeClock.h"
#include "support/MessageBoxes.h"
#include "support/OffscreenScreens.h"
#include "support/PaintCount.h"
#include "support/WindowsUnderTest.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QScrollBar>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <functional>

using namespace vantorel;

namespace {

// The poll timer's view of the main window, counting the readers a tick starts.
class TCountingPollTarget final : public IPollTarget {
public:
    explicit TCountingPollTarget(TForm1 &form) : form_(form) {}
    int readers = 0;
    TPollState PollState() const override { return form_.PollState(); }
    TStatusLine line{{}};
    TStatusLine &StatusLine() override { return line; }
    void StartReader(int) override { ++readers; }
    void CheckLastTime(int) override {}
    void SendDirectCommand(int, const QString &) override {}
    void CheckLastTimeDirect(int) override {}
    void LogPollError(const QString &) override {}

private:
    TForm1 &form_;
};

// The value a list, spin box or slider shows; none for other controls.
std::optional<QVariant> ValueOf(const QWidget *w)
{
    if (auto *box = qobject_cast<const QComboBox *>(w)) return box->currentIndex();
    if (auto *spin = qobject_cast<const QAbstractSpinBox *>(w)) return spin->text();
    if (auto *slider = qobject_cast<const QAbstractSlider *>(w); slider && !w->inherits("QScrollBar"))
        return slider->value();
    return std::nullopt;
}

void Turn(QWidget *w, int dy)
{
    const QPointF at = w->rect().center();
    QWheelEvent turn(at, w->mapToGlobal(at), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &turn);
}

QList<QMessageBox *> ShownBoxes()
{
    QList<QMessageBox *> boxes;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) boxes << box;
    }
    return boxes;
}

}  // namespace

class TestWindowSet : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TWindowsUnderTest> program_;
    TAppWindows *windows_ = nullptr;

    // The login window's two secondary windows come up over it, wherever it was moved.
    void RegistrationAndWizardOpenOver(QWidget *login)
    {
        login->move(40, 30);
        windows_->ShowRegistration();
        QVERIFY(windows_->FormRegistering->isVisible());
        QVERIFY(test::LiesOver(windows_->FormRegistering, login));
        windows_->FormRegistering->hide();
        windows_->ShowWizard();
        QVERIFY(windows_->FormWizzard->isVisible());
        QVERIFY(test::LiesOver(windows_->FormWizzard, login));
        windows_->FormWizzard->hide();
    }

private slots:
    void init()
    {
        // The readers' process-wide guard starts afresh: no hold or check left by another test.
        TReadGuard::Instance().Reset();
        TAccounts::Instance().Set(TAccountsSnapshot{});
        program_ = std::make_unique<test::TWindowsUnderTest>();
        windows_ = program_->windows.get();
    }
    void cleanup()
    {
        windows_ = nullptr;
        program_.reset();
    }

    void createsTheNineInOrder()
    {
        QCOMPARE(windows_->CreationOrder(),
                 (QStringList{"FormLogin", "Form1", "FormRegistering", "DM", "FormChangePIN",
                              "FormUpdate", "FormChartEdit", "FormNetworks", "FormWizzard"}));
        QCOMPARE(windows_->MainForm(), windows_->FormLogin);
        QCOMPARE(windows_->FormLogin->windowTitle(), QStringLiteral("Vantorel Pin Access"));
        QCOMPARE(windows_->Form1->windowTitle(), QStringLiteral("Vantorel "));
    }

    // As the program starts: the login window is shown first, in the stored language, and the
    // other eight follow once it has been painted. It looks as it will meanwhile: a cancel clicked
    // then waits for them. The windows created after it receive the stored settings and open over
    // their owner, in the stored language.
    void loginWindowFirstTheOthersOnceItIsPainted_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("chartsCaption");
        QTest::addColumn<bool>("cancelledEarly");
        QTest::newRow("Polish") << 0 << "WYKRESY" << false;
        QTest::newRow("English") << 1 << "CHARTS" << false;
        QTest::newRow("English, cancelled before the others exist") << 1 << "CHARTS" << true;
    }
    void loginWindowFirstTheOthersOnceItIsPainted()
    {
        QFETCH(int, language);
        QFETCH(QString, chartsCaption);
        QFETCH(bool, cancelledEarly);
        program_.reset();
        program_ = std::make_unique<test::TWindowsUnderTest>(test::TWindowsUnderTest::TOpen::LoginFirst,
                                                             [language](TSettingsStore &store) {
                                                                 store.WriteInteger("Language", language);
                                                                 store.WriteString("REmail", "jan@example.pl");
                                                             });
        windows_ = program_->windows.get();
        TFormLogin *login = windows_->FormLogin;
        QVERIFY(login->isVisible());
        QCOMPARE(windows_->CreationOrder(), QStringList{"FormLogin"});
        QVERIFY(!windows_->Complete());
        QCOMPARE(IsEN(), language == 1);
        QVERIFY(login->Button1->isEnabled());
        QVERIFY(login->Button2->isEnabled());
        if (cancelledEarly) login->Button2->click();

        QTRY_VERIFY(windows_->Complete());
        QCOMPARE(windows_->CreationOrder(),
                 (QStringList{"FormLogin", "Form1", "FormRegistering", "DM", "FormChangePIN",
                              "FormUpdate", "FormChartEdit", "FormNetworks", "FormWizzard"}));
        QVERIFY(!login->WaitingForSecrets());
        QCOMPARE(windows_->FormRegistering->findChild<QLineEdit *>("Editemail")->text(), QStringLiteral("jan@example.pl"));
        if (!cancelledEarly) {
            QCOMPARE(windows_->MainForm(), windows_->FormLogin);
            test::TakeMessages();
            RegistrationAndWizardOpenOver(login);
            if (QTest::currentTestFailed()) return;
            login->Button2->click();  // Cancel leads to the main window, where the login window was
        }
        TForm1 *f = windows_->Form1;
        QTRY_VERIFY(f->isVisible());
        QVERIFY(test::LiesOver(f, login));
        QCOMPARE(windows_->MainForm(), f);
        QCOMPARE(f->TabControl1->tabText(0), chartsCaption);
        test::TakeMessages();
        f->ShowMessageAsync(QStringLiteral("Zapisano"), TMessageKind::Information);
        QTRY_COMPARE(ShownBoxes().size(), 1);
        QCOMPARE(ShownBoxes()[0]->parentWidget(), f);
        QVERIFY(test::LiesOver(ShownBoxes()[0], f));
        test::TakeMessages();
    }

    void mainWindowFrame()
    {
        TForm1 *f = windows_->Form1;
        QStringList names, captions;
        for (int i = 0; i < f->TabControl1->count(); ++i) {
            names << f->TabControl1->widget(i)->objectName();
            captions << f->TabControl1->tabText(i);
        }
        QCOMPARE(names, (QStringList{"TabItem1", "TabItemData", "TabItemReku", "TabItem4", "TabItem5",
                                     "TabItemFox", "TabItemRDN"}));
        QCOMPARE(captions, (QStringList{"POWER", "DATA", "HALMIRA", "OPTIONS", "NRG", "FoxESS", "RDN"}));
        QVERIFY(!f->TabControl1->isTabVisible(2));
        QCOMPARE(f->Info_Label->text(), QStringLiteral("Initialization.."));
        QVERIFY(!f->NotificationsButton->isEnabled());
        QVERIFY(f->NotificationsButton->isHidden());
        QVERIFY(f->Button2->isHidden());
        QVERIFY(f->FBMSTimer->isActive());
        QVERIFY(!f->FPlanTimer->isActive());
        QVERIFY(!f->FStartupChartTimer->isActive());
    }

    // The tab keys and the wheel over the tab bar never bring up a hidden tab, so nothing on
    // the recuperator page takes a key or a wheel turn: a focused list of the page left would
    // hand its focus to the recuperator's mode list, whose next turn writes to the server.
    void hiddenTabsAreOutOfReach()
    {
        TForm1 *f = windows_->Form1;
        windows_->FormLogin->show();
        f->show();
        QTabWidget *tabs = f->TabControl1;
        QSet<QWidget *> reached;
        auto wheel = [&](int dy) {
            QWheelEvent turn(QPointF(5, 5), tabs->tabBar()->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, dy),
                             Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(tabs->tabBar(), &turn);
        };
        const std::array<std::function<void()>, 6> moves{
            [&] { QTest::keyClick(tabs, Qt::Key_Tab, Qt::ControlModifier); },
            [&] { QTest::keyClick(tabs, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier); },
            [&] { QTest::keyClick(tabs->tabBar(), Qt::Key_Right); },
            [&] { QTest::keyClick(tabs->tabBar(), Qt::Key_Left); },
            [&] { wheel(-120); },
            [&] { wheel(120); },
        };
        for (const auto &move : moves) {
            tabs->setCurrentWidget(f->TabItemData);
            f->findChild<QComboBox *>(QStringLiteral("ComboBoxBMS"))->setFocus();
            for (int i = 0; i < tabs->count(); ++i) {
                move();
                reached << tabs->currentWidget();
            }
        }
        QVERIFY(!reached.contains(f->TabItemReku));
        QVERIFY(!reached.contains(f->TabItemFox));
        QVERIFY(reached.contains(f->TabItem4) && reached.contains(f->TabItemRDN));
        QVERIFY(!f->Recuperator->ComboRekuMode->hasFocus());
        QVERIFY(!f->Recuperator->FHostWrite);

        // The FoxESS tab comes within reach while its protocol is chosen.
        emit f->OptionsTab()->FoxTabVisibilityChanged(true);
        QVERIFY(tabs->isTabVisible(tabs->indexOf(f->TabItemFox)));
        QVERIFY(tabs->isTabEnabled(tabs->indexOf(f->TabItemFox)));
        emit f->OptionsTab()->FoxTabVisibilityChanged(false);
        QVERIFY(!tabs->isTabEnabled(tabs->indexOf(f->TabItemFox)));
    }

    // Over a list, spin box or slider of any page or window the wheel never changes the value,
    // focused or not: it scrolls the page that holds the control.
    void wheelNeverChangesAValue_data()
    {
        QTest::addColumn<QString>("page");
        for (const char *page : {"TabItem4", "TabItem5", "TabItemRDN", "TabItemData", "TabItem1", "FormWizzard"})
            QTest::newRow(page) << QString::fromLatin1(page);
    }
    void wheelNeverChangesAValue()
    {
        QFETCH(QString, page);
        TForm1 *f = windows_->Form1;
        windows_->FormLogin->show();
        f->show();
        QWidget *root = f->findChild<QWidget *>(page);
        if (root) {
            f->TabControl1->setTabVisible(f->TabControl1->indexOf(root), true);
            f->TabControl1->setCurrentWidget(root);
        } else {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (w->objectName() == page) root = w;
            }
            QVERIFY(root);
            root->show();
        }
        QVERIFY(QTest::qWaitForWindowExposed(root->window()));
        QCoreApplication::processEvents();
        int turned = 0;
        bool scrolled = false;
        QAbstractScrollArea *area = nullptr;
        for (QWidget *w : root->findChildren<QWidget *>()) {
            const std::optional<QVariant> before = ValueOf(w);
            if (!before || !w->isEnabled() || !w->isVisibleTo(root)) continue;
            for (QWidget *up = w->parentWidget(); up && !area; up = up->parentWidget())
                area = qobject_cast<QAbstractScrollArea *>(up);
            const int scrolledFrom = area ? area->verticalScrollBar()->value() : 0;
            w->setFocus();
            // Each turn is checked: down and back up would end on the value it started from.
            for (int dy : {-120, -120, 120}) {
                Turn(w, dy);
                QVERIFY2(ValueOf(w) == before, qPrintable(w->objectName()));
            }
            if (area && area->verticalScrollBar()->value() != scrolledFrom) scrolled = true;
            ++turned;
        }
        QVERIFY2(turned > 0, "no list, spin box or slider on the page");
        if (area && area->verticalScrollBar()->maximum() > 0) QVERIFY(scrolled);
    }

    // The options ask for the FoxESS tab's visibility with every read they apply: asked as it
    // is, the window is not laid out and painted whole again; a real change is.
    void tabVisibilityAskedAgainPaintsNothing()
    {
        TForm1 *f = windows_->Form1;
        windows_->FormLogin->show();
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        test::TPaintCount paints;
        paints.Watch(f->TabControl1);
        QVERIFY(paints.WaitUntilQuiet());

        emit f->OptionsTab()->FoxTabVisibilityChanged(false);
        QVERIFY(test::RunQueuedWorkTurns(10));
        QCOMPARE(paints.WholeOf(f->TabControl1), 0);

        emit f->OptionsTab()->FoxTabVisibilityChanged(true);
        QVERIFY(test::RunQueuedWorkTurns(10));
        QVERIFY(paints.WholeOf(f->TabControl1) > 0);
        QVERIFY(f->TabControl1->isTabVisible(f->TabControl1->indexOf(f->TabItemFox)));
    }

    void closingLoginFirstEndsProgram()
    {
        windows_->FormLogin->show();
        windows_->FormLogin->close();
        QCOMPARE(program_->programEnds, 1);
    }

    void afterMainWindowShownItEndsProgram()
    {
        windows_->FormLogin->show();
        windows_->Form1->show();
        QCOMPARE(windows_->MainForm(), windows_->Form1);
        QVERIFY(windows_->FormLogin->isHidden());

        windows_->FormLogin->close();
        QCOMPARE(program_->programEnds, 0);

        windows_->DM->Timer1->start();
        windows_->DM->ComTimer->start();
        windows_->Form1->close();
        QCOMPARE(program_->programEnds, 1);
        QVERIFY(windows_->Form1->AppClosing);
        QVERIFY(!windows_->DM->Timer1->isActive());
        QVERIFY(!windows_->DM->ComTimer->isActive());
    }

    // The main window's first show applies the stored language to its captions.
    // The login window gives the main window's grid the picture of the stored style.
    void gridPictureFollowsTheStoredStyle_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<int>("item");
        QTest::newRow("Light") << "Light" << 6;
        QTest::newRow("Dark") << "Dark" << 5;
        QTest::newRow("Air") << "Air" << 5;
    }
    void gridPictureFollowsTheStoredStyle()
    {
        QFETCH(QString, style);
        QFETCH(int, item);
        windows_->FormLogin->stylenam = style;
        windows_->FormLogin->show();
        QCOMPARE(windows_->Form1->DataTab()->ImageGrid->Image(), GridPicture(item));
    }

    void storedLanguageAppliedOnShow()
    {
        windows_->Store().WriteInteger("Language", 1);
        windows_->FormLogin->show();
        windows_->Form1->show();
        TForm1 *f = windows_->Form1;
        QCOMPARE(f->ComboBoxLanguage->currentIndex(), 1);
        QCOMPARE(f->TabControl1->tabText(0), QStringLiteral("CHARTS"));
        f->Button13->click();
        QCOMPARE(f->Button13->text(), QStringLiteral("Hide"));
        // Choosing Polish stores it and switches back.
        f->ComboBoxLanguage->setCurrentIndex(0);
        emit f->ComboBoxLanguage->activated(0);
        QCOMPARE(f->TabControl1->tabText(0), QStringLiteral("WYKRESY"));
        QCOMPARE(windows_->Store().ReadInteger("Language"), std::optional<qint32>(0));
    }

    // From the login window the main window is shown in two pieces of work: its stored settings
    // go in while it is hidden, then it shows over the login window, which hides. The other,
    // hidden windows take the language once the main window has painted.
    void mainWindowShownFromLoginInTwoSteps()
    {
        TFormLogin *login = windows_->FormLogin;
        TForm1 *f = windows_->Form1;
        login->show();
        QVERIFY(QTest::qWaitForWindowExposed(login));
        windows_->Store().WriteInteger("Language", 1);
        auto *registerButton = windows_->FormRegistering->findChild<QPushButton *>(QStringLiteral("ButtonRegister"));
        QVERIFY(registerButton);
        registerButton->setText(QStringLiteral("-"));  // what a language pass would replace
        bool shown = false;
        windows_->ShowMainWindow([&] { shown = true; });
        QVERIFY(!f->isVisible());
        QVERIFY(!shown);
        QVERIFY(login->isVisible());
        QCOMPARE(f->ComboBoxLanguage->currentIndex(), 1);
        QCOMPARE(f->TabControl1->tabText(0), QStringLiteral("CHARTS"));
        QCoreApplication::sendPostedEvents();  // the show, a queued call; no paint yet
        QVERIFY(shown);
        QVERIFY(f->isVisible());
        QVERIFY(!login->isVisible());
        QVERIFY(test::LiesOver(f, login));
        QCOMPARE(windows_->MainForm(), f);
        QCOMPARE(registerButton->text(), QStringLiteral("-"));
        QTRY_COMPARE(registerButton->text(), QStringLiteral("Register"));
        // Shown again, nothing is prepared: the settings go in as it shows.
        windows_->Store().WriteInteger("Language", 0);
        f->hide();
        f->show();
        QCOMPARE(f->TabControl1->tabText(0), QStringLiteral("WYKRESY"));
    }

    // The stored settings reach the real windows' controls when the main window is shown, and
    // a stored choice made there writes them back; a control missing from its page would be
    // skipped silently by both.
    void storedSettingsReachTheRealControls()
    {
        TSettingsStore &store = windows_->Store();
        store.WriteString("RLogin", "jan");
        store.WriteString("RPassword", "reg-secret");
        store.WriteString("REmail", "jan@example.pl");
        store.WriteString("ROUTER_SSID", "Dom");
        store.WriteString("DYNAMIC_IP", "0");
        store.WriteInteger("CELL_COUNT", 15);
        store.WriteInteger("Battery_TypeE1", 1);
        const std::array<const char *, 6> limitNames{"BMS_CELL_OVERVOLTAGE", "BMS_CELL_OVERVOLTAGE_RELEASE",
                                                     "BMS_CELL_UNDERVOLTAGE", "BMS_CELL_UNDERVOLTAGE_RELEASE",
                                                     "BMS_PACK_OVERVOLTAGE", "BMS_PACK_OVERVOLTAGE_RELEASE"};
        const std::array<const char *, 6> limitEdits{"EditBMScellOvervoltage", "EditBMSCellOvRelease",
                                                     "EditBMSCellUndervoltage", "EditBMSCellUVRelease",
                                                     "EditBMSPackOvervoltage", "EditBMSPackOvRelease"};
        for (std::size_t i = 0; i < limitNames.size(); ++i)
            store.WriteString(limitNames[i], QStringLiteral("3,%1").arg(i));
        store.WriteInteger("COMBO_CHART1", 4);
        store.WriteInteger("COMBO_CHART2", 5);
        store.WriteInteger("Inverter_Voltage", 3);
        store.WriteInteger("ChartCheckBoxE1", 0);
        store.WriteString("Temp2", "Bojler");

        windows_->FormLogin->show();
        TForm1 *f = windows_->Form1;
        f->show();
        auto main = [f](const char *name) {
            QWidget *control = f->findChild<QWidget *>(QLatin1String(name));
            if (!control) qWarning("no control %s", name);
            return control;
        };
        auto text = [&](const char *name) { return qobject_cast<QLineEdit *>(main(name))->text(); };
        auto index = [&](const char *name) { return qobject_cast<QComboBox *>(main(name))->currentIndex(); };
        auto checked = [&](const char *name) { return qobject_cast<QAbstractButton *>(main(name))->isChecked(); };

        QVERIFY(checked("RadioStaticIP"));
        QVERIFY(!checked("RadioDynamicIP"));
        QCOMPARE(text("EditSSID"), QStringLiteral("Dom"));
        QCOMPARE(text("EditCellCount"), QStringLiteral("15"));
        QCOMPARE(index("ComboBatType"), 1);
        for (std::size_t i = 0; i < limitEdits.size(); ++i)
            QCOMPARE(text(limitEdits[i]), QStringLiteral("3,%1").arg(i));
        QCOMPARE(index("ComboChart1"), 4);
        QCOMPARE(index("ComboChart2"), 5);
        QCOMPARE(qobject_cast<QComboBox *>(main("Combo_INV_Voltage"))->currentText(), QStringLiteral("HV"));
        QVERIFY(!checked("ChartCheckBoxE1"));
        QVERIFY(main("ChartCheckBoxE2") && main("ChartCheckBoxE3"));
        QVERIFY(main("CheckBoxInverter") && main("CheckBoxBMS"));
        // A missing name shows its default; a stored one shows as stored.
        QCOMPARE(text("EditT1Name"), QStringLiteral("Temp1"));
        QCOMPARE(text("EditT2Name"), QStringLiteral("Bojler"));
        QCOMPARE(text("EditT4Name"), QStringLiteral("Temp4 BMS"));
        TFormRegistering *registration = windows_->FormRegistering;
        QCOMPARE(registration->findChild<QLineEdit *>("EditLogin")->text(), QStringLiteral("jan"));
        QCOMPARE(registration->findChild<QLineEdit *>("EditPassword")->text(), QStringLiteral("reg-secret"));
        QCOMPARE(registration->findChild<QLineEdit *>("Editemail")->text(), QStringLiteral("jan@example.pl"));

        // Account 1 on the options tab; the user changes the controls and picks a voltage.
        TAccountsSnapshot accounts;
        accounts.accounts[0].login = QStringLiteral("jan");
        accounts.available[0] = true;
        TAccounts::Instance().Set(accounts);
        f->UpdateAccountAvailability();
        QVERIFY(f->RadioButtonOpE1->isChecked());
        qobject_cast<QRadioButton *>(main("RadioDynamicIP"))->setChecked(true);
        qobject_cast<QLineEdit *>(main("EditCellCount"))->setText(QStringLiteral("12"));
        qobject_cast<QComboBox *>(main("ComboBatType"))->setCurrentIndex(0);
        qobject_cast<QLineEdit *>(main("EditBMSPackOvRelease"))->setText(QStringLiteral("55,1"));
        qobject_cast<QCheckBox *>(main("CheckBoxInverter"))->setChecked(true);
        QCOMPARE(qobject_cast<QGroupBox *>(main("GroupBox5"))->title(), QStringLiteral("BMS wyłączony"));
        qobject_cast<QCheckBox *>(main("CheckBoxBMS"))->setChecked(true);
        auto *voltage = qobject_cast<QComboBox *>(main("Combo_INV_Voltage"));
        voltage->setCurrentIndex(2);
        emit voltage->activated(2);
        // A renamed temperature is stored when the user leaves its edit.
        auto *t3 = qobject_cast<QLineEdit *>(main("EditT3Name"));
        t3->setText(QStringLiteral("Salon"));
        t3->setModified(true);
        emit t3->editingFinished();
        QCOMPARE(store.ReadString("Temp3"), std::optional<QString>("Salon"));

        QCOMPARE(store.ReadString("DYNAMIC_IP"), std::optional<QString>("1"));
        QCOMPARE(store.ReadInteger("CELL_COUNT"), std::optional<qint32>(12));
        QCOMPARE(store.ReadInteger("Battery_TypeE1"), std::optional<qint32>(0));
        QCOMPARE(store.ReadString("BMS_PACK_OVERVOLTAGE_RELEASE"), std::optional<QString>("55,1"));
        QCOMPARE(store.ReadInteger("INVERTER_ENABLE"), std::optional<qint32>(1));
        QCOMPARE(store.ReadInteger("BMS_ENABLE"), std::optional<qint32>(1));
        QCOMPARE(store.ReadInteger("Inverter_Voltage"), std::optional<qint32>(2));
        QCOMPARE(store.ReadInteger("COMBO_CHART1"), std::optional<qint32>(4));
        // Storing is followed by the options look of the stored switches.
        QCOMPARE(qobject_cast<QGroupBox *>(main("GroupBox5"))->title(), QStringLiteral("BMS - brak rozpoznanego typu"));
    }

    // The cell bars take the range of the battery type, restored on show or chosen by the user.
    void batteryTypeSetsTheCellBarRange()
    {
        windows_->Store().WriteInteger("Battery_TypeE1", 1);
        windows_->FormLogin->show();
        windows_->Form1->show();
        TForm1 *f = windows_->Form1;
        auto *type = f->findChild<QComboBox *>(QStringLiteral("ComboBatType"));
        auto *bar = f->findChild<QProgressBar *>(QStringLiteral("ProgressBar16"));
        QVERIFY(type && bar);
        QCOMPARE(type->currentIndex(), 1);
        QCOMPARE(std::pair(bar->minimum(), bar->maximum()), std::pair(300, 410));
        // The choice is kept for the account chosen on the options tab.
        auto *account1 = f->findChild<QAbstractButton *>(QStringLiteral("RadioButtonOpE1"));
        QVERIFY(account1);
        account1->setChecked(true);
        type->setCurrentIndex(0);
        emit type->activated(0);
        QCOMPARE(std::pair(bar->minimum(), bar->maximum()), std::pair(260, 360));
        QCOMPARE(windows_->Store().ReadInteger("Battery_TypeE1"), std::optional<qint32>(0));
    }

    void button13TogglesMasking()
    {
        TForm1 *f = windows_->Form1;
        QCOMPARE(f->EditSSID->echoMode(), QLineEdit::Password);
        f->Button13->click();
        for (auto *e : {f->EditSSID, f->EditPassword, f->EditRouterIP, f->EditGateway})
            QCOMPARE(e->echoMode(), QLineEdit::Normal);
        QCOMPARE(f->Button13->text(), QStringLiteral("Ukryj"));
        f->Button13->click();
        QCOMPARE(f->EditGateway->echoMode(), QLineEdit::Password);
        QCOMPARE(f->Button13->text(), QStringLiteral("Pokaż"));
    }

    // Without a server login the options page readies the update window (its cached values), so
    // the update button opens it at the first click.
    void updateButtonOpensTheWindowAtOnceWithoutLogin()
    {
        TFormUpdate *update = windows_->FormUpdate;
        update->SetSsidSource(std::make_shared<FixedWiFiSsidSource>(QStringLiteral("HomeNet")));
        update->SetMessagePresenter([](const QString &) {});
        windows_->FormLogin->show();
        windows_->FormLogin->Button2->click();  // cancel: the main window without a login
        TForm1 *f = windows_->Form1;
        QTRY_VERIFY(f->isVisible());
        QVERIFY(!f->IsLoginOK);
        f->TabControl1->setCurrentWidget(f->TabItem4);
        QVERIFY(f->ButtonUpdate->isEnabled());
        f->ButtonUpdate->click();
        QVERIFY(update->isVisible());
    }

    // Tabs changed every 0.5 s of test time keep a poll tick every 2 s: a tab change leaves a
    // running poll timer alone, with its phase. The timer's ticks are played on the test clock.
    void rapidTabChangesKeepThePollTicks()
    {
        TAccountsSnapshot accounts;
        accounts.mode = TConnectionMode::Server;
        accounts.accounts[0] = {QStringLiteral("demo0001"), QStringLiteral("VantorelDemo1")};
        accounts.available[0] = true;
        accounts.current = 1;
        TAccounts::Instance().Set(accounts);
        TForm1 *f = windows_->Form1;
        f->IsLoginOK = true;
        TCountingPollTarget target(*f);
        windows_->DM->SetPollTarget(&target);
        QTimer *poll = windows_->DM->Timer1;
        poll->setTimerType(Qt::PreciseTimer);
        poll->setInterval(3600 * 1000);  // never due by itself: the test clock says when it is
        poll->start();
        test::FakeClock clock;
        const qint64 period = 2000;
        qint64 due = period;
        for (int step = 1; step <= 24; ++step) {
            // A restart shows as more time left than before: let the timer's time move on first.
            const int left = poll->remainingTime();
            QTRY_VERIFY(poll->remainingTime() < left);
            clock.Advance(500);
            const int before = poll->remainingTime();
            f->TabControl1->setCurrentWidget(step % 2 ? f->TabItemData : f->TabItem1);
            QVERIFY(poll->isActive());
            if (poll->remainingTime() > before) due = clock.MonotonicMs() + period;
            if (clock.MonotonicMs() >= due) {
                windows_->DM->Timer1Timer();
                due = clock.MonotonicMs() + period;
            }
        }
        QCOMPARE(target.readers, 6);
        TAccounts::Instance().Set(TAccountsSnapshot{});
    }

    // A message opens over the window in front of the user, and belongs to it: the login window
    // until the main window is shown, the main window from then on.
    void messageBoxesOpenOverTheirOwner()
    {
        TFormLogin *login = windows_->FormLogin;
        TForm1 *f = windows_->Form1;
        login->show();
        QVERIFY(QTest::qWaitForWindowExposed(login));
        QCoreApplication::processEvents();
        // The login window's show says the test's folder has no style file.
        QList<QMessageBox *> boxes = ShownBoxes();
        QCOMPARE(boxes.size(), 1);
        QVERIFY(test::IsStyleFileNote(boxes[0]));
        QCOMPARE(boxes[0]->parentWidget(), login);
        QVERIFY(test::LiesOver(boxes[0], login));
        boxes[0]->close();

        // The main window's own message while only the login window is shown.
        f->ShowMessageAsync(QStringLiteral("Login 1 lub hasło nie zostały znalezione. Spróbuj ponownie."),
                            TMessageKind::Warning);
        QTRY_COMPARE(ShownBoxes().size(), 1);
        QMessageBox *box = ShownBoxes()[0];
        QCOMPARE(box->parentWidget(), login);
        QVERIFY(test::LiesOver(box, login));
        box->close();

        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        test::TakeMessages();
        f->ShowMessageAsync(QStringLiteral("Zapisano"), TMessageKind::Information);
        QTRY_COMPARE(ShownBoxes().size(), 1);
        box = ShownBoxes()[0];
        QCOMPARE(box->parentWidget(), f);
        QVERIFY(test::LiesOver(box, f));
    }

    // The windows that the login window and the main window open come up over them.
    void secondaryWindowsOpenOverTheirOwner()
    {
        TFormLogin *login = windows_->FormLogin;
        TForm1 *f = windows_->Form1;
        login->show();
        QVERIFY(QTest::qWaitForWindowExposed(login));
        RegistrationAndWizardOpenOver(login);
        if (QTest::currentTestFailed()) return;

        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        f->TabControl1->setCurrentWidget(f->TabItem4);
        f->ButtonUpdateClick();  // without a login the check is ready at once
        QVERIFY(windows_->FormUpdate->isVisible());
        QVERIFY(test::LiesOver(windows_->FormUpdate, f));
        test::TakeMessages();
    }

    // Each path ends in a refusal or a failure, and its box says so with the warning icon.
    void refusalAndFailureBoxesWarn_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");  // how the box begins
        QTest::newRow("style file missing") << "style" << "Nie znaleziono pliku stylu";
        QTest::newRow("login: the same login twice") << "sameLogins" << "Loginy nie mogą być takie same.";
        QTest::newRow("login: wizard in direct mode") << "wizardDirect" << "Kreator rejestracji wymaga trybu serwerowego.";
        QTest::newRow("wizard: another device operation") << "wizardBusy" << "Trwa inna operacja urzadzenia.";
        QTest::newRow("registration: no controller") << "register" << "Najpierw polacz Vantorel przez USB lub Wi-Fi";
        QTest::newRow("Wi-Fi set-up: no network name") << "wifi" << "Wpisz nazwę sieci SSID.";
        QTest::newRow("Wi-Fi module type: no USB link") << "wifiType" << "Brak Polaczenia USB !!!";
        QTest::newRow("inverter save: charge voltage") << "inverter" << "Napiecie Ładowania Musi być z zakresu";
        QTest::newRow("NRG save: meter address") << "nrg" << "Uzupelnij adres licznika (0..254)";
        QTest::newRow("chart value: not a number") << "chartValue" << "Wartość musi być liczbą od 0 do";
        QTest::newRow("expansion BMS update: no server login") << "expansion" << "Wymagane jest zalogowane konto";
    }
    void refusalAndFailureBoxesWarn()
    {
        QFETCH(QString, path);
        QFETCH(QString, text);
        TFormLogin *login = windows_->FormLogin;
        TForm1 *f = windows_->Form1;
        login->show();
        QVERIFY(QTest::qWaitForWindowExposed(login));
        QCoreApplication::processEvents();
        if (path != "style") test::TakeMessages();
        TAccountsSnapshot accounts;
        accounts.accounts[0] = {QStringLiteral("anna"), QStringLiteral("pw")};
        accounts.available[0] = true;
        accounts.current = 1;
        if (path == "sameLogins") {
            login->CheckBoxVantore2->setChecked(true);
            for (int i = 0; i < 2; ++i) {
                login->EditULogin[size_t(i)]->setText(QStringLiteral("anna"));
                login->EditUPassword[size_t(i)]->setText(QStringLiteral("pw"));
            }
            login->Button1->click();
        } else if (path == "wizardDirect") {
            login->RadioModeDirect->setChecked(true);
            login->Button5->click();
        } else if (path == "wizardBusy") {
            TFormWizzard *wizard = windows_->FormWizzard;
            windows_->ShowWizard();
            wizard->Button2->click();
            wizard->RadioWiz1->setChecked(true);
            wizard->Button2->click();
            f->Connecting_in_Progress = true;
            wizard->Button2->click();  // detect the device
            f->Connecting_in_Progress = false;
        } else if (path == "register") {
            windows_->ShowRegistration();
            windows_->FormRegistering->ButtonRegisterClick();
        } else if (path == "wifi") {
            f->show();
            f->WifiGroup->EditSSID->clear();
            f->WifiGroup->Button7Click();
        } else if (path == "wifiType") {
            f->show();
            f->WifiGroup->ButtonwifitypeClick();
        } else if (path == "inverter") {
            TAccounts::Instance().Set(accounts);
            f->show();
            f->OptionsTab()->FInvOptionsLogin = QStringLiteral("anna");
            f->OptionsTab()->EditChargeVoltage->setText(QStringLiteral("11"));
            f->OptionsTab()->Button5->setEnabled(true);
            f->OptionsTab()->Button5->click();
        } else if (path == "nrg") {
            TAccounts::Instance().Set(accounts);
            f->show();
            f->NrgTab()->FNRGLoadedLogin = QStringLiteral("anna");
            f->NrgTab()->EditMeterAdr->setText(QStringLiteral("255"));
            f->NrgTab()->Button3Click();
        } else if (path == "chartValue") {
            f->show();
            f->ChartsTab()->procindex[0] = 1;
            QVERIFY(!f->ChartsTab()->ChartEditOK(QStringLiteral("abc")));
        } else if (path == "expansion") {
            f->show();
            windows_->FormUpdate->ButtonX4UpdateClick();
        }
        QMessageBox *box = nullptr;
        QTRY_VERIFY([&] {
            for (QMessageBox *shown : ShownBoxes()) {
                if (shown->text().startsWith(text)) box = shown;
            }
            return box != nullptr;
        }());
        QCOMPARE(box->icon(), QMessageBox::Warning);
        test::TakeMessages();
        TAccounts::Instance().Set(TAccountsSnapshot{});
    }

    void showMessageAsyncFromAnotherThread()
    {
        QStringList shown;
        Qt::HANDLE shownOn = nullptr;
        windows_->Form1->SetMessagePresenter([&](const QString &t) {
            shown << t;
            shownOn = QThread::currentThreadId();
        });
        QThread *worker = QThread::create([this] { windows_->Form1->ShowMessageAsync("Zapisano", TMessageKind::Information); });
        worker->start();
        QVERIFY(worker->wait(5000));
        delete worker;
        QTRY_COMPARE(shown, QStringList{"Zapisano"});
        QCOMPARE(shownOn, QThread::currentThreadId());
    }
};

// A screen as large as a desktop's: where a window opens is then its own placement, not the
// edge of the offscreen platform's small default screen, which the main window overfills.
int main(int argc, char *argv[])
{
    QTemporaryDir dir;
    if (!test::UseOffscreenScreens(dir, R"({"screens": [{"name": "Desktop", "x": 0, "y": 0, "width": 1920, "height": 1080}]})"))
        return 1;
    QApplication app(argc, argv);
    TestWindowSet test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_WindowSet.moc"
