#include "vt/vwl/StyleSheet.h"

#include <fmt/format.h>

#include "CompositeProperties.h"
#include "vt/gp/Stream.h"
#include "vt/vwl/Init.h"
#include "vt/vwl/ManagerContainer.h"
#include "vt/vwl/StyleParser2.h"
#include "vt/vwl/Widget.h"

namespace VT::VWL {

namespace {
constexpr std::size_t compositeCount = 5;
}

StyleSheet::StyleSheet(ManagerContainer* owner) : m_owner(owner), m_candidateCache(8)
{
    m_candidateCache.max_load_factor(1.0f);
}

StyleSheet::~StyleSheet() = default;

bool StyleSheet::loadString(std::string_view text)
{
    StyleParser2 parser(this);
    const bool loaded = parser.processString(text) && compile(parser);
    clearCandidateCache();
    return loaded;
}

bool StyleSheet::loadResource(const std::string& name)
{
    bool loaded = false;
    if (m_owner) {
        if (const std::shared_ptr<GP::Stream> stream = m_owner->getResourceStream(name, 1, true)) {
            StyleParser2 parser(this);
            parser.setTopLevelName(name);
            loaded = parser.processStream(*stream, name) && compile(parser);
        }
    }
    clearCandidateCache();
    return loaded;
}

void StyleSheet::clearRules()
{
    m_ruleSets.clear();
    m_ruleLists.clear();
    m_rules.clear();
    m_values.clear();
    m_entryCount = 0;
}

bool StyleSheet::compile(const StyleParser2& parser)
{
    // Every selector takes a rule for every declaration: refuse what would not fit in memory before
    // anything is built.
    std::size_t entries = 0;
    for (const StyleBlock& block : parser.styleBlocks()) {
        const std::size_t perSelector = block.declarations.size() + compositeCount;
        if (block.selectors.size() > (maxRuleEntries - entries) / perSelector) {
            notifyStyleError(
                fmt::format("Stylesheet error: {0}:{1} - more than {2} rules, stylesheet not loaded",
                            parser.currentPathText(), block.line, maxRuleEntries));
            return false;
        }
        entries += block.selectors.size() * perSelector;
    }

    clearRules();
    std::vector<const StyleRule*> selectors;
    for (const StyleBlock& block : parser.styleBlocks()) {
        selectors.clear();
        for (const StyleRule& rule : block.selectors) {
            m_rules.push_back(rule);
            selectors.push_back(&m_rules.back());
        }
        for (const StyleDeclaration& declaration : block.declarations)
            addRule(selectors, declaration.name, declaration.value);
        addComposites(block, selectors);
    }
    for (auto& [property, set] : m_ruleSets) {
        std::vector<RuleEntry>& list = m_ruleLists[property];
        list.reserve(set.size());
        for (const auto& [specificity, entry] : set)
            list.push_back(entry);
    }
    m_ruleSets.clear();
    return true;
}

void StyleSheet::addComposites(const StyleBlock& block, const std::vector<const StyleRule*>& selectors)
{
    for (auto& [property, value] : DETAIL::buildComposites(block, m_owner))
        addRule(selectors, property, value);
}

void StyleSheet::addRule(const std::vector<const StyleRule*>& selectors, vt::symbol property,
                         const PropertyValue& value)
{
    m_values.push_back(value);
    const PropertyValue* stored = &m_values.back();
    auto& set = m_ruleSets[property];
    for (const StyleRule* rule : selectors) {
        const std::uint32_t specificity = rule->specificity();
        // A multimap inserts after the entries of an equal key: the earlier rule stays first.
        set.emplace(specificity, RuleEntry{rule, stored, specificity, rule->hasAttributes()});
        ++m_entryCount;
    }
}

const std::vector<StyleSheet::RuleEntry>* StyleSheet::ruleList(vt::symbol property) const
{
    const auto found = m_ruleLists.find(property);
    return found == m_ruleLists.end() ? nullptr : &found->second;
}

const StyleSheet::Candidates& StyleSheet::candidateRules(const Widget& widget, vt::symbol property)
{
    static const Candidates none;
    const std::vector<RuleEntry>* list = ruleList(property);
    if (list == nullptr)
        return none;
    auto [slot, made] = m_candidateCache[&widget].byProperty.try_emplace(property);
    if (made) {
        for (const RuleEntry& entry : *list) {
            if (StyleRule::matches(*entry.rule, widget, false))
                slot->second.push_back(&entry);
        }
    }
    return slot->second;
}

void StyleSheet::dropWidgetCache(const Widget* widget) { m_candidateCache.erase(widget); }

void StyleSheet::clearCandidateCache()
{
    m_candidateCache.clear();
    m_candidateCache.rehash(8);
}

}  // namespace VT::VWL
