/*
 * Drives the login window as a user would: server mode, one checkbox per extra account, a login
 * and password field per account, then the Login button. A failing QVERIFY returns from the
 * function and marks the running test failed.
 */
#include "support/ProgramLogin.h"

#include "monitoring/ui/PinForm.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

namespace vantorel::test {

void LogInThroughLoginWindow(ProgramUnderTest &program, const QList<TLoginPair> &accounts)
{
    QVERIFY(!accounts.isEmpty() && accounts.size() <= 3);
    TFormLogin *login = program.Windows().FormLogin;
    login->show();
    if (!login->RadioModeSerwer->isChecked()) login->RadioModeSerwer->click();
    login->CheckBoxVantore2->setChecked(accounts.size() > 1);
    login->CheckBoxVantore3->setChecked(accounts.size() > 2);
    for (int i = 0; i < accounts.size(); ++i) {
        login->EditULogin[size_t(i)]->setText(accounts[i].first);
        login->EditUPassword[size_t(i)]->setText(accounts[i].second);
    }
    // The spy is made before the click so a signal sent during it is not missed.
    QSignalSpy finished(login, &TFormLogin::LoginFinished);
    login->Button1->click();
    QVERIFY(finished.wait(30000));
    QTRY_VERIFY_WITH_TIMEOUT(program.Main()->isVisible(), 10000);
    QVERIFY(program.Main()->IsLoginOK);
}

}  // namespace vantorel::test
