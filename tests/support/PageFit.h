#pragma once
// Checks that a page fits the width its window gives it.
#include <QStringList>

class QWidget;

namespace vantorel::test {

// The visible descendants of page (object name, or class name without one) whose right edge lies
// past page's right edge, or past the right edge of the scroll area viewport that holds them.
QStringList ChildrenPastRightEdge(QWidget *page);

// The scroll areas from page up to its window and down through its descendants: a page scrolls
// as one, so a page should count exactly one (lists and text edits are not counted).
int ScrollAreaCount(QWidget *page);

}  // namespace vantorel::test
