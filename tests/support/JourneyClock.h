#pragma once
// The clock of the walks through the whole program: the real instant, since the server stamps the
// controllers' reports with its own time, but read in a time zone of the test's own in which it is
// about midday now. This process and every program it starts from then on (simulator, planner,
// scripts/demo-db.sh, which makes the demo rows for its caller's day) see that local time, so a
// walk finds the demo's morning of PV behind it and no midnight inside it, at any hour and in
// any zone of the computer's.
#include <QDateTime>

namespace vantorel::test {

// Switches this process's local time zone to a fixed offset from UTC that puts the local time
// within a minute of `localTime` now; returns the offset in seconds.
int RunAtLocalTime(QTime localTime = QTime(12, 0));

}  // namespace vantorel::test
