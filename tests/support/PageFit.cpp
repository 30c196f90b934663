#include "PageFit.h"

#include <QAbstractItemView>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextEdit>
#include <QWidget>

namespace vantorel::test {

namespace {

// The region a widget may use: its nearest scroll viewport's width, else the page's.
QRect AllowedRect(QWidget *widget, QWidget *page)
{
    // Inside a scroll area's viewport the viewport is the limit; its scroll bars stay in the area.
    QWidget *below = widget;
    for (QWidget *w = widget->parentWidget(); w && w != page; below = w, w = w->parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(w)) {
            QWidget *limit = below == scroll->viewport() ? scroll->viewport() : static_cast<QWidget *>(scroll);
            return QRect(limit->mapTo(page, QPoint(0, 0)), limit->size());
        }
    }
    return page->rect();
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
        const QRect allowed = AllowedRect(child, page);
        const int right = child->mapTo(page, QPoint(child->width(), 0)).x();
        if (right > allowed.right() + 1) {
            const QString name = child->objectName().isEmpty() ? QString::fromLatin1(child->metaObject()->className())
                                                                : child->objectName();
            past << QStringLiteral("%1 (right %2 > %3)").arg(name).arg(right).arg(allowed.right() + 1);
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
