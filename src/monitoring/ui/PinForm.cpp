#include "monitoring/ui/PinForm.h"

#include "monitoring/LocalSettings.h"
#include "monitoring/ui/AppWindows.h"
#include "monitoring/ui/SettingsBinding.h"
#include "monitoring/ui/Styles.h"
#include "monitoring/ui/Vantore.h"
#include "monitoring/ui/WindowSetup.h"
#include "setup/ui/RegisterVT.h"

#include <QCloseEvent>

namespace vantorel {

TFormLogin::TFormLogin(QWidget *parent) : QWidget(parent)
{
    SetupWindow(this, QStringLiteral("FormLogin"), QStringLiteral("Vantorel Pin Access"));
    FormCreate();
}

void TFormLogin::FormCreate()
{
    const TStyleSetting style = ReadLoginCreatedSettings(TAppWindows::Instance().Store());
    combstyl = style.index;
    stylenam = style.name;
}

void TFormLogin::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TFormLogin::FormShow()
{
    TAppWindows &windows = TAppWindows::Instance();
    ApplyLoginShownSettings(windows.Store(), {windows.Form1, this, windows.FormRegistering});
    LoadLoginStyle(DefaultStylesFolder(), stylenam);
}

void TFormLogin::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    TAppWindows::Instance().WindowClosed(this);
}

}  // namespace vantorel
