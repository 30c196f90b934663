#pragma once
// The mouse wheel never changes a value: over a list, spin box or slider it scrolls the page that
// holds the control, focused or not (and does nothing where no page scrolls). A value changes
// only through an open list, typing or the keys.
class QObject;

namespace vantorel {

// Guards every window of the application for as long as `owner` lives.
void KeepWheelOffValues(QObject *owner);

}  // namespace vantorel
