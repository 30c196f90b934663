/*
 * Finds the controls of one window by object name. Only widgets whose nearest enclosing window is
 * the root are kept. FindControls checks the root and then searches its descendants for each call,
 * while TControlIndex walks the tree once and groups every named widget by name.
 */
#include "widgets/ControlLookup.h"

namespace vantorel {

namespace {

// Not in a window of its own below the root.
bool InRootWindow(QWidget *root, QWidget *widget)
{
    QWidget *window = widget;
    // The climb stops at the root, at a widget that is a window of its own (such as a dialog), or
    // at the top.
    while (window && window != root && !window->isWindow())
        window = window->parentWidget();
    return window == root;
}

}  // namespace

QList<QWidget *> FindControls(QWidget *root, const QString &name)
{
    QList<QWidget *> found;
    if (!root || name.isEmpty())
        return found;
    // findChildren leaves out the root itself, so the root is checked here and is listed first.
    if (root->objectName() == name)
        found.append(root);
    for (QWidget *widget : root->findChildren<QWidget *>(name)) {
        if (InRootWindow(root, widget))
            found.append(widget);
    }
    return found;
}

TControlIndex::TControlIndex(QWidget *root)
{
    if (!root)
        return;
    if (!root->objectName().isEmpty())
        byName_[root->objectName()].append(root);
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        const QString name = widget->objectName();
        if (!name.isEmpty() && InRootWindow(root, widget))
            byName_[name].append(widget);
    }
}

}  // namespace vantorel
