#pragma once
// The end of a run, once its event loop has returned: the program's entry ends this way, and the
// close measurement times this same path.
#include <QDeadlineTimer>
#include <memory>

namespace vantorel {

class TAppWindows;

enum class TRunEnd {
    Joined,     // every thread and task of the program has ended
    ReadsLeft,  // reads still wait for a server; the process ends without them
};

// Frees the windows (each ends its own threads and disk writes), then waits until every save
// started has ended, each within its own time-outs, or `saves` has passed, and closes the kept
// connections of the database workers that are idle. Reads still waiting for a server are not
// waited for: they deliver nothing any more and hold no data of the user; nor is a controller's
// confirmation: a save whose data are on the server ends its wait for it.
TRunEnd EndRun(std::unique_ptr<TAppWindows> windows, QDeadlineTimer saves = QDeadlineTimer::Forever);

}  // namespace vantorel
