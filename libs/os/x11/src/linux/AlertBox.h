#pragma once
// The alert box drawn by the program itself: its layout (shared with the tests, which click its
// buttons) and the modal box.
#include <X11/Xlib.h>

#include <memory>
#include <string>
#include <vector>

#include "AlertText.h"
#include "os/core/Alert.h"

namespace os::x11 {

struct AlertRect {
    int x = 0, y = 0, width = 0, height = 0;
};

struct AlertLayout {
    int width = 0;
    int height = 0;
    AlertRect icon;            // empty without an icon
    int textX = 0, textY = 0;  // baseline of the first line
    int lineHeight = 0;
    std::vector<std::u32string> lines;  // the text, wrapped
    std::vector<AlertRect> buttons;     // in the request's order
    std::vector<std::u32string> labels;
};

AlertLayout layoutAlert(const AlertRequest& request, AlertFont& font);

// Shows the box on the display named by DISPLAY, modal on the calling thread: its message loop
// keeps dispatching the thread's timers, paint and posted messages while user input to the thread's
// other windows is dropped. Answers the id of the button chosen, or 0 when the box could not be
// shown. A quit request ends the box (answer 0) and is posted again for the outer loop; a failed
// queue ends it too.
int runAlertBox(const AlertRequest& request);

}  // namespace os::x11
