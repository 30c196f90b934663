#pragma once
// Checks that a page fits the width its window gives it.
#include <QStringList>

class QWidget;

namespace vantorel::test {

// The visible descendants of page (object name, or class name without one) that are cut at the
// right: their right edge lies past the right edge of page or of any widget that holds them (a
// group box, a scroll area's viewport), so part of them is not shown.
QStringList ChildrenPastRightEdge(QWidget *page);

// The visible descendants of window (named as above) that cannot be brought into view: their
// top or bottom lies outside a widget that holds them, the window included. A scroll area's
// viewport is passed over, since it scrolls what it holds; the scroll area itself must then be in
// reach, and its content widget must hold the descendant whole.
QStringList ChildrenOutOfReach(QWidget *window);

// The scroll areas from page up to its window and down through its descendants: a page scrolls
// as one, so a page should count exactly one (lists and text edits are not counted).
int ScrollAreaCount(QWidget *page);

}  // namespace vantorel::test
