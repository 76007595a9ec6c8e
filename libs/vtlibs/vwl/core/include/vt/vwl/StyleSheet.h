#pragma once
// The compiled rules of one stylesheet: per property, the rule entries in match order (descending
// specificity, earlier rules first among equals), and per widget the cached candidates whose selectors
// match it apart from attributes and states.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vt/gp/Symbol.h"
#include "vt/vwl/PropertyValue.h"
#include "vt/vwl/StyleRule.h"

namespace VT::VWL {

class ManagerContainer;
class StyleParser2;
class Widget;
struct StyleBlock;

class StyleSheet {
public:
    struct RuleEntry {
        const StyleRule* rule;
        const PropertyValue* value;
        std::uint32_t specificity;
        // The selector has attribute conditions, so matching with attributes must be done again.
        bool hasAttributes;
    };
    using Candidates = std::vector<const RuleEntry*>;

    // A stylesheet with more rule entries than this is refused as a whole.
    static constexpr std::size_t maxRuleEntries = 1'000'000;

    explicit StyleSheet(ManagerContainer* owner);
    ~StyleSheet();
    StyleSheet(const StyleSheet&) = delete;
    StyleSheet& operator=(const StyleSheet&) = delete;

    // Each answers whether the rules were replaced; a text that does not parse leaves them as they
    // were. Every attempt empties the candidate cache.
    bool loadString(std::string_view text);
    bool loadResource(const std::string& name);
    // Rebuilds the rules from the parser's blocks (composite properties included).
    bool compile(const StyleParser2& parser);

    // One rule entry per selector (already stored by this stylesheet) into the property's rule set.
    void addRule(const std::vector<const StyleRule*>& selectors, vt::symbol property,
                 const PropertyValue& value);

    // The entries of the property in match order, or null when it has none.
    const std::vector<RuleEntry>* ruleList(vt::symbol property) const;
    // The property's entries whose selectors match the widget without attributes; computed once per
    // widget and property.
    const Candidates& candidateRules(const Widget& widget, vt::symbol property);
    void dropWidgetCache(const Widget* widget);
    void clearCandidateCache();

    ManagerContainer* owner() const { return m_owner; }
    std::size_t ruleEntryCount() const { return m_entryCount; }

private:
    struct WidgetCandidates {
        std::unordered_map<vt::symbol, Candidates> byProperty;
    };
    void clearRules();
    void addComposites(const StyleBlock& block, const std::vector<const StyleRule*>& selectors);

    ManagerContainer* m_owner;
    // The selectors and values the entries point into; stable addresses.
    std::deque<StyleRule> m_rules;
    std::deque<PropertyValue> m_values;
    // Rule sets while compiling: equal specificities keep the order they were added in.
    std::unordered_map<vt::symbol, std::multimap<std::uint32_t, RuleEntry, std::greater<>>> m_ruleSets;
    std::unordered_map<vt::symbol, std::vector<RuleEntry>> m_ruleLists;
    std::size_t m_entryCount = 0;
    std::unordered_map<const Widget*, WidgetCandidates> m_candidateCache;
};

// The widget's candidates for the property whose selectors also match with attributes, in match
// order, states untested; empty without a pane.
std::vector<const StyleSheet::RuleEntry*> getMatchingRules(const Widget& widget, vt::symbol property);

}  // namespace VT::VWL
