#pragma once
// Test support for the desktop portal client: a private session bus (dbus-daemon started by the
// test, with no service it could start by itself, ended with the object) and a stand-in portal on
// it that records every FileChooser call and answers as the test says.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace os::dialog::testkit {

class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool running() const { return pid_ > 0 && !address_.empty(); }
    const std::string& address() const { return address_; }

private:
    int pid_ = -1;
    std::string address_;
    std::string configFile_;
};

struct PortalFilter {
    std::string name;
    std::vector<std::pair<std::uint32_t, std::string>> patterns;
    friend bool operator==(const PortalFilter&, const PortalFilter&) = default;
};

struct PortalCall {
    std::string method;  // "OpenFile" or "SaveFile"
    std::string sender;
    std::string parentWindow;
    std::string title;
    std::string handleToken;
    std::vector<PortalFilter> filters;
    std::optional<PortalFilter> currentFilter;
    std::optional<std::string> currentFolder;  // the byte array without its closing NUL
    std::optional<std::string> currentName;
    std::optional<std::string> currentFile;
    std::optional<bool> directory;
    std::optional<bool> modal;
    std::optional<bool> multiple;
    std::vector<std::string> otherOptions;
};

struct PortalAnswer {
    std::uint32_t response = 0;  // 0 chosen, 1 cancelled, 2 other
    std::vector<std::string> uris;
    int currentFilter = -1;  // index into the call's filters to answer with, -1 for none
    std::chrono::milliseconds delay{0};
    // Hostile or broken portals.
    bool urisAsOneString = false;  // "uris" as a string, not a list
    bool failCall = false;         // the call itself answers an error
    bool vanish = false;           // gives up its name instead of answering
};

class TestPortal {
public:
    // Takes the portal's name on the bus at `address`; ready() tells whether it did.
    explicit TestPortal(const std::string& address);
    ~TestPortal();
    TestPortal(const TestPortal&) = delete;
    TestPortal& operator=(const TestPortal&) = delete;

    bool ready() const { return ready_; }
    // The answer to the calls that follow.
    void answerWith(PortalAnswer answer);
    std::vector<PortalCall> calls();
    // Request objects that were asked to close.
    std::vector<std::string> closed();

private:
    void serve();

    std::string address_;
    bool ready_ = false;  // written before the constructor returns, read after
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    PortalAnswer answer_;
    std::vector<PortalCall> calls_;
    std::vector<std::string> closed_;
    std::thread thread_;
    friend struct PortalService;
};

}  // namespace os::dialog::testkit
