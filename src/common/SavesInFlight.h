#pragma once
// Saves started and not yet ended. The end of the program waits for these and for nothing else:
// a read still waiting for a server may be abandoned, data a save started may not.
#include <QDeadlineTimer>
#include <memory>

namespace vantorel {

class TSaveInFlight {
public:
    TSaveInFlight();
    ~TSaveInFlight();
    TSaveInFlight(const TSaveInFlight &) = delete;
    TSaveInFlight &operator=(const TSaveInFlight &) = delete;

    // true: no save runs any more; false: the deadline passed first.
    static bool WaitForAll(QDeadlineTimer deadline);
};

// Held by a save's task from the moment it is started until the task is gone.
using TSaveToken = std::shared_ptr<TSaveInFlight>;
inline TSaveToken BeginSave()
{
    return std::make_shared<TSaveInFlight>();
}

}  // namespace vantorel
