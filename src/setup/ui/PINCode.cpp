#include "setup/ui/PINCode.h"

#include "widgets/WindowSetup.h"

namespace vantorel {

TFormChangePIN::TFormChangePIN(QWidget *parent) : QWidget(parent)
{
    SetupWindow(this, QStringLiteral("FormChangePIN"), QStringLiteral("Change PIN"));
}

}  // namespace vantorel
