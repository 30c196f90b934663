#pragma once
// Logging in to the server through the program's own login window, as a user does.
#include "support/ProgramUnderTest.h"

#include <QList>
#include <utility>

namespace vantorel::test {

// A demo account: login and password as db/demo.sql holds them.
using TLoginPair = std::pair<QString, QString>;
inline const TLoginPair kDemoAccount1{QStringLiteral("demo0001"), QStringLiteral("VantorelDemo1")};
inline const TLoginPair kDemoAccount2{QStringLiteral("demo0002"), QStringLiteral("VantorelDemo2")};

// Fills the login window with one to three accounts in server mode, presses Login and waits
// for the main window. Fails the running test when it does not show logged in.
void LogInThroughLoginWindow(ProgramUnderTest &program, const QList<TLoginPair> &accounts);

}  // namespace vantorel::test
