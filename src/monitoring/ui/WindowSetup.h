#pragma once
#include <QString>

class QWidget;

namespace vantorel {

// Gives a top-level window its object name and design caption.
void SetupWindow(QWidget *window, const QString &objectName, const QString &caption);

}  // namespace vantorel
