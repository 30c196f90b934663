#pragma once
// The start of a run, as the program's entry does it: the whole-program measurement starts the
// program this same way.
#include <memory>

namespace vantorel {

class TAppWindows;

// Names the application and leaves the end of the program to the window set. Called once the
// application object exists.
void PrepareApplication();

// Creates the window set in its order, the login window first and shown before the others.
std::unique_ptr<TAppWindows> OpenProgramWindows();

}  // namespace vantorel
