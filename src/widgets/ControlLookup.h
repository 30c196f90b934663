#pragma once
// Controls are found by their object name inside one window. Windows parented to another
// window (dialogs) are not searched, so a name used again in a dialog is not mistaken for the
// window's own control.
#include <QList>
#include <QString>
#include <QWidget>

namespace vantorel {

QList<QWidget *> FindControls(QWidget *root, const QString &name);

template <typename T>
T *FindControl(QWidget *root, const QString &name)
{
    for (QWidget *widget : FindControls(root, name)) {
        if (auto *typed = qobject_cast<T *>(widget))
            return typed;
    }
    return nullptr;
}

}  // namespace vantorel
