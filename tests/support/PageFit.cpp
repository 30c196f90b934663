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

QStringList ChildrenOutOfReach(QWidget *window)
{
    QStringList out;
    for (QWidget *child : window->findChildren<QWidget *>()) {
        if (!child->isVisibleTo(window) || child->isWindow() || child->height() == 0) continue;
        QWidget *current = child;
        QRect span(QPoint(0, 0), child->size());
        QString cut;
        while (current != window && cut.isEmpty()) {
            QWidget *holder = current->parentWidget();
            span.translate(current->pos());
            auto *area = holder->parentWidget() ? qobject_cast<QAbstractScrollArea *>(holder->parentWidget()) : nullptr;
            if (area && area->viewport() == holder) {
                // Scrolled into view: what matters from here on is the scroll area's own place.
                span = QRect(QPoint(0, 0), area->size());
                current = area;
                continue;
            }
            if (span.top() < 0 || span.bottom() >= holder->height()) {
                cut = QStringLiteral("%1..%2 outside %3 (0..%4)")
                          .arg(span.top())
                          .arg(span.bottom())
                          .arg(holder->objectName().isEmpty() ? QString::fromLatin1(holder->metaObject()->className())
                                                              : holder->objectName())
                          .arg(holder->height() - 1);
            }
            current = holder;
        }
        if (!cut.isEmpty()) {
            const QString name = child->objectName().isEmpty() ? QString::fromLatin1(child->metaObject()->className())
                                                                : child->objectName();
            out << name + QStringLiteral(": ") + cut;
        }
    }
    return out;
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
