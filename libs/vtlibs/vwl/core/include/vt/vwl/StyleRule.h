#pragma once
// One selector of a style block: the subject compound (type, style class, identifier, attribute
// conditions), the ancestor compounds nearest first, the interaction-state conditions, and where it was
// written. Matching a widget and the specificity that orders rules live here.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vt/gp/Symbol.h"

namespace VT::VWL {

class Widget;

struct AttibuteSelector {
    // Comparison codes of attribute conditions.
    enum eRule : std::int32_t {
        ruleEquals = 2,      // "="
        ruleBeginsWith = 3,  // "^="
        ruleEndsWith = 4,    // "$="
        ruleContains = 5,    // "*="
        ruleNotEquals = 6,   // "!="
    };
};

struct AttributeCondition {
    std::int32_t rule = AttibuteSelector::ruleEquals;
    std::string text;
};

// Every condition on one attribute name; one text per comparison code.
struct AttributeTest {
    vt::symbol name;
    std::vector<AttributeCondition> conditions;
};

// Conditions by distinct attribute name, all of which must hold.
class AttributeConditions {
public:
    // A later condition of the same name and code replaces the earlier one.
    void add(vt::symbol name, std::int32_t rule, std::string text);
    bool empty() const { return m_tests.empty(); }
    std::size_t nameCount() const { return m_tests.size(); }
    const std::vector<AttributeTest>& tests() const { return m_tests; }

private:
    std::vector<AttributeTest> m_tests;
};

// The interaction states, in the order of a rule's state conditions.
enum eState : std::int32_t {
    stateEnabled = 0,
    stateSelected = 1,
    stateDown = 2,
    stateOver = 3,
    stateFocus = 4,
    stateInput = 5,
    stateDormant = 6,
};
inline constexpr int stateCount = 7;
extern const std::array<const char*, stateCount> stateTable;
// The index of a state name in the table, or -1.
int stateIndex(std::string_view name);

// Per state: 0 the state must be off, 1 on, 2 not given.
using StateConditions = std::array<std::int32_t, stateCount>;
inline constexpr StateConditions noStateConditions = {2, 2, 2, 2, 2, 2, 2};
// A widget's states at one moment.
using StateValues = std::array<bool, stateCount>;
StateValues currentStates(const Widget& widget);

struct StyleCompound {
    vt::symbol type;  // empty: any type
    vt::symbol styleClass;
    vt::symbol id;
    AttributeConditions attributes;
    // For an ancestor: the compound matched just before it (subject side) must be its direct child.
    bool parentOnly = false;
};

class StyleRule {
public:
    StyleCompound subject;
    std::vector<StyleCompound> ancestors;  // nearest first
    StateConditions states = noStateConditions;
    vt::symbol source;
    std::int32_t line = 0;

    // Identifier 0x1000000, class 0x10000, 16 per distinct attribute name and 1 for a type, over the
    // subject and every ancestor, plus 256 per state condition.
    std::uint32_t specificity() const;
    // Some compound has an attribute condition (matching with and without attributes then differ).
    bool hasAttributes() const;

    static bool matchesCompound(const StyleCompound& compound, const Widget& widget, bool withAttributes);
    static bool matchesAttributes(const AttributeConditions& conditions, const Widget& widget);
    // The subject and all ancestors.
    static bool matches(const StyleRule& rule, const Widget& widget, bool withAttributes);
    static bool matchesStates(const StateConditions& conditions, const StateValues& states);
    static bool matchesStates(const StateConditions& conditions, const Widget& widget)
    {
        return matchesStates(conditions, currentStates(widget));
    }
};

}  // namespace VT::VWL
