#include "osimpl/ApplicationImplWin32.h"

#include <exception>
#include <typeinfo>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include "os/msg/Loop.h"
#include "vt/gp/Log.h"
#include "vt/gp/ModuleResources.h"

namespace VT::UIA::DETAIL {

std::unique_ptr<ApplicationImpl> makeApplicationImpl(Application& owner)
{
    return std::make_unique<ApplicationImplWin32>(owner);
}

const std::string& ApplicationImplWin32::className()
{
    static const std::string name =
        "UIA_InternalWindow_" + boost::uuids::to_string(boost::uuids::random_generator()());
    return name;
}

ApplicationImplWin32::ApplicationImplWin32(Application&)
{
    // A second application of the process finds the class registered already.
    os::msg::registerClass(os::msg::WindowClass{className(), &internalWindowProc, GP::getModuleHandle()});
    os::msg::CreateWindowArgs args;
    args.className = className();
    args.title = className();
    args.instance = GP::getModuleHandle();
    args.param = this;
    window_ = os::msg::createWindow(args);
}

ApplicationImplWin32::~ApplicationImplWin32()
{
    if (window_) {
        os::msg::destroyWindow(window_);
    }
}

void ApplicationImplWin32::postToUiThread(std::function<void()> call)
{
    {
        std::lock_guard<std::mutex> g(lock_);
        incoming_.push_back(std::move(call));
    }
    // Without its window (its creation failed) nothing could run the call; a null window would
    // name the poster's own queue.
    if (window_) {
        os::msg::postMessage(window_, os::msg::wm::user, 0, 0);
    }
}

void ApplicationImplWin32::runQueuedCalls()
{
    // A batch of its own: whatever a call does (post more, throw) leaves no call to run twice.
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> g(lock_);
        batch.swap(incoming_);
    }
    for (auto& call : batch) {
        try {
            call();
        } catch (const std::exception& e) {
            if (GP::isLogLevelEnabled(2)) {
                GP::logMessage(2, "UIA: a call posted to the UI thread failed: %s\n", e.what());
            }
        } catch (...) {
            if (GP::isLogLevelEnabled(2)) {
                GP::logMessage(2, "UIA: a call posted to the UI thread failed\n");
            }
        }
    }
}

os::msg::LResult ApplicationImplWin32::internalWindowProc(os::msg::WindowHandle window, std::uint32_t message,
                                                          os::msg::WParam wParam, os::msg::LParam lParam)
{
    if (message == os::msg::wm::ncCreate) {
        const auto* args = reinterpret_cast<const os::msg::CreateWindowArgs*>(lParam);
        os::msg::setWindowUserData(window, reinterpret_cast<std::intptr_t>(args->param));
        return 1;
    }
    auto* self = reinterpret_cast<ApplicationImplWin32*>(os::msg::windowUserData(window));
    if (message == os::msg::wm::user && self) {
        self->runQueuedCalls();
        return 0;
    }
    return os::msg::defWindowProc(window, message, wParam, lParam);
}

}  // namespace VT::UIA::DETAIL
