#pragma once
// How the application reaches the window it records as its main window: the window's system
// window (where the quit command is posted) and its destruction. The windows install their
// implementation; without one the application only records and forgets the pointer.
#include "os/msg/Message.h"

namespace VT::UIA {
class StandaloneWindow;
}

namespace VT::UIA::DETAIL {

class MainWindowAccess {
public:
    virtual ~MainWindowAccess() = default;
    // Null while the window has no system window.
    virtual os::msg::WindowHandle systemWindow(StandaloneWindow& window) = 0;
    // Destroys the window's system window (the window object may delete itself).
    virtual void destroy(StandaloneWindow& window) = 0;
};

// Installs `access` (not owned), or none for nullptr; answers the previous one.
MainWindowAccess* setMainWindowAccess(MainWindowAccess* access);
MainWindowAccess* mainWindowAccess();

}  // namespace VT::UIA::DETAIL
