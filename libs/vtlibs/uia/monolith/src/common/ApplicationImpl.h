#pragma once
// The platform part of the application object: its internal window and the UI-thread call queue.
#include <functional>
#include <memory>

namespace VT::UIA {
class Application;
}

namespace VT::UIA::DETAIL {

class ApplicationImpl {
public:
    virtual ~ApplicationImpl() = default;
    // Any thread.
    virtual void postToUiThread(std::function<void()> call) = 0;
};

// The platform's part for `owner`, made on the UI thread.
std::unique_ptr<ApplicationImpl> makeApplicationImpl(Application& owner);

}  // namespace VT::UIA::DETAIL
