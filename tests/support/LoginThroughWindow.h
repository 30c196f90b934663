#pragma once
// Logging in as a user does: the login window of the whole program, one account, server mode.
#include "app/AppWindows.h"
#include "app/Vantore.h"
#include "monitoring/ui/PinForm.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

namespace vantorel::test {

// True once the main window is shown with the account logged in and the start-up's reads have
// reported: their summary takes the status line when they end, as a user sees it settle.
inline bool LogInThroughTheWindow(TAppWindows &windows, const QString &login, const QString &password)
{
    TFormLogin *form = windows.FormLogin;
    form->show();
    form->RadioModeSerwer->setChecked(true);
    form->EditULogin[0]->setText(login);
    form->EditUPassword[0]->setText(password);
    QSignalSpy finished(form, &TFormLogin::LoginFinished);
    form->Button1->click();
    if (!finished.wait(30000)) return false;
    TForm1 *main = windows.Form1;
    return QTest::qWaitFor([main] { return main->isVisible(); }, 10000) && main->IsLoginOK
        && QTest::qWaitFor([main] {
               return !main->FormShowInProgress && main->FMarketPriceResult != prNotRead
                   && main->FRDNPriceResult != prNotRead;
           }, 20000);
}

}  // namespace vantorel::test
