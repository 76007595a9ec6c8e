#include "os/usb/Scenario.h"

#include <array>
#include <charconv>
#include <utility>

namespace os::usb {
namespace {
constexpr std::array<std::pair<std::string_view, RequestKind>, 14> kKinds{{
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
    for (const auto& [text, kind] : kKinds) {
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

struct FaultKey {
    std::string_view key;
    Fault::Type type;
};
constexpr std::array<FaultKey, 7> kFaultKeys{{
    {"stall-at", Fault::Type::stall},
    {"error-at", Fault::Type::error},
    {"short-at", Fault::Type::shortReply},
    {"pending-at", Fault::Type::pending},
    {"unplug-at", Fault::Type::unplug},
    {"status-at", Fault::Type::dfuStatus},
    {"busy-at", Fault::Type::endlessBusy},
}};

bool parseItem(std::string_view key, std::optional<std::string_view> value, Scenario& s)
{
    auto flag = [&](bool& field) {
        if (value) {
            return false;
        }
        field = true;
        return true;
    };
    auto ms = [&](std::uint32_t& field) { return value && parseNumber(*value, 0xFFFFFFFFu, field); };
    if (key == "normal") {
        return !value;
    }
    if (key == "serial") {
        if (!value) {
            return false;
        }
        s.serial = std::string(*value);
        return true;
    }
    if (key == "dfu-serial") {
        if (!value) {
            return false;
        }
        s.dfuSerial = std::string(*value);
        return true;
    }
    if (key == "version") {
        return value && parse16(*value, s.version);
    }
    if (key == "after-version") {
        return value && parse16(*value, s.afterVersion);
    }
    if (key == "revisions") {
        return value && parsePair(*value, s.revision0, s.revision1);
    }
    if (key == "after-revisions") {
        return value && parsePair(*value, s.afterRevision0, s.afterRevision1);
    }
    if (key == "transfer-size") {
        return value && parse16(*value, s.transferSize);
    }
    if (key == "detach-timeout") {
        return value && parse16(*value, s.detachTimeout);
    }
    if (key == "tolerant") {
        return value && parseBool(*value, s.manifestationTolerant);
    }
    if (key == "will-detach") {
        return value && parseBool(*value, s.willDetach);
    }
    if (key == "mode") {
        if (value == "dfu") {
            s.startInUpdateMode = true;
            return true;
        }
        if (value == "normal") {
            s.startInUpdateMode = false;
            return true;
        }
        return false;
    }
    if (key == "unplugged") {
        return flag(s.startUnplugged);
    }
    if (key == "latency") {
        return ms(s.latencyMs);
    }
    if (key == "poll") {
        return ms(s.pollMs);
    }
    if (key == "manifest") {
        return ms(s.manifestMs);
    }
    if (key == "detach-delay") {
        return ms(s.detachDelayMs);
    }
    if (key == "reenum-delay") {
        return ms(s.reenumDelayMs);
    }
    if (key == "ignore-detach") {
        return flag(s.ignoreDetach);
    }
    if (key == "no-reenum") {
        return flag(s.noReenumeration);
    }
    if (key == "vanish-on-open") {
        return flag(s.vanishOnOpen);
    }
    if (key == "exclusive") {
        return flag(s.refuseSecondOpen);
    }
    if (key == "fail-finish") {
        if (value) {
            return false;
        }
        s.faults.push_back({Fault::Type::error, {RequestKind::reset, std::nullopt}, std::nullopt});
        return true;
    }
    for (const auto& f : kFaultKeys) {
        if (key == f.key) {
            Fault fault;
            if (!value || !parseFault(f.type, *value, fault)) {
                return false;
            }
            s.faults.push_back(fault);
            return true;
        }
    }
    return false;
}
}  // namespace

const char* toString(RequestKind kind)
{
    for (const auto& [text, k] : kKinds) {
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
