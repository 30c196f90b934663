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
    T *FindOne(const QString &name) const;

private:
    QHash<QString, QList<QWidget *>> byName_;
};

// The first of `controls` that is a T.
template <typename T>
T *FirstOfType(const QList<QWidget *> &controls)
{
    for (QWidget *widget : controls) {
        if (auto *typed = qobject_cast<T *>(widget))
            return typed;
    }
    return nullptr;
}

template <typename T>
T *FindControl(QWidget *root, const QString &name)
{
    return FirstOfType<T>(FindControls(root, name));
}

template <typename T>
T *TControlIndex::FindOne(const QString &name) const
{
    return FirstOfType<T>(Find(name));
}

}  // namespace vantorel
