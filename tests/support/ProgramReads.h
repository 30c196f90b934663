#pragma once
// The program logged in with the demo account, and reads of every tab started at once: what a
// close finds in flight.
#include "app/Vantore.h"
#include "charts/RDNDataLoad.h"
#include "charts/ui/ChartsTab.h"
#include "charts/ui/RDNTab.h"
#include "monitoring/DbWorkers.h"
#include "monitoring/ServerReaders.h"
#include "monitoring/VTDataM.h"
#include "monitoring/ui/PinForm.h"
#include "settings/ui/NRGTab.h"
#include "settings/ui/OptionsTab.h"
#include "support/ProgramUnderTest.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QThreadPool>
#include <functional>

namespace vantorel::test {

// Runs the event loop until `done` holds; false when `ms` passed first.
inline bool RunEventsUntil(const std::function<bool()> &done, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Reads of the program (or of one already gone) still running on threads of their own.
inline int ReadsRunning()
{
    return QThreadPool::globalInstance()->activeThreadCount() + TServerReaders::ThreadsLeft() + DbTasksRunning();
}

// Logs in the demo's first account through the login window; true once the main window shows
// it and the start-up reads have ended.
inline bool LogInDemoAccount(ProgramUnderTest &program)
{
    TForm1 *main = program.Main();
    TFormLogin *login = program.Windows().FormLogin;
    login->show();
    login->CheckBoxVantore2->setChecked(false);
    login->EditULogin[0]->setText(QStringLiteral("demo0001"));
    login->EditUPassword[0]->setText(QStringLiteral("VantorelDemo1"));
    login->Button1->click();
    return RunEventsUntil(
        [main] {
            return main->isVisible() && main->IsLoginOK && main->FStartupChartResult == crLoaded
                   && main->Readers().Running() == 0 && QThreadPool::globalInstance()->activeThreadCount() == 0
                   && DbTasksRunning() == 0;
        },
        30000);
}

// A poll tick and the reads of the options, charts, plan and NRG tabs.
inline void StartReadsOnEveryTab(ProgramUnderTest &program)
{
    TForm1 *main = program.Main();
    program.Windows().DM->Timer1Timer();
    main->OptionsTab()->Get_MYSQL_INV_Parameters(1);
    main->ChartsTab()->Button9Click();
    main->RDNTab()->Loader().LoadRDNData(true);
    main->NrgTab()->Get_MYSQL_NRG_DATA();
}

}  // namespace vantorel::test
