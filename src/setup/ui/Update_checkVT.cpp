#include "setup/ui/Update_checkVT.h"

#include "widgets/WindowSetup.h"

namespace vantorel {

TFormUpdate::TFormUpdate(QWidget *parent) : QWidget(parent)
{
    SetupWindow(this, QStringLiteral("FormUpdate"), QStringLiteral("Update Software Check..."));
}

}  // namespace vantorel
