#include "os/usb/Scenario.h"

#include <array>
#include <charconv>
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

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    return s;
}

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

struct Item {
    std::string_view key;
    bool (*read)(Value value, Scenario& s);
};
constexpr Item items[] = {
    {"normal", &nothing},
    {"serial", &text<&Scenario::serial>},
    {"dfu-serial", &text<&Scenario::dfuSerial>},
    {"version", &number16<&Scenario::version>},
    {"after-version", &number16<&Scenario::afterVersion>},
    {"revisions", &pair16<&Scenario::revision0, &Scenario::revision1>},
    {"after-revisions", &pair16<&Scenario::afterRevision0, &Scenario::afterRevision1>},
    {"transfer-size", &number16<&Scenario::transferSize>},
    {"detach-timeout", &number16<&Scenario::detachTimeout>},
    {"tolerant", &truth<&Scenario::manifestationTolerant>},
    {"will-detach", &truth<&Scenario::willDetach>},
    {"mode", &mode},
    {"unplugged", &flag<&Scenario::startUnplugged>},
    {"latency", &milliseconds<&Scenario::latencyMs>},
    {"poll", &milliseconds<&Scenario::pollMs>},
    {"manifest", &milliseconds<&Scenario::manifestMs>},
    {"detach-delay", &milliseconds<&Scenario::detachDelayMs>},
    {"reenum-delay", &milliseconds<&Scenario::reenumDelayMs>},
    {"ignore-detach", &flag<&Scenario::ignoreDetach>},
    {"no-reenum", &flag<&Scenario::noReenumeration>},
    {"vanish-on-open", &flag<&Scenario::vanishOnOpen>},
    {"exclusive", &flag<&Scenario::refuseSecondOpen>},
    {"fail-finish", &failFinish},
    {"stall-at", &fault<Fault::Type::stall>},
    {"error-at", &fault<Fault::Type::error>},
    {"short-at", &fault<Fault::Type::shortReply>},
    {"pending-at", &fault<Fault::Type::pending>},
    {"unplug-at", &fault<Fault::Type::unplug>},
    {"status-at", &fault<Fault::Type::dfuStatus>},
    {"busy-at", &fault<Fault::Type::endlessBusy>},
};

bool parseItem(std::string_view key, Value value, Scenario& s)
{
    for (const Item& item : items) {
        if (item.key == key) {
            return item.read(value, s);
        }
    }
    return false;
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

bool parseScenario(std::string_view text, Scenario& scenario, std::string& error)
{
    Scenario s;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        const std::size_t end = comma == std::string_view::npos ? text.size() : comma;
        const std::string_view item = trim(text.substr(start, end - start));
        if (!item.empty()) {
            const auto eq = item.find('=');
            const std::string_view key = trim(item.substr(0, eq));
            std::optional<std::string_view> value;
            if (eq != std::string_view::npos) {
                value = trim(item.substr(eq + 1));
            }
            if (!parseItem(key, value, s)) {
                error = "scenario item not understood: \"" + std::string(item) + "\"";
                return false;
            }
        }
        if (comma == std::string_view::npos) {
            break;
        }
        start = comma + 1;
    }
    scenario = std::move(s);
    return true;
}

}  // namespace os::usb
