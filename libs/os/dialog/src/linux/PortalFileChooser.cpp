// The desktop portal's file chooser over D-Bus (sd-bus): the request goes out as a method call, and
// the answer comes back later as a Response signal on a request object of our own naming, which
// we listen for before calling so it cannot be missed.
#include <poll.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <random>

#include "Globs.h"
#include "ModalLoop.h"
#include "PortalParent.h"
#include "os/core/FileUri.h"
#include "os/dialog/FileChooser.h"

namespace os::dialog {
namespace {

constexpr const char* portalName = "org.freedesktop.portal.Desktop";
constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
constexpr const char* chooserInterface = "org.freedesktop.portal.FileChooser";
constexpr const char* requestInterface = "org.freedesktop.portal.Request";
constexpr std::uint64_t callTimeoutUs = 25'000'000;

struct BusCloser {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
using Bus = std::unique_ptr<sd_bus, BusCloser>;

struct MessageUnref {
    void operator()(sd_bus_message* m) const { sd_bus_message_unref(m); }
};
using Message = std::unique_ptr<sd_bus_message, MessageUnref>;

struct SlotUnref {
    void operator()(sd_bus_slot* s) const { sd_bus_slot_unref(s); }
};
using Slot = std::unique_ptr<sd_bus_slot, SlotUnref>;

std::string errorText(int negativeErrno) { return std::strerror(-negativeErrno); }

std::string newToken()
{
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    return "vt" + std::to_string(++counter) + "_" + std::to_string(random());
}

// The request object the portal makes for a call: its path is fixed by our unique name and token.
std::string requestPath(const char* uniqueName, const std::string& token)
{
    std::string sender = uniqueName[0] == ':' ? uniqueName + 1 : uniqueName;
    for (char& c : sender) {
        if (c == '.')
            c = '_';
    }
    return std::string(portalPath) + "/request/" + sender + "/" + token;
}

struct SentFilter {
    std::string name;
    std::vector<std::string> globs;
};

// One dialog's exchange with the portal.
struct Exchange {
    sd_bus* bus = nullptr;
    std::vector<SentFilter> filters;
    std::string portalOwner;  // the unique name that answered the call
    std::string handle;       // the request object
    Slot responseMatch;
    bool callAnswered = false;
    bool finished = false;
    FileChooserAnswer answer;

    void finish(Outcome outcome, std::string reason = {})
    {
        if (finished)
            return;
        finished = true;
        answer.outcome = outcome;
        answer.reason = std::move(reason);
    }
};

// Reads one (sa(us)) filter; false when it is not one.
bool readFilter(sd_bus_message* m, SentFilter& out)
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
        out.globs.emplace_back(pattern);
    return sd_bus_message_exit_container(m) >= 0 && sd_bus_message_exit_container(m) >= 0;
}

int onResponse(sd_bus_message* m, void* userdata, sd_bus_error*)
{
    auto& ex = *static_cast<Exchange*>(userdata);
    const char* sender = sd_bus_message_get_sender(m);
    if (ex.finished || (!ex.portalOwner.empty() && (!sender || ex.portalOwner != sender)))
        return 0;

    std::uint32_t response = 2;
    std::vector<std::string> uris;
    bool haveFilter = false;
    SentFilter current;
    if (sd_bus_message_read(m, "u", &response) < 0 ||
        sd_bus_message_enter_container(m, SD_BUS_TYPE_ARRAY, "{sv}") < 0) {
        ex.finish(Outcome::failed, "the desktop portal's answer is not a file chooser's answer");
        return 0;
    }
    while (sd_bus_message_enter_container(m, SD_BUS_TYPE_DICT_ENTRY, "sv") > 0) {
        const char* key = nullptr;
        if (sd_bus_message_read(m, "s", &key) < 0)
            break;
        const std::string_view k(key);
        if (k == "uris" && sd_bus_message_enter_container(m, SD_BUS_TYPE_VARIANT, "as") > 0) {
            char** list = nullptr;
            if (sd_bus_message_read_strv(m, &list) >= 0 && list) {
                for (char** s = list; *s; ++s) {
                    uris.emplace_back(*s);
                    std::free(*s);
                }
                std::free(list);
            }
            sd_bus_message_exit_container(m);
        } else if (k == "current_filter" &&
                   sd_bus_message_enter_container(m, SD_BUS_TYPE_VARIANT, "(sa(us))") > 0) {
            haveFilter = readFilter(m, current);
            sd_bus_message_exit_container(m);
        } else {
            sd_bus_message_skip(m, "v");
        }
        sd_bus_message_exit_container(m);
    }

    if (response == 1) {
        ex.finish(Outcome::cancelled);
        return 0;
    }
    if (response != 0) {
        ex.finish(Outcome::unavailable,
                  "the desktop portal ended the dialog (response " + std::to_string(response) + ")");
        return 0;
    }
    if (uris.empty()) {
        ex.finish(Outcome::failed, "the desktop portal's answer names no file");
        return 0;
    }
    const auto path = pathFromFileUri(uris.front());
    if (!path) {
        ex.finish(Outcome::failed, "the chosen location is no file of this machine: " + uris.front());
        return 0;
    }
    ex.answer.path = *path;
    if (haveFilter) {
        for (std::size_t i = 0; i < ex.filters.size(); ++i) {
            if (ex.filters[i].name == current.name && ex.filters[i].globs == current.globs) {
                ex.answer.chosenFilter = static_cast<int>(i);
                break;
            }
        }
    }
    ex.finish(Outcome::confirmed);
    return 0;
}

bool listenForResponse(Exchange& ex, const std::string& path)
{
    const std::string rule = "type='signal',interface='" + std::string(requestInterface) +
                             "',member='Response',path='" + path + "'";
    sd_bus_slot* slot = nullptr;
    if (sd_bus_add_match(ex.bus, &slot, rule.c_str(), onResponse, &ex) < 0)
        return false;
    ex.responseMatch.reset(slot);
    ex.handle = path;
    return true;
}

int onCallReply(sd_bus_message* m, void* userdata, sd_bus_error*)
{
    auto& ex = *static_cast<Exchange*>(userdata);
    if (sd_bus_message_is_method_error(m, nullptr)) {
        const sd_bus_error* e = sd_bus_message_get_error(m);
        ex.finish(Outcome::unavailable,
                  std::string("the desktop portal did not answer: ") + (e && e->name ? e->name : "error") +
                      (e && e->message ? ": " : "") + (e && e->message ? e->message : ""));
        return 0;
    }
    const char* handle = nullptr;
    if (sd_bus_message_read(m, "o", &handle) < 0) {
        ex.finish(Outcome::unavailable, "the desktop portal answered the call with no request");
        return 0;
    }
    if (const char* sender = sd_bus_message_get_sender(m))
        ex.portalOwner = sender;
    ex.callAnswered = true;
    // Portals older than the request-token scheme pick a path of their own.
    if (ex.handle != handle && !listenForResponse(ex, handle))
        ex.finish(Outcome::failed, "cannot listen for the desktop portal's answer");
    return 0;
}

int onOwnerChanged(sd_bus_message* m, void* userdata, sd_bus_error*)
{
    auto& ex = *static_cast<Exchange*>(userdata);
    const char *name = nullptr, *before = nullptr, *after = nullptr;
    if (sd_bus_message_read(m, "sss", &name, &before, &after) < 0 || std::strcmp(name, portalName) != 0)
        return 0;
    if (after[0] == '\0' && ex.callAnswered)
        ex.finish(Outcome::failed, "the desktop portal went away while its dialog was open");
    return 0;
}

// Appends one a{sv} entry; `fill` appends the value of type `signature`.
template <class Fill> bool appendOption(sd_bus_message* m, const char* key, const char* signature, Fill fill)
{
    return sd_bus_message_open_container(m, SD_BUS_TYPE_DICT_ENTRY, "sv") >= 0 &&
           sd_bus_message_append(m, "s", key) >= 0 &&
           sd_bus_message_open_container(m, SD_BUS_TYPE_VARIANT, signature) >= 0 && fill() &&
           sd_bus_message_close_container(m) >= 0 && sd_bus_message_close_container(m) >= 0;
}

bool appendFilter(sd_bus_message* m, const SentFilter& f)
{
    if (sd_bus_message_open_container(m, SD_BUS_TYPE_STRUCT, "sa(us)") < 0 ||
        sd_bus_message_append(m, "s", f.name.c_str()) < 0 ||
        sd_bus_message_open_container(m, SD_BUS_TYPE_ARRAY, "(us)") < 0)
        return false;
    for (const std::string& glob : f.globs) {
        if (sd_bus_message_append(m, "(us)", 0u, glob.c_str()) < 0)
            return false;
    }
    return sd_bus_message_close_container(m) >= 0 && sd_bus_message_close_container(m) >= 0;
}

// File names are bytes: the portal takes them as a NUL-terminated byte array.
bool appendPathBytes(sd_bus_message* m, const std::string& path)
{
    return sd_bus_message_append_array(m, 'y', path.c_str(), path.size() + 1) >= 0;
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string{} : path.substr(0, slash == 0 ? 1 : slash);
}

bool buildCall(sd_bus_message* m, const FileChooserRequest& request, const Exchange& ex,
               const std::string& token)
{
    const bool save = request.kind == ChooserKind::save;
    const bool folder = request.kind == ChooserKind::folder;
    const std::string parent = portalParentWindow(request.owner);
    if (sd_bus_message_append(m, "ss", parent.c_str(), request.title.c_str()) < 0 ||
        sd_bus_message_open_container(m, SD_BUS_TYPE_ARRAY, "{sv}") < 0)
        return false;
    bool ok = appendOption(m, "handle_token", "s",
                           [&] { return sd_bus_message_append(m, "s", token.c_str()) >= 0; }) &&
              appendOption(m, "modal", "b", [&] { return sd_bus_message_append(m, "b", 1) >= 0; });
    if (ok && !save)
        ok = appendOption(m, "multiple", "b", [&] { return sd_bus_message_append(m, "b", 0) >= 0; });
    if (ok && folder)
        ok = appendOption(m, "directory", "b", [&] { return sd_bus_message_append(m, "b", 1) >= 0; });
    if (ok && !ex.filters.empty()) {
        ok = appendOption(m, "filters", "a(sa(us))", [&] {
            if (sd_bus_message_open_container(m, SD_BUS_TYPE_ARRAY, "(sa(us))") < 0)
                return false;
            for (const SentFilter& f : ex.filters) {
                if (!appendFilter(m, f))
                    return false;
            }
            return sd_bus_message_close_container(m) >= 0;
        });
        const int selected = request.selectedFilter;
        if (ok && selected >= 0 && static_cast<std::size_t>(selected) < ex.filters.size())
            ok = appendOption(m, "current_filter", "(sa(us))",
                              [&] { return appendFilter(m, ex.filters[selected]); });
    }
    std::string startFolder = request.initialFolder;
    if (startFolder.empty() && !request.initialFile.empty())
        startFolder = folderOf(request.initialFile);
    if (ok && !startFolder.empty())
        ok = appendOption(m, "current_folder", "ay", [&] { return appendPathBytes(m, startFolder); });
    if (ok && save && !request.initialFile.empty()) {
        const std::string name = request.initialFile.substr(request.initialFile.rfind('/') + 1);
        if (!name.empty())
            ok = appendOption(m, "current_name", "s",
                              [&] { return sd_bus_message_append(m, "s", name.c_str()) >= 0; });
        if (ok && ::access(request.initialFile.c_str(), F_OK) == 0)
            ok = appendOption(m, "current_file", "ay",
                              [&] { return appendPathBytes(m, request.initialFile); });
    }
    return ok && sd_bus_message_close_container(m) >= 0;
}

class PortalFileChooser final : public FileChooser {
public:
    explicit PortalFileChooser(std::string address) : address_(std::move(address)) {}

    FileChooserAnswer run(const FileChooserRequest& request) override
    {
        FileChooserAnswer failure;
        failure.outcome = Outcome::unavailable;

        sd_bus* raw = nullptr;
        int r = 0;
        if (address_.empty()) {
            r = sd_bus_open_user(&raw);
        } else if ((r = sd_bus_new(&raw)) >= 0) {
            if ((r = sd_bus_set_address(raw, address_.c_str())) >= 0 &&
                (r = sd_bus_set_bus_client(raw, 1)) >= 0)
                r = sd_bus_start(raw);
        }
        Bus bus(raw);
        if (r < 0) {
            failure.reason = "no session bus to reach the desktop portal on (" + errorText(r) + ")";
            return failure;
        }
        const char* unique = nullptr;
        if ((r = sd_bus_get_unique_name(bus.get(), &unique)) < 0) {
            failure.reason = "the session bus gave no name (" + errorText(r) + ")";
            return failure;
        }

        Exchange ex;
        ex.bus = bus.get();
        if (request.kind != ChooserKind::folder) {
            for (const FileFilter& f : request.filters)
                ex.filters.push_back({f.description, globsOf(f.pattern)});
        }
        const std::string token = newToken();
        sd_bus_slot* ownerSlot = nullptr;
        if (!listenForResponse(ex, requestPath(unique, token)) ||
            sd_bus_add_match(bus.get(), &ownerSlot,
                             "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                             "member='NameOwnerChanged',arg0='org.freedesktop.portal.Desktop'",
                             onOwnerChanged, &ex) < 0) {
            failure.reason = "cannot listen for the desktop portal's answer";
            return failure;
        }
        Slot ownerMatch(ownerSlot);

        sd_bus_message* callRaw = nullptr;
        r = sd_bus_message_new_method_call(bus.get(), &callRaw, portalName, portalPath, chooserInterface,
                                           request.kind == ChooserKind::save ? "SaveFile" : "OpenFile");
        Message call(callRaw);
        if (r < 0 || !buildCall(call.get(), request, ex, token)) {
            failure.reason = "cannot build the desktop portal's request";
            return failure;
        }
        sd_bus_slot* callSlot = nullptr;
        if ((r = sd_bus_call_async(bus.get(), &callSlot, call.get(), onCallReply, &ex, callTimeoutUs)) < 0) {
            failure.reason = "cannot call the desktop portal (" + errorText(r) + ")";
            return failure;
        }
        Slot pendingCall(callSlot);

        auto pump = [&] {
            for (;;) {
                const int p = sd_bus_process(bus.get(), nullptr);
                if (p < 0) {
                    ex.finish(ex.callAnswered ? Outcome::failed : Outcome::unavailable,
                              "the session bus connection broke (" + errorText(p) + ")");
                    return;
                }
                if (p == 0)
                    break;
            }
            sd_bus_flush(bus.get());
        };
        ModalLoop loop(pump);
        if (0 == loop.watch(sd_bus_get_fd(bus.get()), POLLIN, [&](short) {
                pump();
                if (ex.finished)
                    loop.wake();
            })) {
            failure.reason = "cannot wait for the session bus";
            return failure;
        }
        pump();
        const ModalLoop::End end = loop.run([&] { return ex.finished; });
        if (end != ModalLoop::End::done) {
            // The program is quitting or lost its display: the dialog goes too.
            if (ex.callAnswered)
                sd_bus_call_method_async(bus.get(), nullptr, portalName, ex.handle.c_str(), requestInterface,
                                         "Close", nullptr, nullptr, "");
            sd_bus_flush(bus.get());
            ex.finish(Outcome::cancelled);
            if (end == ModalLoop::End::quit)
                msg::postQuitMessage(loop.quitCode());
        }
        return ex.answer;
    }

private:
    std::string address_;
};

}  // namespace

std::unique_ptr<FileChooser> makePortalFileChooser(std::string busAddress)
{
    return std::make_unique<PortalFileChooser>(std::move(busAddress));
}

}  // namespace os::dialog
