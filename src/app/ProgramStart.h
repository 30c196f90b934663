#pragma once
// The start of a run, as the program's entry does it: the whole-program measurement starts the
// program this same way.
#include <memory>

namespace vantorel {

class TAppWindows;

// Chooses how the windows reach an X display: called before the application object exists.
// The flow diagram repaints a few small rectangles every frame; through shared memory each such
// paint first waits for the display server to finish the previous one (a round trip a frame),
// while sending the few pixels with the request costs less, program and server together. A value
// the user set for QT_XCB_NO_MITSHM stays.
void PrepareDisplayConnection();

// Names the application and leaves the end of the program to the window set. Called once the
// application object exists.
void PrepareApplication();

// Creates the window set in its order, the login window first and shown before the others.
std::unique_ptr<TAppWindows> OpenProgramWindows();

}  // namespace vantorel
