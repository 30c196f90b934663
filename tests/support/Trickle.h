#pragma once
// A slow peer: sends its bytes one at a time, a fixed time apart, each gap well inside any
// per-read limit, so that only a limit on the whole reply can end the wait.
#include <QByteArray>

class QTcpSocket;

namespace vantorel::test {

// Writes `bytes` to `socket` one byte every `gapMs`, starting after the first gap; closes the
// connection after the last byte when `closeAfter`. Runs on the socket's thread and ends with
// the socket.
void Trickle(QTcpSocket *socket, const QByteArray &bytes, int gapMs, bool closeAfter = false);

}  // namespace vantorel::test
