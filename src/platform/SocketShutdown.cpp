/*
 * Half-closes a socket's sending side with the platform's shutdown call and reports whether it
 * succeeded.
 */
#include "platform/SocketShutdown.h"

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

namespace vantorel {

bool ShutdownSending(qintptr descriptor)
{
#ifdef Q_OS_WIN
    return ::shutdown(SOCKET(descriptor), SD_SEND) == 0;
#else
    return ::shutdown(int(descriptor), SHUT_WR) == 0;
#endif
}

}  // namespace vantorel
