#pragma once
// The system alert box: a modal box with a text, a caption, a button set, a default button and an
// icon, answering the button pressed. Styles and answers carry the Win32 message-box numbers.
// A display layer installs itself as the backend; with none (or no display) the alert prints its
// caption and text to standard error and answers its default button.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace os {

namespace mb {
// Button sets (low four bits).
inline constexpr std::uint32_t ok = 0x0;
inline constexpr std::uint32_t okCancel = 0x1;
inline constexpr std::uint32_t abortRetryIgnore = 0x2;
inline constexpr std::uint32_t yesNoCancel = 0x3;
inline constexpr std::uint32_t yesNo = 0x4;
inline constexpr std::uint32_t retryCancel = 0x5;
// Icons.
inline constexpr std::uint32_t iconError = 0x10;
inline constexpr std::uint32_t iconQuestion = 0x20;
inline constexpr std::uint32_t iconWarning = 0x30;
inline constexpr std::uint32_t iconInformation = 0x40;
// Default button.
inline constexpr std::uint32_t defButton1 = 0x000;
inline constexpr std::uint32_t defButton2 = 0x100;
inline constexpr std::uint32_t defButton3 = 0x200;
// Modality and placement.
inline constexpr std::uint32_t systemModal = 0x1000;
inline constexpr std::uint32_t taskModal = 0x2000;
inline constexpr std::uint32_t setForeground = 0x10000;
}  // namespace mb

// Answers (button ids); 0 means the box could not be shown.
namespace id {
inline constexpr int ok = 1;
inline constexpr int cancel = 2;
inline constexpr int abort = 3;
inline constexpr int retry = 4;
inline constexpr int ignore = 5;
inline constexpr int yes = 6;
inline constexpr int no = 7;
}  // namespace id

enum class AlertIcon { none, error, warning, question, information };

// One alert as a backend draws it: UTF-8 texts, the buttons in order (as answer ids), the index of
// the default button and the icon.
struct AlertRequest {
    std::string text;
    std::string caption;
    std::vector<int> buttons;
    std::size_t defaultButton = 0;
    AlertIcon icon = AlertIcon::none;
    std::uint32_t flags = 0;  // the style as given
};

// Decodes a message-box style; an unknown button set shows OK alone, an out-of-range default the first.
AlertRequest makeAlertRequest(std::string text, std::string caption, std::uint32_t flags);

class AlertBackend {
public:
    virtual ~AlertBackend() = default;
    // False when it cannot show a box now (no display): the standard-error fall-back answers instead.
    virtual bool available() = 0;
    // Shows the box modally on the calling thread and answers the id of the button pressed, or 0.
    virtual int show(const AlertRequest& request) = 0;
};

// Installs `backend` (not owned) for every later alert, or none again for nullptr; answers the previous one.
AlertBackend* setAlertBackend(AlertBackend* backend);

// Shows a modal alert (MessageBoxW without owner window); answers an id, or 0 on failure.
int messageBox(std::u16string_view text, std::u16string_view caption, std::uint32_t flags);

}  // namespace os
