#include "os/usb/Scenario.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <utility>

namespace os::usb {
namespace {
constexpr std::array<std::pair<std::string_view, RequestKind>, 14> kindNames{{
    {"any", RequestKind::any},
    {"device-descriptor", RequestKind::deviceDescriptor},
    {"config-descriptor", RequestKind::configDescriptor},
    {"string", RequestKind::string},
    {"revision", RequestKind::revision},
    {"vendor-write", RequestKind::vendorWrite},
    {"detach", RequestKind::detach},
    {"dnload", RequestKind::dnload},
    {"getstatus", RequestKind::getstatus},
    {"clrstatus", RequestKind::clrstatus},
    {"getstate", RequestKind::getstate},
    {"abort", RequestKind::abort},
    {"reset", RequestKind::reset},
    {"other", RequestKind::other},
}};

bool parseNumber(std::string_view s, std::uint64_t max, std::uint32_t& out)
{
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        base = 16;
    }
    if (s.empty()) {
        return false;
    }
    std::uint64_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    if (ec != std::errc() || end != s.data() + s.size() || v > max) {
        return false;
    }
    out = static_cast<std::uint32_t>(v);
    return true;
}

bool parse16(std::string_view s, std::uint16_t& out)
{
    std::uint32_t v = 0;
    if (!parseNumber(s, 0xFFFF, v)) {
        return false;
    }
    out = static_cast<std::uint16_t>(v);
    return true;
}

bool parseBool(std::string_view s, bool& out)
{
    if (s == "1" || s == "yes" || s == "on") {
        out = true;
        return true;
    }
    if (s == "0" || s == "no" || s == "off") {
        out = false;
        return true;
    }
    return false;
}

bool parsePair(std::string_view s, std::uint16_t& a, std::uint16_t& b)
{
    const auto slash = s.find('/');
    return slash != std::string_view::npos && parse16(s.substr(0, slash), a) &&
           parse16(s.substr(slash + 1), b);
}

bool parseSelector(std::string_view s, RequestSelector& sel)
{
    std::uint32_t n = 0;
    if (parseNumber(s, 0xFFFFFFFFu, n)) {
        sel = {RequestKind::any, n};
        return true;
    }
    const auto colon = s.find(':');
    const std::string_view name = s.substr(0, colon);
    for (const auto& [text, kind] : kindNames) {
        if (text != name) {
            continue;
        }
        sel.kind = kind;
        sel.index.reset();
        if (colon == std::string_view::npos) {
            return true;
        }
        const std::string_view index = s.substr(colon + 1);
        if (index == "*") {
            return true;
        }
        if (!parseNumber(index, 0xFFFFFFFFu, n)) {
            return false;
        }
        sel.index = n;
        return true;
    }
    return false;
}

bool parseFault(Fault::Type type, std::string_view value, Fault& fault)
{
    fault.type = type;
    std::string_view sel = value;
    const auto slash = value.find('/');
    if (slash != std::string_view::npos) {
        const bool takesArgument =
            type == Fault::Type::shortReply || type == Fault::Type::pending || type == Fault::Type::dfuStatus;
        std::uint32_t arg = 0;
        if (!takesArgument || !parseNumber(value.substr(slash + 1), 0xFFFFFFFFu, arg)) {
            return false;
        }
        if (type == Fault::Type::dfuStatus && (arg == 0 || arg > 0xFF)) {
            return false;
        }
        fault.argument = arg;
        sel = value.substr(0, slash);
    }
    if (!parseSelector(sel, fault.on)) {
        return false;
    }
    if ((type == Fault::Type::dfuStatus || type == Fault::Type::endlessBusy) &&
        fault.on.kind != RequestKind::dnload) {
        return false;
    }
    return true;
}

using Value = std::optional<std::string_view>;

// How an item's value is read into the scenario: one reader per kind of item, each told the field
// it fills.
bool nothing(Value v, Scenario&) { return !v; }
template <auto field> bool flag(Value v, Scenario& s)
{
    if (v) {
        return false;
    }
    s.*field = true;
    return true;
}
template <auto field> bool text(Value v, Scenario& s)
{
    if (!v) {
        return false;
    }
    s.*field = std::string(*v);
    return true;
}
template <auto field> bool number16(Value v, Scenario& s) { return v && parse16(*v, s.*field); }
template <auto field> bool milliseconds(Value v, Scenario& s)
{
    return v && parseNumber(*v, 0xFFFFFFFFu, s.*field);
}
template <auto field> bool truth(Value v, Scenario& s) { return v && parseBool(*v, s.*field); }
template <auto first, auto second> bool pair16(Value v, Scenario& s)
{
    return v && parsePair(*v, s.*first, s.*second);
}
bool plugAfter(Value v, Scenario& s)
{
    std::uint32_t ms = 0;
    if (!v || !parseNumber(*v, 0xFFFFFFFFu, ms)) {
        return false;
    }
    s.plugAfterMs = ms;
    return true;
}
bool mode(Value v, Scenario& s)
{
    if (v == "dfu" || v == "normal") {
        s.startInUpdateMode = v == "dfu";
        return true;
    }
    return false;
}
template <Fault::Type type> bool fault(Value v, Scenario& s)
{
    Fault f;
    if (!v || !parseFault(type, *v, f)) {
        return false;
    }
    s.faults.push_back(f);
    return true;
}
bool failFinish(Value v, Scenario& s)
{
    if (v) {
        return false;
    }
    s.faults.push_back({Fault::Type::error, {RequestKind::reset, std::nullopt}, std::nullopt});
    return true;
}

// One word of the language: how its value is read, what the value must be (for the refusal), and
// whether the item may be given more than once (faults add up; a setting given twice is a mistake).
struct Item {
    std::string_view word;
    bool (*read)(Value value, Scenario& s);
    std::string_view wants;
    bool repeatable = false;
};
constexpr std::string_view noValue = "takes no value";
constexpr std::string_view number16Value = "wants a number up to 0xFFFF";
constexpr std::string_view msValue = "wants milliseconds, a number up to 4294967295";
constexpr std::string_view truthValue = "wants 0 or 1";
constexpr std::string_view textValue = "wants a text (empty: none)";
constexpr std::string_view pairValue = "wants two numbers up to 0xFFFF as <r0>/<r1>";
constexpr std::string_view selectorValue = "wants a request selector: <kind>:<n>, <kind>, <kind>:* or <n>";
constexpr std::string_view selectorArgumentValue =
    "wants a request selector, optionally with /<number>: <kind>:<n>[/<number>]";
constexpr std::string_view blockValue = "wants dnload:<n>";
constexpr std::string_view blockStatusValue = "wants dnload:<n>[/<status 1-255>]";
constexpr Item items[] = {
    {"normal", &nothing, noValue, true},
    {"serial", &text<&Scenario::serial>, textValue},
    {"dfu-serial", &text<&Scenario::dfuSerial>, textValue},
    {"version", &number16<&Scenario::version>, number16Value},
    {"after-version", &number16<&Scenario::afterVersion>, number16Value},
    {"revisions", &pair16<&Scenario::revision0, &Scenario::revision1>, pairValue},
    {"after-revisions", &pair16<&Scenario::afterRevision0, &Scenario::afterRevision1>, pairValue},
    {"transfer-size", &number16<&Scenario::transferSize>, number16Value},
    {"detach-timeout", &number16<&Scenario::detachTimeout>, number16Value},
    {"tolerant", &truth<&Scenario::manifestationTolerant>, truthValue},
    {"will-detach", &truth<&Scenario::willDetach>, truthValue},
    {"mode", &mode, "wants dfu or normal"},
    {"unplugged", &flag<&Scenario::startUnplugged>, noValue},
    {"plug-after", &plugAfter, msValue},
    {"latency", &milliseconds<&Scenario::latencyMs>, msValue},
    {"poll", &milliseconds<&Scenario::pollMs>, msValue},
    {"manifest", &milliseconds<&Scenario::manifestMs>, msValue},
    {"detach-delay", &milliseconds<&Scenario::detachDelayMs>, msValue},
    {"reenum-delay", &milliseconds<&Scenario::reenumDelayMs>, msValue},
    {"ignore-detach", &flag<&Scenario::ignoreDetach>, noValue},
    {"no-reenum", &flag<&Scenario::noReenumeration>, noValue},
    {"vanish-on-open", &flag<&Scenario::vanishOnOpen>, noValue},
    {"exclusive", &flag<&Scenario::refuseSecondOpen>, noValue},
    {"lenient", &flag<&Scenario::lenient>, noValue},
    {"fail-finish", &failFinish, noValue, true},
    {"stall-at", &fault<Fault::Type::stall>, selectorValue, true},
    {"error-at", &fault<Fault::Type::error>, selectorValue, true},
    {"short-at", &fault<Fault::Type::shortReply>, selectorArgumentValue, true},
    {"pending-at", &fault<Fault::Type::pending>, selectorArgumentValue, true},
    {"unplug-at", &fault<Fault::Type::unplug>, selectorValue, true},
    {"stuck-at", &fault<Fault::Type::stuck>, selectorValue, true},
    {"status-at", &fault<Fault::Type::dfuStatus>, blockStatusValue, true},
    {"busy-at", &fault<Fault::Type::endlessBusy>, blockValue, true},
};

const Item* findItem(std::string_view word)
{
    for (const Item& item : items) {
        if (item.word == word) {
            return &item;
        }
    }
    return nullptr;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

std::string_view trim(std::string_view s)
{
    while (!s.empty() && isSpace(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && isSpace(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// An item as a refusal shows it: control characters escaped and a long item cut, so that the
// message stays one short line.
std::string shown(std::string_view item)
{
    constexpr std::size_t maxShown = 60;
    std::string out = "\"";
    std::size_t i = 0;
    for (; i < item.size() && out.size() < maxShown; ++i) {
        const char c = item[i];
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (isControl(c)) {
            static constexpr char hex[] = "0123456789abcdef";
            out += "\\x";
            out += hex[(static_cast<unsigned char>(c) >> 4) & 15];
            out += hex[static_cast<unsigned char>(c) & 15];
        } else {
            out += c;
        }
    }
    out += '"';
    if (i < item.size()) {
        out.insert(out.size() - 1, "...");
        out += " (" + std::to_string(item.size()) + " characters)";
    }
    return out;
}

// Reads one device's items into `s`; false with the refusal in `error`.
bool parseDevice(std::string_view text, Scenario& s, std::string& error)
{
    std::vector<std::string_view> seen;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const std::size_t end = comma == std::string_view::npos ? text.size() : comma;
        const std::string_view item = trim(text.substr(start, end - start));
        if (!item.empty()) {
            if (item.back() == '\\' && comma != std::string_view::npos) {
                // "serial=a\,b": the comma still ends the item; say so rather than refuse "b".
                const std::size_t next = text.find(',', comma + 1);
                const std::string_view whole =
                    trim(text.substr(start, (next == std::string_view::npos ? text.size() : next) - start));
                error = "scenario item " + shown(whole) +
                        " not understood: a value cannot hold a comma (a backslash does not escape one)";
                return false;
            }
            if (std::find_if(item.begin(), item.end(), isControl) != item.end()) {
                error = "scenario item " + shown(item) + " not understood: it holds a control character";
                return false;
            }
            const auto eq = item.find('=');
            const std::string_view word = trim(item.substr(0, eq));
            std::optional<std::string_view> value;
            if (eq != std::string_view::npos) {
                value = trim(item.substr(eq + 1));
            }
            const Item* known = findItem(word);
            if (known == nullptr) {
                error = "scenario item not understood: " + shown(item);
                return false;
            }
            if (!known->repeatable) {
                if (std::find(seen.begin(), seen.end(), known->word) != seen.end()) {
                    error = "scenario item " + shown(item) + " not understood: " + std::string(known->word) +
                            " is given twice";
                    return false;
                }
                seen.push_back(known->word);
            }
            if (!known->read(value, s)) {
                error = "scenario item " + shown(item) + " not understood: " + std::string(known->word) +
                        " " + std::string(known->wants);
                return false;
            }
        }
        if (comma == std::string_view::npos) {
            return true;
        }
        start = comma + 1;
    }
}
}  // namespace

const char* toString(RequestKind kind)
{
    for (const auto& [text, k] : kindNames) {
        if (k == kind) {
            return text.data();
        }
    }
    return "?";
}

bool RequestSelector::matches(RequestKind k, std::uint32_t kindIndex, std::uint32_t anyIndex) const
{
    if (kind == RequestKind::any) {
        return !index || *index == anyIndex;
    }
    return kind == k && (!index || *index == kindIndex);
}

bool parseScenario(std::string_view text, std::vector<Scenario>& devices, std::string& error)
{
    if (trim(text).empty()) {
        error = "empty scenario (\"normal\" is the default device)";
        return false;
    }
    std::vector<Scenario> parsed;
    std::size_t start = 0;
    for (;;) {
        const std::size_t semicolon = text.find(';', start);
        const std::size_t end = semicolon == std::string_view::npos ? text.size() : semicolon;
        const std::string_view device = text.substr(start, end - start);
        std::string why;
        Scenario s;
        if (trim(device).empty()) {
            why = "no items (\"normal\" is the default device)";
        } else {
            parseDevice(device, s, why);
        }
        if (!why.empty()) {
            error = semicolon == std::string_view::npos && parsed.empty()
                        ? why
                        : "device " + std::to_string(parsed.size() + 1) + ": " + why;
            return false;
        }
        parsed.push_back(std::move(s));
        if (semicolon == std::string_view::npos) {
            break;
        }
        start = semicolon + 1;
    }
    devices = std::move(parsed);
    return true;
}

bool parseScenario(std::string_view text, Scenario& scenario, std::string& error)
{
    std::vector<Scenario> devices;
    if (!parseScenario(text, devices, error)) {
        return false;
    }
    if (devices.size() != 1) {
        error = "scenario of " + std::to_string(devices.size()) + " devices where one is wanted";
        return false;
    }
    scenario = std::move(devices.front());
    return true;
}

}  // namespace os::usb
