#include "os/msg/Clipboard.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace os::msg {
namespace {

class HeadlessClipboard final : public Clipboard {
public:
    bool isReal() const override { return false; }

    HResult set(std::shared_ptr<DataObject> data) override
    {
        std::shared_ptr<DataObject> previous;
        {
            std::lock_guard lock(mutex_);
            previous = std::exchange(content_, std::move(data));
        }
        return hr::ok;  // the previous content goes outside the lock
    }

    HResult get(std::shared_ptr<DataObject>& out) override
    {
        std::lock_guard lock(mutex_);
        out = content_ ? content_ : emptyDataObject();
        return hr::ok;
    }

private:
    std::mutex mutex_;
    std::shared_ptr<DataObject> content_;
};

std::atomic<Clipboard*> installed{nullptr};

}  // namespace

Clipboard& headlessClipboard()
{
    static HeadlessClipboard headless;
    return headless;
}

Clipboard& clipboard()
{
    Clipboard* c = installed.load(std::memory_order_acquire);
    return c ? *c : headlessClipboard();
}

Clipboard* setClipboard(Clipboard* clipboard)
{
    Clipboard* previous = installed.exchange(clipboard, std::memory_order_acq_rel);
    return previous ? previous : &headlessClipboard();
}

}  // namespace os::msg
