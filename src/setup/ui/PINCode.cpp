#include "setup/ui/PINCode.h"

#include "monitoring/ui/WindowSetup.h"

namespace vantorel {

TFormChangePIN::TFormChangePIN(QWidget *parent) : QWidget(parent)
{
    SetupWindow(this, QStringLiteral("FormChangePIN"), QStringLiteral("Change PIN"));
}

}  // namespace vantorel
