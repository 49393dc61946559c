// The main frame as the windows reach it: null before it exists and once it has closed, so
// that no paint or key reaches a frame that is not running.
#pragma once

namespace kestal {

class CMainFrame;

struct FrameSlot {
    CMainFrame* frame = nullptr;
};

}  // namespace kestal
