#include "monitoring/ui/PinForm.h"

#include "monitoring/ui/AppWindows.h"
#include "monitoring/ui/WindowSetup.h"

#include <QCloseEvent>

namespace vantorel {

TFormLogin::TFormLogin(QWidget *parent) : QWidget(parent)
{
    SetupWindow(this, QStringLiteral("FormLogin"), QStringLiteral("Vantorel Pin Access"));
}

void TFormLogin::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    TAppWindows::Instance().WindowClosed(this);
}

}  // namespace vantorel
