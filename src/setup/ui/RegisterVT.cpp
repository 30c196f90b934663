#include "setup/ui/RegisterVT.h"

#include "widgets/WindowSetup.h"

namespace vantorel {

TFormRegistering::TFormRegistering(QWidget *parent) : QWidget(parent)
{
    SetupWindow(this, QStringLiteral("FormRegistering"), QStringLiteral("Registering..."));
}

}  // namespace vantorel
