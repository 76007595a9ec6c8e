#include "os/core/Alert.h"

#include "StandardError.h"
#include "os/core/Utf16.h"

#include <atomic>

namespace os {
namespace {

std::atomic<AlertBackend*> g_backend{nullptr};

const char* buttonLabel(int answerId)
{
    switch (answerId) {
    case id::ok:
        return "OK";
    case id::cancel:
        return "Cancel";
    case id::abort:
        return "Abort";
    case id::retry:
        return "Retry";
    case id::ignore:
        return "Ignore";
    case id::yes:
        return "Yes";
    case id::no:
        return "No";
    default:
        return "?";
    }
}

// No display: the alert is written where a developer or a log collector sees it, and the
// default button answers, as a user pressing Enter would.
int answerOnStandardError(const AlertRequest& r)
{
    std::string out;
    out += r.caption;
    out += ": ";
    out += r.text;
    out += " [";
    for (std::size_t i = 0; i < r.buttons.size(); ++i) {
        if (i)
            out += '/';
        if (i == r.defaultButton)
            out += '*';
        out += buttonLabel(r.buttons[i]);
    }
    out += "]\n";
    DETAIL::writeToStandardError(out.data(), out.size());
    return r.buttons[r.defaultButton];
}

}  // namespace

AlertRequest makeAlertRequest(std::string text, std::string caption, std::uint32_t flags)
{
    AlertRequest r;
    r.text = std::move(text);
    r.caption = std::move(caption);
    r.flags = flags;
    switch (flags & 0xF) {
    case mb::okCancel:
        r.buttons = {id::ok, id::cancel};
        break;
    case mb::abortRetryIgnore:
        r.buttons = {id::abort, id::retry, id::ignore};
        break;
    case mb::yesNoCancel:
        r.buttons = {id::yes, id::no, id::cancel};
        break;
    case mb::yesNo:
        r.buttons = {id::yes, id::no};
        break;
    case mb::retryCancel:
        r.buttons = {id::retry, id::cancel};
        break;
    default:
        r.buttons = {id::ok};
        break;
    }
    std::size_t def = (flags >> 8) & 0xF;
    r.defaultButton = def < r.buttons.size() ? def : 0;
    switch (flags & 0xF0) {
    case mb::iconError:
        r.icon = AlertIcon::error;
        break;
    case mb::iconQuestion:
        r.icon = AlertIcon::question;
        break;
    case mb::iconWarning:
        r.icon = AlertIcon::warning;
        break;
    case mb::iconInformation:
        r.icon = AlertIcon::information;
        break;
    default:
        r.icon = AlertIcon::none;
        break;
    }
    return r;
}

AlertBackend* setAlertBackend(AlertBackend* backend)
{
    return g_backend.exchange(backend, std::memory_order_acq_rel);
}

int messageBox(std::u16string_view text, std::u16string_view caption, std::uint32_t flags)
{
    AlertRequest r = makeAlertRequest(utf16ToUtf8(text), utf16ToUtf8(caption), flags);
    AlertBackend* backend = g_backend.load(std::memory_order_acquire);
    if (backend && backend->available())
        return backend->show(r);
    return answerOnStandardError(r);
}

}  // namespace os
