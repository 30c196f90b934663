#include "widgets/SteadyTabWidget.h"

#include <QEvent>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>

namespace vantorel {

TSteadyTabWidget::TSteadyTabWidget(QWidget *parent)
    : QTabWidget(parent), stack_(findChild<QStackedWidget *>(QString(), Qt::FindDirectChildrenOnly))
{
    // Connected before the tab widget connects its own: told ahead of the page's showing.
    auto *bar = new QTabBar(this);
    connect(bar, &QTabBar::currentChanged, this, &TSteadyTabWidget::PageComing);
    setTabBar(bar);
}

bool TSteadyTabWidget::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest && isVisible() && PartsInPlace()) {
        // The size hint may still have changed: the window's layout is told, as Qt's layout does.
        updateGeometry();
        return true;
    }
    return QTabWidget::event(event);
}

bool TSteadyTabWidget::PartsInPlace() const
{
    if (!stack_) return false;
    QStyleOptionTabWidgetFrame option;
    initStyleOption(&option);
    const auto placed = [&](const QWidget *part, QStyle::SubElement element) {
        return !part || part->geometry() == style()->subElementRect(element, &option, this);
    };
    return placed(tabBar(), QStyle::SE_TabWidgetTabBar) && placed(stack_, QStyle::SE_TabWidgetTabContents)
           && placed(cornerWidget(Qt::TopLeftCorner), QStyle::SE_TabWidgetLeftCorner)
           && placed(cornerWidget(Qt::TopRightCorner), QStyle::SE_TabWidgetRightCorner);
}

}  // namespace vantorel
