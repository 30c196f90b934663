#include "setup/ui/Wizzard.h"

#include "widgets/WindowSetup.h"

namespace vantorel {

TFormWizzard::TFormWizzard(QWidget *parent) : QWidget(parent)
{
    SetupWindow(this, QStringLiteral("FormWizzard"), QStringLiteral("Configuration Wizzard"));
}

}  // namespace vantorel
