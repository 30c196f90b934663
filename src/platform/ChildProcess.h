#pragma once
// What a program this one starts inherits of it: nothing but its standard channels. A socket a
// child inherits stays open as long as the child runs, after this program has ended: the
// database server then keeps this program's session, and its locks, until the child ends.
#include <QtGlobal>

class QProcess;

namespace vantorel {

// Marks a descriptor this program opened (a socket, a file) so that no program it starts
// inherits it.
void KeepFromChildren(qintptr descriptor);

// Marks every descriptor of this program beyond the three standard channels, also those a
// library made for itself and does not mark. Nothing this program starts is meant to inherit
// any. Safe between fork and exec.
void KeepAllFromChildren();

// `process` starts its program with nothing of this one but the three standard channels, also
// none of the descriptors a library has opened and not marked yet (a connect in progress on
// another thread).
void StartWithoutInheritance(QProcess &process);

}  // namespace vantorel
