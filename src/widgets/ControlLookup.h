#pragma once
// Controls are found by their object name inside one window. Windows parented to another
// window (dialogs) are not searched, so a name used again in a dialog is not mistaken for the
// window's own control.
#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

namespace vantorel {

QList<QWidget *> FindControls(QWidget *root, const QString &name);

// The controls of one window by name, found in one walk of its tree: for looking up many names at
// once (a caption table), where FindControls would walk the whole tree for each of them.
class TControlIndex {
public:
    explicit TControlIndex(QWidget *root);
    // As FindControls(root, name).
    QList<QWidget *> Find(const QString &name) const { return byName_.value(name); }
    // As FindControl<T>(root, name).
    template <typename T>
    T *FindOne(const QString &name) const
    {
        for (QWidget *widget : byName_.value(name)) {
            if (auto *typed = qobject_cast<T *>(widget))
                return typed;
        }
        return nullptr;
    }

private:
    QHash<QString, QList<QWidget *>> byName_;
};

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
