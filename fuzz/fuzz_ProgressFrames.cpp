// The Wi-Fi module's bytes on the firmware upload connection, among them its progress frames
// A0 77 percent state. Any stream must give only frames with a percent of 0..100 and a known
// state, success only at 100 %, and every such frame in the stream must be found.
#include "FuzzInput.h"
#include "setup/FirmwareProgress.h"

using namespace vantorel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TProgressFrameWindow window;
    size_t frameEnd = 0;  // a frame's bytes are taken by it and start no other
    for (size_t i = 0; i < size; ++i) {
        int percent = -1, state = -1;
        const bool frame = window.Push(data[i], percent, state);
        const bool expected = i + 1 >= frameEnd + 4 && TProgressFrameWindow::IsProgressFrame(data + i - 3);
        FUZZ_CHECK(frame == expected);
        if (!frame) continue;
        frameEnd = i + 1;
        FUZZ_CHECK(percent >= 0 && percent <= 100 && state >= 0 && state <= 2);
        FUZZ_CHECK(state != 1 || percent == 100);
        FUZZ_CHECK(percent == data[i - 1] && state == data[i]);
    }
    return 0;
}
