#include "PageFit.h"

#include <QAbstractItemView>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextEdit>
#include <QWidget>

namespace vantorel::test {

namespace {

// The right edge, in page's coordinates, that w may reach: the nearest right edge among the
// widgets that hold it, up to page. A widget clips what it holds, so a part past any of them is
// cut off, whether the page around it is wide enough or not (a scroll area's viewport counts: a
// page that must be scrolled sideways to be read does not fit).
int AllowedRight(QWidget *w, QWidget *page)
{
    int right = page->width();
    for (QWidget *holder = w->parentWidget(); holder && holder != page; holder = holder->parentWidget())
        right = qMin(right, holder->mapTo(page, QPoint(holder->width(), 0)).x());
    return right;
}

bool IsPageScrollArea(const QWidget *w)
{
    return qobject_cast<const QScrollArea *>(w) != nullptr;
}

}  // namespace

QStringList ChildrenPastRightEdge(QWidget *page)
{
    QStringList past;
    for (QWidget *child : page->findChildren<QWidget *>()) {
        if (!child->isVisibleTo(page) || child->isWindow()) continue;
        const int allowed = AllowedRight(child, page);
        const int right = child->mapTo(page, QPoint(child->width(), 0)).x();
        if (right > allowed) {
            const QString name = child->objectName().isEmpty() ? QString::fromLatin1(child->metaObject()->className())
                                                                : child->objectName();
            past << QStringLiteral("%1 (right %2 > %3)").arg(name).arg(right).arg(allowed);
        }
    }
    return past;
}

int ScrollAreaCount(QWidget *page)
{
    int count = 0;
    for (QWidget *w = page; w; w = w->parentWidget()) {
        if (IsPageScrollArea(w)) ++count;
        if (w->isWindow()) break;
    }
    for (QWidget *child : page->findChildren<QWidget *>())
        if (IsPageScrollArea(child) && child->isVisibleTo(page)) ++count;
    return count;
}

}  // namespace vantorel::test
