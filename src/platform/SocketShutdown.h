#pragma once
// Ending one direction of a connected socket: Qt's sockets only close both at once.
#include <QtGlobal>

namespace vantorel {

// Tells the peer that nothing more will be sent (it reads the end of the stream), while what it
// still sends can be read. False when the descriptor is not a connected socket.
bool ShutdownSending(qintptr descriptor);

}  // namespace vantorel
