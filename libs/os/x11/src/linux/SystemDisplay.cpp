#include "os/x11/SystemDisplay.h"

#include <cstdlib>
#include <mutex>

#include "AlertBox.h"
#include "Errors.h"
#include "Transfer.h"
#include "X11Display.h"

namespace os::x11 {
namespace {

class AlertBoxBackend final : public AlertBackend {
public:
    // A display that cannot be reached, or one without any font to write with, leaves the alert to the
    // standard-error fall-back.
    bool available() override
    {
        const char* name = std::getenv("DISPLAY");
        if (!name || !*name) {
            return false;
        }
        installErrorHandlers();
        ::Display* dpy = XOpenDisplay(nullptr);
        if (!dpy) {
            return false;
        }
        const bool font = AlertFont::open(dpy, DefaultScreen(dpy)) != nullptr;
        XCloseDisplay(dpy);
        return font;
    }
    int show(const AlertRequest& request) override { return runAlertBox(request); }
};

AlertBoxBackend gAlertBox;

std::mutex gSystemMutex;
std::unique_ptr<msg::Display> gSystem;

}  // namespace

std::unique_ptr<msg::Display> connect(const std::string& name) { return X11Display::open(name); }

msg::Clipboard* clipboardOf(msg::Display& display)
{
    auto* x = dynamic_cast<X11Display*>(&display);
    return x ? &x->transfer().clipboard() : nullptr;
}

msg::DragDrop* dragDropOf(msg::Display& display)
{
    auto* x = dynamic_cast<X11Display*>(&display);
    return x ? &x->transfer().dragDrop() : nullptr;
}

bool connectionLost(msg::Display& display)
{
    auto* x = dynamic_cast<X11Display*>(&display);
    return x && x->lost();
}

void installAlertBox() { setAlertBackend(&gAlertBox); }

bool openSystemDisplay()
{
    installAlertBox();
    std::lock_guard<std::mutex> g(gSystemMutex);
    if (gSystem) {
        return true;
    }
    gSystem = connect();
    if (!gSystem) {
        return false;
    }
    msg::setDisplay(gSystem.get());
    msg::setClipboard(clipboardOf(*gSystem));
    msg::setDragDrop(dragDropOf(*gSystem));
    return true;
}

void closeSystemDisplay()
{
    std::unique_ptr<msg::Display> gone;
    {
        std::lock_guard<std::mutex> g(gSystemMutex);
        gone = std::move(gSystem);
    }
    if (gone) {
        msg::setDisplay(nullptr);
        if (&msg::clipboard() == clipboardOf(*gone)) {
            msg::setClipboard(nullptr);
        }
        if (&msg::dragDrop() == dragDropOf(*gone)) {
            msg::setDragDrop(nullptr);
        }
    }
    setAlertBackend(nullptr);
}

}  // namespace os::x11
