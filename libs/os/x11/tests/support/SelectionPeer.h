#pragma once
// Another client of the display on a thread of its own, for the selection tests: it takes a
// selection and answers conversions (in INCR steps above a size), or asks for conversions itself.
// Its Xlib calls all run on its thread.
#include <X11/Xlib.h>

#include <atomic>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "os/msg/DataObject.h"

namespace os::x11::test {

class SelectionPeer {
public:
    using Bytes = std::vector<unsigned char>;

    explicit SelectionPeer(const std::string& display);
    ~SelectionPeer();
    SelectionPeer(const SelectionPeer&) = delete;
    SelectionPeer& operator=(const SelectionPeer&) = delete;

    explicit operator bool() const { return ok_; }
    ::Window window() const { return window_; }

    // Takes `selection` and answers each target with its bytes (none: conversions are left
    // unanswered). Parts above `incrAbove` bytes go in INCR steps; `endless` sends them round and
    // round, never the empty part that ends the transfer.
    std::future<bool> offer(const std::string& selection, std::map<std::string, Bytes> targets,
                            bool answer = true, std::size_t incrAbove = 64 * 1024, bool endless = false);
    // Converts `selection` to `target`; nothing when the owner refuses or does not answer within 5 s.
    std::future<std::optional<Bytes>> request(const std::string& selection, const std::string& target);
    // Whether the last conversion this peer asked for came in INCR steps.
    bool lastWasIncr() const { return lastWasIncr_; }
    // The owner of the selection now.
    std::future<::Window> owner(const std::string& selection);
    // Target names a TARGETS answer lists.
    std::future<std::vector<std::string>> targets(const std::string& selection);

private:
    void run();
    template <class R> std::future<R> call(std::function<R()> work);
    void handle(XEvent& ev);
    std::optional<Bytes> convert(Atom selection, Atom target);

    ::Display* dpy_ = nullptr;
    ::Window window_ = 0;
    bool ok_ = false;
    std::atomic<bool> lastWasIncr_{false};
    int wake_[2] = {-1, -1};
    struct Shared;
    std::unique_ptr<Shared> shared_;
    std::thread thread_;
};

// A data object of ready blocks, one per format.
class BlockData final : public msg::DataObject {
public:
    void put(msg::ClipFormat format, msg::GlobalBlock block);
    static msg::GlobalBlock text(const std::u16string& text);

    msg::HResult getData(const msg::FormatEtc& format, msg::Medium& out) override;
    msg::HResult getDataHere(const msg::FormatEtc&, msg::Medium&) override { return msg::hr::notImpl; }
    msg::HResult queryGetData(const msg::FormatEtc& format) override;
    msg::HResult getCanonicalFormatEtc(const msg::FormatEtc*, msg::FormatEtc&) override
    {
        return msg::hr::notImpl;
    }
    msg::HResult setData(const msg::FormatEtc&, msg::Medium, bool) override { return msg::hr::notImpl; }
    msg::HResult enumFormatEtc(std::uint32_t direction, std::vector<msg::FormatEtc>& out) override;

private:
    std::map<msg::ClipFormat, std::shared_ptr<const msg::GlobalBlock>> blocks_;
};

// UTF-16 text up to its first 0 unit, from a block.
std::u16string textOf(const msg::GlobalBlock& block);
// A format's block from a data object, or the null block.
msg::GlobalBlock blockFrom(msg::DataObject& data, msg::ClipFormat format);

}  // namespace os::x11::test
