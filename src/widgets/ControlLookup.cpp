#include "widgets/ControlLookup.h"

namespace vantorel {

QList<QWidget *> FindControls(QWidget *root, const QString &name)
{
    QList<QWidget *> found;
    if (!root || name.isEmpty())
        return found;
    if (root->objectName() == name)
        found.append(root);
    for (QWidget *widget : root->findChildren<QWidget *>(name)) {
        // Skip controls that belong to a window of their own below the root.
        QWidget *window = widget;
        while (window && window != root && !window->isWindow())
            window = window->parentWidget();
        if (window == root)
            found.append(widget);
    }
    return found;
}

}  // namespace vantorel
