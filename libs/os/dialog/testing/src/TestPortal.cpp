#include "os/dialog/testing/TestPortal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>

namespace os::dialog::testkit {

PrivateBus::PrivateBus()
{
    char name[] = "/tmp/vt-test-bus-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0)
        return;
    ::close(fd);
    configFile_ = name;
    // A bus of its own: no service directories, so nothing is started on demand, and every
    // connection may own names and send to anyone.
    std::ofstream(configFile_) << "<busconfig>\n"
                                  "  <type>session</type>\n"
                                  "  <listen>unix:tmpdir=/tmp</listen>\n"
                                  "  <auth>EXTERNAL</auth>\n"
                                  "  <policy context=\"default\">\n"
                                  "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                                  "    <allow eavesdrop=\"true\"/>\n"
                                  "    <allow own=\"*\"/>\n"
                                  "  </policy>\n"
                                  "</busconfig>\n";
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return;
    std::string config = "--config-file=" + configFile_;
    std::vector<std::string> args{"dbus-daemon", "--nofork", "--print-address=3", config};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here on. The bus goes when this test process goes.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
        ::dup2(fds[1], 3);
        const int devnull = ::open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
        }
        ::execvp("dbus-daemon", argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return;
    }
    pid_ = pid;
    std::string address;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fds[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        char c = 0;
        if (::read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        address += c;
    }
    ::close(fds[0]);
    address_ = address;
}

PrivateBus::~PrivateBus()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    if (!configFile_.empty())
        ::unlink(configFile_.c_str());
}

namespace {

struct Pending {
    std::string path;
    std::chrono::steady_clock::time_point due;
    PortalAnswer answer;
    std::vector<PortalFilter> filters;
};

bool readFilter(sd_bus_message* m, PortalFilter& out)
{
    if (sd_bus_message_enter_container(m, SD_BUS_TYPE_STRUCT, "sa(us)") <= 0)
        return false;
    const char* name = nullptr;
    if (sd_bus_message_read(m, "s", &name) < 0 ||
        sd_bus_message_enter_container(m, SD_BUS_TYPE_ARRAY, "(us)") < 0)
        return false;
    out.name = name;
    std::uint32_t kind = 0;
    const char* pattern = nullptr;
    while (sd_bus_message_read(m, "(us)", &kind, &pattern) > 0)
        out.patterns.emplace_back(kind, pattern);
    return sd_bus_message_exit_container(m) >= 0 && sd_bus_message_exit_container(m) >= 0;
}

std::optional<std::string> readBytes(sd_bus_message* m)
{
    const void* data = nullptr;
    std::size_t size = 0;
    if (sd_bus_message_read_array(m, 'y', &data, &size) < 0)
        return std::nullopt;
    std::string s(static_cast<const char*>(data), size);
    if (!s.empty() && s.back() == '\0')
        s.pop_back();
    return s;
}

int appendFilter(sd_bus_message* m, const PortalFilter& f)
{
    sd_bus_message_open_container(m, SD_BUS_TYPE_STRUCT, "sa(us)");
    sd_bus_message_append(m, "s", f.name.c_str());
    sd_bus_message_open_container(m, SD_BUS_TYPE_ARRAY, "(us)");
    for (const auto& [kind, pattern] : f.patterns)
        sd_bus_message_append(m, "(us)", kind, pattern.c_str());
    sd_bus_message_close_container(m);
    return sd_bus_message_close_container(m);
}

}  // namespace

struct PortalService {
    TestPortal& portal;
    sd_bus* bus = nullptr;
    std::vector<Pending> pending;

    static int onChooserCall(sd_bus_message* m, void* userdata, sd_bus_error*)
    {
        auto& self = *static_cast<PortalService*>(userdata);
        PortalCall call;
        call.method = sd_bus_message_get_member(m);
        if (const char* sender = sd_bus_message_get_sender(m))
            call.sender = sender;
        const char *parent = nullptr, *title = nullptr;
        sd_bus_message_read(m, "ss", &parent, &title);
        call.parentWindow = parent ? parent : "";
        call.title = title ? title : "";
        sd_bus_message_enter_container(m, SD_BUS_TYPE_ARRAY, "{sv}");
        while (sd_bus_message_enter_container(m, SD_BUS_TYPE_DICT_ENTRY, "sv") > 0) {
            const char* key = nullptr;
            sd_bus_message_read(m, "s", &key);
            const std::string k = key;
            auto readString = [&](std::optional<std::string>& into) {
                const char* s = nullptr;
                if (sd_bus_message_read(m, "v", "s", &s) >= 0)
                    into = s;
            };
            auto readBool = [&](std::optional<bool>& into) {
                int b = 0;
                if (sd_bus_message_read(m, "v", "b", &b) >= 0)
                    into = b != 0;
            };
            if (k == "handle_token") {
                std::optional<std::string> token;
                readString(token);
                call.handleToken = token.value_or("");
            } else if (k == "current_name") {
                readString(call.currentName);
            } else if (k == "modal") {
                readBool(call.modal);
            } else if (k == "multiple") {
                readBool(call.multiple);
            } else if (k == "directory") {
                readBool(call.directory);
            } else if ((k == "current_folder" || k == "current_file") &&
                       sd_bus_message_enter_container(m, SD_BUS_TYPE_VARIANT, "ay") > 0) {
                (k == "current_folder" ? call.currentFolder : call.currentFile) = readBytes(m);
                sd_bus_message_exit_container(m);
            } else if (k == "filters" &&
                       sd_bus_message_enter_container(m, SD_BUS_TYPE_VARIANT, "a(sa(us))") > 0) {
                sd_bus_message_enter_container(m, SD_BUS_TYPE_ARRAY, "(sa(us))");
                PortalFilter f;
                while (readFilter(m, f)) {
                    call.filters.push_back(f);
                    f = {};
                }
                sd_bus_message_exit_container(m);
                sd_bus_message_exit_container(m);
            } else if (k == "current_filter" &&
                       sd_bus_message_enter_container(m, SD_BUS_TYPE_VARIANT, "(sa(us))") > 0) {
                PortalFilter f;
                if (readFilter(m, f))
                    call.currentFilter = f;
                sd_bus_message_exit_container(m);
            } else {
                call.otherOptions.push_back(k);
                sd_bus_message_skip(m, "v");
            }
            sd_bus_message_exit_container(m);
        }

        std::string sender = call.sender.size() > 1 ? call.sender.substr(1) : call.sender;
        for (char& c : sender) {
            if (c == '.')
                c = '_';
        }
        const std::string path = "/org/freedesktop/portal/desktop/request/" + sender + "/" +
                                 (call.handleToken.empty() ? std::string("t0") : call.handleToken);
        PortalAnswer answer;
        {
            std::lock_guard lock(self.portal.mutex_);
            answer = self.portal.answer_;
            self.portal.calls_.push_back(call);
        }
        if (answer.failCall)
            return sd_bus_reply_method_errorf(m, "org.freedesktop.DBus.Error.Failed", "refused by the test");
        sd_bus_reply_method_return(m, "o", path.c_str());
        if (answer.vanish) {
            sd_bus_release_name(self.bus, "org.freedesktop.portal.Desktop");
            return 1;
        }
        self.pending.push_back({path, std::chrono::steady_clock::now() + answer.delay, answer, call.filters});
        return 1;
    }

    static int onRequest(sd_bus_message* m, void* userdata, sd_bus_error*)
    {
        auto& self = *static_cast<PortalService*>(userdata);
        if (!sd_bus_message_is_method_call(m, "org.freedesktop.portal.Request", "Close"))
            return 0;
        const std::string path = sd_bus_message_get_path(m);
        {
            std::lock_guard lock(self.portal.mutex_);
            self.portal.closed_.push_back(path);
        }
        std::erase_if(self.pending, [&](const Pending& p) { return p.path == path; });
        sd_bus_reply_method_return(m, "");
        return 1;
    }

    void emit(const Pending& p)
    {
        sd_bus_message* signal = nullptr;
        if (sd_bus_message_new_signal(bus, &signal, p.path.c_str(), "org.freedesktop.portal.Request",
                                      "Response") < 0)
            return;
        sd_bus_message_append(signal, "u", p.answer.response);
        sd_bus_message_open_container(signal, SD_BUS_TYPE_ARRAY, "{sv}");
        sd_bus_message_open_container(signal, SD_BUS_TYPE_DICT_ENTRY, "sv");
        sd_bus_message_append(signal, "s", "uris");
        if (p.answer.urisAsOneString) {
            sd_bus_message_append(signal, "v", "s",
                                  p.answer.uris.empty() ? "" : p.answer.uris.front().c_str());
        } else {
            sd_bus_message_open_container(signal, SD_BUS_TYPE_VARIANT, "as");
            sd_bus_message_open_container(signal, SD_BUS_TYPE_ARRAY, "s");
            for (const std::string& uri : p.answer.uris)
                sd_bus_message_append(signal, "s", uri.c_str());
            sd_bus_message_close_container(signal);
            sd_bus_message_close_container(signal);
        }
        sd_bus_message_close_container(signal);
        const int index = p.answer.currentFilter;
        if (index >= 0 && static_cast<std::size_t>(index) < p.filters.size()) {
            sd_bus_message_open_container(signal, SD_BUS_TYPE_DICT_ENTRY, "sv");
            sd_bus_message_append(signal, "s", "current_filter");
            sd_bus_message_open_container(signal, SD_BUS_TYPE_VARIANT, "(sa(us))");
            appendFilter(signal, p.filters[index]);
            sd_bus_message_close_container(signal);
            sd_bus_message_close_container(signal);
        }
        sd_bus_message_close_container(signal);
        sd_bus_send(bus, signal, nullptr);
        sd_bus_message_unref(signal);
    }
};

namespace {

const sd_bus_vtable chooserVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("OpenFile", "ssa{sv}", "o", PortalService::onChooserCall, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("SaveFile", "ssa{sv}", "o", PortalService::onChooserCall, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

}  // namespace

TestPortal::TestPortal(const std::string& address) : address_(address)
{
    std::promise<bool> started;
    std::future<bool> up = started.get_future();
    thread_ = std::thread([this, &started] {
        sd_bus* bus = nullptr;
        bool ok = sd_bus_new(&bus) >= 0 && sd_bus_set_address(bus, address_.c_str()) >= 0 &&
                  sd_bus_set_bus_client(bus, 1) >= 0 && sd_bus_start(bus) >= 0;
        PortalService service{*this, bus, {}};
        sd_bus_slot* object = nullptr;
        sd_bus_slot* requests = nullptr;
        ok = ok &&
             sd_bus_add_object_vtable(bus, &object, "/org/freedesktop/portal/desktop",
                                      "org.freedesktop.portal.FileChooser", chooserVtable, &service) >= 0 &&
             sd_bus_add_fallback(bus, &requests, "/org/freedesktop/portal/desktop/request",
                                 PortalService::onRequest, &service) >= 0 &&
             sd_bus_request_name(bus, "org.freedesktop.portal.Desktop", 0) >= 0;
        ready_ = ok;
        started.set_value(ok);
        while (ok && !stop_) {
            while (sd_bus_process(bus, nullptr) > 0) {
            }
            const auto now = std::chrono::steady_clock::now();
            for (auto it = service.pending.begin(); it != service.pending.end();) {
                if (it->due <= now) {
                    service.emit(*it);
                    it = service.pending.erase(it);
                } else {
                    ++it;
                }
            }
            sd_bus_flush(bus);
            sd_bus_wait(bus, 5000);
        }
        sd_bus_slot_unref(requests);
        sd_bus_slot_unref(object);
        if (bus)
            sd_bus_flush_close_unref(bus);
    });
    up.get();
}

TestPortal::~TestPortal()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}

void TestPortal::answerWith(PortalAnswer answer)
{
    std::lock_guard lock(mutex_);
    answer_ = std::move(answer);
}

std::vector<PortalCall> TestPortal::calls()
{
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<std::string> TestPortal::closed()
{
    std::lock_guard lock(mutex_);
    return closed_;
}

}  // namespace os::dialog::testkit
