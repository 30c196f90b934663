#pragma once
// Lists, spin boxes and sliders inside a scrolling page take the mouse wheel only when they have
// focus; otherwise the wheel scrolls the page, so scrolling past them never changes a value.
class QWidget;

namespace vantorel {

// Guards every list, spin box and slider below page, now and whenever one is added later.
void TakeWheelOnlyWithFocus(QWidget *page);

}  // namespace vantorel
