#pragma once
// Ends this process at once the way a test names it, for the tests that check what survives an
// end: "quick-exit" (no destructor runs), "abort", "segfault" (a real fault), "qfatal", "killed"
// (SIGKILL); any other name returns. No core file is left behind, and a sanitizer's handler does
// not report the planned fault.
#include <QString>

namespace vantorel::test {

void EndThisProcess(const QString &how);

}  // namespace vantorel::test
