// The chooser the program uses: the desktop portal, else zenity, else none, with the reason each
// step gave; and the process-wide choice of chooser.
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "os/dialog/FileChooser.h"

namespace os::dialog {
namespace {

std::string findOnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
        const std::string candidate = dir + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

class SystemFileChooser final : public FileChooser {
public:
    explicit SystemFileChooser(SystemChooserOptions options) : options_(std::move(options)) {}

    FileChooserAnswer run(const FileChooserRequest& request) override
    {
        // Dialogs are modal: a second one from inside the first (a click that the loop served) waits
        // for nothing and is refused.
        static thread_local bool running = false;
        if (running) {
            FileChooserAnswer busy;
            busy.outcome = Outcome::failed;
            busy.reason = "a file dialog is already open";
            return busy;
        }
        running = true;
        struct Reset {
            ~Reset() { running = false; }
        } reset;

        std::string why;
        if (options_.usePortal) {
            FileChooserAnswer answer = makePortalFileChooser(options_.busAddress)->run(request);
            if (answer.outcome != Outcome::unavailable)
                return answer;
            why = answer.reason;
        } else {
            why = "the desktop portal is not used";
        }
        const std::string zenity = options_.zenity.empty() ? findOnPath("zenity") : options_.zenity;
        if (zenity.empty() || ::access(zenity.c_str(), X_OK) != 0) {
            FileChooserAnswer none;
            none.outcome = Outcome::unavailable;
            none.reason = "no file dialog: " + why + ", and zenity is not installed";
            return none;
        }
        FileChooserAnswer answer = makeZenityFileChooser(zenity)->run(request);
        if (answer.outcome == Outcome::unavailable)
            answer.reason = "no file dialog: " + why + ", and " + answer.reason;
        return answer;
    }

private:
    SystemChooserOptions options_;
};

class HeadlessFileChooser final : public FileChooser {
public:
    FileChooserAnswer run(const FileChooserRequest& request) override
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        return answer_;
    }

    void setAnswer(FileChooserAnswer answer)
    {
        std::lock_guard lock(mutex_);
        answer_ = std::move(answer);
    }

    std::vector<FileChooserRequest> requests()
    {
        std::lock_guard lock(mutex_);
        return requests_;
    }

    void clear()
    {
        std::lock_guard lock(mutex_);
        requests_.clear();
    }

private:
    std::mutex mutex_;
    std::vector<FileChooserRequest> requests_;
    FileChooserAnswer answer_{Outcome::unavailable, {}, -1, "no desktop to show a file dialog on"};
};

HeadlessFileChooser& headless()
{
    static HeadlessFileChooser chooser;
    return chooser;
}

std::atomic<FileChooser*> installed{nullptr};

FileChooser& systemChooser()
{
    static const std::unique_ptr<FileChooser> chooser = makeSystemFileChooser();
    return *chooser;
}

}  // namespace

std::unique_ptr<FileChooser> makeSystemFileChooser(SystemChooserOptions options)
{
    return std::make_unique<SystemFileChooser>(std::move(options));
}

FileChooser& fileChooser()
{
    FileChooser* c = installed.load(std::memory_order_acquire);
    return c ? *c : systemChooser();
}

FileChooser* setFileChooser(FileChooser* chooser)
{
    FileChooser* previous = installed.exchange(chooser, std::memory_order_acq_rel);
    return previous ? previous : &systemChooser();
}

FileChooser& headlessFileChooser() { return headless(); }
void setHeadlessAnswer(FileChooserAnswer answer) { headless().setAnswer(std::move(answer)); }
std::vector<FileChooserRequest> headlessRequests() { return headless().requests(); }
void clearHeadlessRequests() { headless().clear(); }

}  // namespace os::dialog
