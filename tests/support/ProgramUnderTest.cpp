/*
 * Fills and submits the login window with the demo accounts, and clicks tabs through the tab bar
 * as a mouse does.
 */
#include "support/ProgramUnderTest.h"

#include "monitoring/ui/PinForm.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace vantorel::test {

void FillDemoLogins(TAppWindows &windows, int accounts)
{
    TFormLogin *login = windows.FormLogin;
    login->show();
    login->CheckBoxVantore2->setChecked(accounts >= 2);
    login->CheckBoxVantore3->setChecked(accounts >= 3);
    for (int i = 0; i < accounts; ++i) {
        // Fields count from 0 and accounts from 1: field 1 gets demo0002 and VantorelDemo2.
        login->EditULogin[i]->setText(QStringLiteral("demo000%1").arg(i + 1));
        login->EditUPassword[i]->setText(QStringLiteral("VantorelDemo%1").arg(i + 1));
    }
}

bool PressLogin(TAppWindows &windows)
{
    TFormLogin *login = windows.FormLogin;
    QSignalSpy finished(login, &TFormLogin::LoginFinished);
    login->Button1->click();
    if (!finished.wait(30000)) return false;
    TForm1 *main = windows.Form1;
    // After LoginFinished the main window gets up to 10 s more to show.
    return QTest::qWaitFor([main] { return main->isVisible(); }, 10000);
}

void ProgramUnderTest::ClickTab(QWidget *page)
{
    QTabWidget *tabs = Main()->TabControl1;
    const int index = tabs->indexOf(page);
    QVERIFY2(index >= 0, "no such tab");
    // Clicks the centre of the tab's rectangle, so the tab bar's own handling switches the page;
    // the comparison then checks that it did.
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(index).center());
    QCOMPARE(tabs->currentWidget(), page);
}

}  // namespace vantorel::test
