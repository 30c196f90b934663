#pragma once
// Saves started and not yet ended. The end of the program waits for these and for nothing else:
// a read still waiting for a server may be abandoned, data a save started may not. What a save
// waits for once its data are on the server, the controller's confirmation, is not its data:
// from the end's start on, a save no longer waits for it and ends as sent and not yet confirmed.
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
    // The end of the program: ends the saves' waits for the controller, then waits as WaitForAll.
    // Saves started after it wait for the controller again.
    static bool EndAll(QDeadlineTimer deadline);
    // A save's wait for the controller is to end now.
    static bool ControllerWaitsEnded();
};

// Held by a save's task from the moment it is started until the task is gone.
using TSaveToken = std::shared_ptr<TSaveInFlight>;
inline TSaveToken BeginSave()
{
    return std::make_shared<TSaveInFlight>();
}

}  // namespace vantorel
