#pragma once
// A save's pauses between its reads of the controller's flag, for a test of the end of the run:
// the first lasts until the end has begun (the end gives no signal a save could wait on), the
// others are counted, and those after the end began apart.
#include "common/SavesInFlight.h"
#include "support/HookClock.h"

#include <QDeadlineTimer>
#include <QThread>

#include <atomic>

namespace vantorel::test {

struct TPausesUntilTheEnd {
    std::atomic<int> pauses{0};
    std::atomic<int> afterTheEndBegan{0};

    // Makes `clock`'s sleeps these pauses; `clock` and this outlive the save.
    void Hold(HookClock &clock)
    {
        clock.onSleep = [this](int) {
            if (TSaveInFlight::ControllerWaitsEnded()) ++afterTheEndBegan;
            if (++pauses > 1) return;
            for (QDeadlineTimer limit(60000); !TSaveInFlight::ControllerWaitsEnded() && !limit.hasExpired();)
                QThread::msleep(1);
        };
    }
};

}  // namespace vantorel::test
