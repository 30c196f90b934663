// ctest-labels: gui
#include "common/AppConfig.h"
#include "common/SecretStore.h"
#include "monitoring/DBReadGuard.h"
#include "monitoring/VTDataM.h"
#include "app/AppWindows.h"
#include "monitoring/ui/PinForm.h"
#include "app/Vantore.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace vantorel;

class TestWindowSet : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> settingsDir_;
    std::unique_ptr<TAppWindows> windows_;
    int programEnds_ = 0;

private slots:
    void init()
    {
        // The readers' process-wide guard starts afresh: no hold or check left by another test.
        TReadGuard::Instance().Reset();
        programEnds_ = 0;
        settingsDir_ = std::make_unique<QTemporaryDir>();
        // Showing the main window writes the start-up log; keep it out of the user's documents.
        TAppConfig config = TAppConfig::Current();
        config.documentsDir = settingsDir_->path();
        TAppConfig::SetCurrent(config);
        windows_ = std::make_unique<TAppWindows>(
            TSettingsStore(std::make_shared<TMemorySecretStore>(), settingsDir_->path()));
        windows_->SetEndProgram([this] { ++programEnds_; });
        windows_->CreateAll();
    }
    void cleanup() { windows_.reset(); }

    void createsTheNineInOrder()
    {
        QCOMPARE(windows_->CreationOrder(),
                 (QStringList{"FormLogin", "Form1", "FormRegistering", "DM", "FormChangePIN",
                              "FormUpdate", "FormChartEdit", "FormNetworks", "FormWizzard"}));
        QCOMPARE(windows_->MainForm(), windows_->FormLogin);
        QCOMPARE(windows_->FormLogin->windowTitle(), QStringLiteral("Vantorel Pin Access"));
        QCOMPARE(windows_->Form1->windowTitle(), QStringLiteral("Vantorel "));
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

    void closingLoginFirstEndsProgram()
    {
        windows_->FormLogin->show();
        windows_->FormLogin->close();
        QCOMPARE(programEnds_, 1);
    }

    void afterMainWindowShownItEndsProgram()
    {
        windows_->FormLogin->show();
        windows_->Form1->show();
        QCOMPARE(windows_->MainForm(), windows_->Form1);
        QVERIFY(windows_->FormLogin->isHidden());

        windows_->FormLogin->close();
        QCOMPARE(programEnds_, 0);

        windows_->DM->Timer1->start();
        windows_->DM->ComTimer->start();
        windows_->Form1->close();
        QCOMPARE(programEnds_, 1);
        QVERIFY(windows_->Form1->AppClosing);
        QVERIFY(!windows_->DM->Timer1->isActive());
        QVERIFY(!windows_->DM->ComTimer->isActive());
    }

    // The main window's first show applies the stored language to its captions.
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

    void showMessageAsyncFromAnotherThread()
    {
        QStringList shown;
        Qt::HANDLE shownOn = nullptr;
        windows_->Form1->SetMessagePresenter([&](const QString &t) {
            shown << t;
            shownOn = QThread::currentThreadId();
        });
        QThread *worker = QThread::create([this] { windows_->Form1->ShowMessageAsync("Zapisano"); });
        worker->start();
        QVERIFY(worker->wait(5000));
        delete worker;
        QTRY_COMPARE(shown, QStringList{"Zapisano"});
        QCOMPARE(shownOn, QThread::currentThreadId());
    }
};

QTEST_MAIN(TestWindowSet)
#include "tst_WindowSet.moc"
