#include "setup/ui/Networks.h"

#include "widgets/WindowSetup.h"

namespace vantorel {

TFormNetworks::TFormNetworks(QWidget *parent) : QWidget(parent)
{
    SetupWindow(this, QStringLiteral("FormNetworks"), QStringLiteral("Networks"));
}

}  // namespace vantorel
