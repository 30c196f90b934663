#include "setup/ui/RegisterVT.h"

#include "monitoring/ui/WindowSetup.h"

namespace vantorel {

TFormRegistering::TFormRegistering(QWidget *parent) : QWidget(parent)
{
    SetupWindow(this, QStringLiteral("FormRegistering"), QStringLiteral("Registering..."));
}

}  // namespace vantorel
