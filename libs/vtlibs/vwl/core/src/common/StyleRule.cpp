#include "vt/vwl/StyleRule.h"

#include "vt/vwl/Pane.h"
#include "vt/vwl/Property.h"
#include "vt/vwl/Widget.h"

namespace VT::VWL {

const std::array<const char*, stateCount> stateTable = {"enabled", "selected", "down",   "over",
                                                        "focus",   "input",    "dormant"};

int stateIndex(std::string_view name)
{
    for (int i = 0; i < stateCount; ++i) {
        if (name == stateTable[static_cast<std::size_t>(i)])
            return i;
    }
    return -1;
}

StateValues currentStates(const Widget& widget)
{
    StateValues states{};
    states[stateEnabled] = widget.isEffectivelyEnabled();
    states[stateSelected] = (widget.getFlags() & Widget::flagSelected) != 0;
    if (const Pane* pane = widget.getPane()) {
        states[stateDown] = pane->getCaptureWidget() == &widget && pane->isButtonHeld(1);
        states[stateOver] = pane->getHoverWidget() == &widget;
        states[stateFocus] = pane->getFocusWidget() == &widget;
        states[stateInput] = pane->getInputWidget() == &widget;
    }
    states[stateDormant] = widget.isDormant();
    return states;
}

void AttributeConditions::add(vt::symbol name, std::int32_t rule, std::string text)
{
    for (AttributeTest& test : m_tests) {
        if (test.name == name) {
            for (AttributeCondition& condition : test.conditions) {
                if (condition.rule == rule) {
                    condition.text = std::move(text);
                    return;
                }
            }
            test.conditions.push_back({rule, std::move(text)});
            return;
        }
    }
    m_tests.push_back({name, {{rule, std::move(text)}}});
}

namespace {

std::uint32_t compoundSpecificity(const StyleCompound& c)
{
    const vt::symbol none;
    std::uint32_t s = 0;
    if (!(c.id == none))
        s += 0x1000000u;
    if (!(c.styleClass == none))
        s += 0x10000u;
    s += 16u * static_cast<std::uint32_t>(c.attributes.nameCount());
    if (!(c.type == none))
        s += 1u;
    return s;
}

bool typeMatches(vt::symbol type, vt::symbol widgetClass)
{
    if (type == widgetClass)
        return true;
    // A type without argument names every instance of the template: "tree" matches "tree<Bar>".
    const std::string& name = widgetClass.str();
    const std::size_t angle = name.find('<');
    return angle != std::string::npos && name.compare(0, angle, type.str()) == 0 &&
           type.str().size() == angle;
}

bool textHolds(const AttributeCondition& condition, const std::string& value)
{
    const std::string& text = condition.text;
    switch (condition.rule) {
    case AttibuteSelector::ruleEquals:
        return value == text;
    case AttibuteSelector::ruleBeginsWith:
        return value.compare(0, text.size(), text) == 0;
    case AttibuteSelector::ruleEndsWith:
        return value.size() >= text.size() &&
               value.compare(value.size() - text.size(), text.size(), text) == 0;
    case AttibuteSelector::ruleContains:
        return value.find(text) != std::string::npos;
    case AttibuteSelector::ruleNotEquals:
        return value != text;
    default:
        return false;
    }
}

// The value a widget shows an attribute condition: its own attribute, else a selector function.
struct AttributeValue {
    enum { none, text, truth } kind = none;
    const std::string* own = nullptr;
    std::string computed;
    bool flag = false;

    const std::string& string() const { return own ? *own : computed; }
};

AttributeValue attributeValue(const Widget& widget, vt::symbol name)
{
    AttributeValue v;
    if (const std::string* own = widget.getAttribute(name)) {
        v.kind = AttributeValue::text;
        v.own = own;
        return v;
    }
    const Vocabulary& names = vocabulary();
    if (name == names.getClass || name == names.getStyle || name == names.getId) {
        v.kind = AttributeValue::text;
        v.computed = name == names.getClass   ? widget.getClass().str()
                     : name == names.getStyle ? widget.getStyle().str()
                                              : widget.getId().str();
        return v;
    }
    if (name == names.isHorizontal) {
        if (const std::optional<bool> horizontal = widget.isHorizontal()) {
            v.kind = AttributeValue::truth;
            v.flag = *horizontal;
        }
    }
    return v;
}

}  // namespace

std::uint32_t StyleRule::specificity() const
{
    std::uint32_t s = compoundSpecificity(subject);
    for (const StyleCompound& ancestor : ancestors)
        s += compoundSpecificity(ancestor);
    for (std::int32_t condition : states) {
        if (condition != 2)
            s += 256u;
    }
    return s;
}

bool StyleRule::hasAttributes() const
{
    if (!subject.attributes.empty())
        return true;
    for (const StyleCompound& ancestor : ancestors) {
        if (!ancestor.attributes.empty())
            return true;
    }
    return false;
}

bool StyleRule::matchesAttributes(const AttributeConditions& conditions, const Widget& widget)
{
    for (const AttributeTest& test : conditions.tests()) {
        const AttributeValue value = attributeValue(widget, test.name);
        if (value.kind == AttributeValue::none)
            return false;
        for (const AttributeCondition& condition : test.conditions) {
            if (value.kind == AttributeValue::truth) {
                // A truth value compares for equality whatever the code.
                const bool wanted = condition.text == "true" || condition.text == "yes";
                if (wanted != value.flag)
                    return false;
            } else if (!textHolds(condition, value.string())) {
                return false;
            }
        }
    }
    return true;
}

bool StyleRule::matchesCompound(const StyleCompound& compound, const Widget& widget, bool withAttributes)
{
    const vt::symbol none;
    if (!(compound.id == none) && !(compound.id == widget.getId()))
        return false;
    if (!(compound.styleClass == none) && !(compound.styleClass == widget.getStyle()))
        return false;
    if (!(compound.type == none) && !typeMatches(compound.type, widget.getClass()))
        return false;
    return !withAttributes || matchesAttributes(compound.attributes, widget);
}

bool StyleRule::matches(const StyleRule& rule, const Widget& widget, bool withAttributes)
{
    if (!matchesCompound(rule.subject, widget, withAttributes))
        return false;
    if (rule.ancestors.empty())
        return true;
    // `start` is the widget below the first ancestor compound's search; a failed direct-parent step
    // starts that search again one level higher.
    const Widget* start = &widget;
    for (;;) {
        const Widget* last = start;
        bool restart = false;
        for (const StyleCompound& compound : rule.ancestors) {
            const Widget* candidate = last->getParent();
            if (compound.parentOnly) {
                if (candidate == nullptr || !matchesCompound(compound, *candidate, withAttributes)) {
                    restart = true;
                    break;
                }
            } else {
                while (candidate != nullptr && !matchesCompound(compound, *candidate, withAttributes))
                    candidate = candidate->getParent();
                if (candidate == nullptr)
                    return false;
            }
            last = candidate;
        }
        if (!restart)
            return true;
        if (rule.ancestors.front().parentOnly)
            return false;
        start = start->getParent();
        if (start == nullptr)
            return false;
    }
}

bool StyleRule::matchesStates(const StateConditions& conditions, const StateValues& states)
{
    for (std::size_t i = 0; i < conditions.size(); ++i) {
        if (conditions[i] != 2 && (conditions[i] == 1) != states[i])
            return false;
    }
    return true;
}

}  // namespace VT::VWL
