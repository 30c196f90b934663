/*
 * Helpers for top-level windows: one gives a window its object name and caption, the other opens a
 * message box that does not block.
 */
#include "monitoring/ui/WindowSetup.h"

#include <QWidget>

namespace vantorel {

void SetupWindow(QWidget *window, const QString &objectName, const QString &caption)
{
    window->setObjectName(objectName);
    window->setWindowTitle(caption);
}

// The returned pointer is valid only until the box is closed, because it then deletes itself.
QMessageBox *OpenMessageBox(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text)
{
    auto *box = new QMessageBox(icon, title, text, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    return box;
}

}  // namespace vantorel
