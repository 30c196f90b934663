#include "monitoring/ui/WindowSetup.h"

#include <QWidget>

namespace vantorel {

void SetupWindow(QWidget *window, const QString &objectName, const QString &caption)
{
    window->setObjectName(objectName);
    window->setWindowTitle(caption);
}

}  // namespace vantorel
