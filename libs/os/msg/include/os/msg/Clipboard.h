#pragma once
// The desktop's clipboard: one data object at a time, placed by any program and read by any. The
// real clipboard is the display's; the headless one keeps the object inside the process. Calls
// belong to the UI thread.
#include <memory>

#include "os/msg/DataObject.h"

namespace os::msg {

class Clipboard {
public:
    virtual ~Clipboard() = default;

    virtual bool isReal() const = 0;
    // `data` becomes the clipboard's content, held until another content replaces it; null
    // empties the clipboard.
    virtual HResult set(std::shared_ptr<DataObject> data) = 0;
    // A data object over the present content (an empty one when there is none), or
    // hr::clipboardCantOpen.
    virtual HResult get(std::shared_ptr<DataObject>& out) = 0;
};

// The process's clipboard: the installed one, or the headless one.
Clipboard& clipboard();
// Installs `clipboard` (not owned) for the whole process, or the headless one again for nullptr;
// answers the previous one.
Clipboard* setClipboard(Clipboard* clipboard);

// The clipboard of a process without a desktop: what was set is what is read.
Clipboard& headlessClipboard();

}  // namespace os::msg
