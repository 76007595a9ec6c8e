#pragma once
// The alert box: a modal box with the library's own codes for button sets, default buttons, icons
// and answers. A registered alert handler replaces the system box (tests answer alerts this way).
// A box that cannot be shown answers answerOk.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace VT::GP {

enum eAlertButtons : std::int32_t {
    alertOk = 0,
    alertOkCancel = 1,
    alertYesNo = 2,
    alertYesNoCancel = 3,
    alertRetryCancel = 4,
    alertAbortRetryIgnore = 5,
};

enum eAlertAnswer : std::int32_t {
    answerOk = 0,
    answerCancel = 1,
    answerYes = 2,
    answerNo = 3,
    answerAbort = 4,
    answerRetry = 5,
    answerIgnore = 6,
    answerNone = 7,  // as a default: leaves the first button as default
};

enum eAlertIcon : std::int32_t {
    alertIconNone = 0,
    alertIconError = 1,
    alertIconWarning = 2,
    alertIconQuestion = 3,
    alertIconInformation = 4,
};

class IAlertHandler {
public:
    virtual ~IAlertHandler() = default;
    // Gets copies of the arguments; its answer is returned unchanged by showAlert.
    virtual std::int32_t show(std::string_view text, std::int32_t* buttons, std::int32_t* defaultAnswer,
                              std::int32_t* icon, const char** caption) = 0;
};

// Registers `handler` (not owned), or none again for nullptr; answers the previous one.
IAlertHandler* setAlertHandler(IAlertHandler* handler);

// Any value is accepted for the codes: an unknown button set shows OK alone, an unknown default
// leaves the first button, an unknown icon shows none. A null caption means the company name.
std::int32_t showAlert(const char* text, std::size_t length, std::int32_t buttons, std::int32_t defaultAnswer,
                       std::int32_t icon, const char* caption);
inline std::int32_t showAlert(std::string_view text, std::int32_t buttons, std::int32_t defaultAnswer,
                              std::int32_t icon, const char* caption = nullptr)
{
    return showAlert(text.data(), text.size(), buttons, defaultAnswer, icon, caption);
}

}  // namespace VT::GP
