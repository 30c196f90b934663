#pragma once
// A control of a page by object name; a test whose page lacks it stops at once.
#include <QObject>
#include <QString>
#include <QtGlobal>

namespace vantorel::test {

template <typename T>
T *RequiredControl(const QObject *root, const char *name)
{
    T *w = root->findChild<T *>(QLatin1String(name));
    if (!w) qFatal("no control %s", name);
    return w;
}

}  // namespace vantorel::test
