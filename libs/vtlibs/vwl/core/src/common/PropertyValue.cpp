#include "vt/vwl/PropertyValue.h"

namespace VT::VWL {

std::optional<bool> PropertyValue::asBool() const
{
    if (const bool* b = asBoolValue())
        return *b;
    if (m_unit == Property::unitNone) {
        if (const std::int32_t* i = asInt())
            return *i != 0;
        if (const std::uint32_t* u = asUnsigned())
            return *u != 0;
    }
    if (m_unit == Property::unitString) {
        if (const std::string* s = asString()) {
            if (*s == "yes" || *s == "true")
                return true;
            if (*s == "no" || *s == "false")
                return false;
        }
    }
    return std::nullopt;
}

bool PropertyValue::isNo() const
{
    const std::string* s = asString();
    return s != nullptr && m_unit == Property::unitString && *s == "no";
}

}  // namespace VT::VWL
