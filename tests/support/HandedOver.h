#pragma once
// Waits until the main thread has run every call the workers handed to it so far. The calls run
// in the order they were handed over, so a marker handed over now runs after all of them.
#include "common/MainThread.h"

#include <QTest>
#include <memory>

namespace vantorel::test {

inline bool RunHandedOverCalls(int timeoutMs = 10000)
{
    auto reached = std::make_shared<bool>(false);
    PostToMainThread([reached] { *reached = true; });
    return QTest::qWaitFor([reached] { return *reached; }, timeoutMs);
}

}  // namespace vantorel::test
