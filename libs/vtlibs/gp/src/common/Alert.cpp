#include "vt/gp/Alert.h"

#include "os/core/Alert.h"
#include "vt/gp/CompanyName.h"
#include "vt/gp/Utf.h"

#include <atomic>

namespace VT::GP {
namespace {

std::atomic<IAlertHandler*> g_handler{nullptr};

std::uint32_t styleOf(std::int32_t buttons)
{
    switch (buttons) {
    case alertOkCancel:
        return os::mb::okCancel;
    case alertYesNo:
        return os::mb::yesNo;
    case alertYesNoCancel:
        return os::mb::yesNoCancel;
    case alertRetryCancel:
        return os::mb::retryCancel;
    case alertAbortRetryIgnore:
        return os::mb::abortRetryIgnore;
    default:
        return os::mb::ok;
    }
}

// Which button the default code names, as a position in the set; the first unless it names another.
std::uint32_t defaultButtonOf(std::int32_t buttons, std::int32_t code)
{
    if ((buttons == alertOkCancel && code == answerCancel) || (buttons == alertYesNo && code == answerNo) ||
        (buttons == alertYesNoCancel && code == answerNo) ||
        (buttons == alertRetryCancel && code == answerCancel) ||
        (buttons == alertAbortRetryIgnore && code == answerRetry))
        return os::mb::defButton2;
    if ((buttons == alertYesNoCancel && code == answerCancel) ||
        (buttons == alertAbortRetryIgnore && code == answerIgnore))
        return os::mb::defButton3;
    return os::mb::defButton1;
}

std::uint32_t iconOf(std::int32_t icon)
{
    switch (icon) {
    case alertIconError:
        return os::mb::iconError;
    case alertIconWarning:
        return os::mb::iconWarning;
    case alertIconQuestion:
        return os::mb::iconQuestion;
    case alertIconInformation:
        return os::mb::iconInformation;
    default:
        return 0;
    }
}

std::int32_t answerOf(int result)
{
    switch (result) {
    case os::id::cancel:
        return answerCancel;
    case os::id::abort:
        return answerAbort;
    case os::id::retry:
        return answerRetry;
    case os::id::ignore:
        return answerIgnore;
    case os::id::yes:
        return answerYes;
    case os::id::no:
        return answerNo;
    default:
        return answerOk;  // OK, and a box that could not be shown
    }
}

}  // namespace

IAlertHandler* setAlertHandler(IAlertHandler* handler)
{
    return g_handler.exchange(handler, std::memory_order_acq_rel);
}

std::int32_t showAlert(const char* text, std::size_t length, std::int32_t buttons, std::int32_t defaultAnswer,
                       std::int32_t icon, const char* caption)
{
    std::string_view body(text ? text : "", text ? length : 0);
    if (IAlertHandler* handler = g_handler.load(std::memory_order_acquire)) {
        std::int32_t b = buttons, d = defaultAnswer, i = icon;
        const char* c = caption;
        return handler->show(body, &b, &d, &i, &c);
    }
    std::uint32_t flags = os::mb::taskModal | os::mb::setForeground | styleOf(buttons) |
                          defaultButtonOf(buttons, defaultAnswer) | iconOf(icon);
    std::u16string caption16 = toUtf16(caption ? std::string(caption) : companyName());
    return answerOf(os::messageBox(toUtf16(body), caption16, flags));
}

}  // namespace VT::GP
