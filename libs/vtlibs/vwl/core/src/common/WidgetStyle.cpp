// How a widget reads the stylesheet: the cascade's winning value for a property, the typed getters,
// restyling (geometry and paint order) and the style record the painters read.
#include <algorithm>
#include <cstdint>
#include <functional>

#include "vt/uia/Picture.h"
#include "vt/vwl/Init.h"
#include "vt/vwl/ManagerContainer.h"
#include "vt/vwl/Pane.h"
#include "vt/vwl/StyleSheet.h"
#include "vt/vwl/Widget.h"

namespace VT::VWL {

StyleSheet* Widget::getStyleSheet() const
{
    if (m_pane == nullptr)
        return nullptr;
    if (StyleSheet* own = m_pane->getOwnStyleSheet())
        return own;
    ManagerContainer* container = getManagerContainer();
    return container ? &container->getStyleSheetManager().currentStyleSheet() : nullptr;
}

namespace {
// Calls `visit` with every candidate of the property that matches with attributes, in order.
template <class Visit> void forEachMatchingRule(const Widget& widget, vt::symbol property, Visit visit)
{
    StyleSheet* sheet = widget.getStyleSheet();
    if (sheet == nullptr)
        return;
    for (const StyleSheet::RuleEntry* entry : sheet->candidateRules(widget, property)) {
        if (!entry->hasAttributes || StyleRule::matches(*entry->rule, widget, true)) {
            if (!visit(*entry))
                return;
        }
    }
}
}  // namespace

std::vector<const StyleSheet::RuleEntry*> getMatchingRules(const Widget& widget, vt::symbol property)
{
    std::vector<const StyleSheet::RuleEntry*> out;
    forEachMatchingRule(widget, property, [&](const StyleSheet::RuleEntry& e) {
        out.push_back(&e);
        return true;
    });
    return out;
}

const PropertyValue* Widget::findStyleValue(vt::symbol property) const
{
    const PropertyValue* found = nullptr;
    std::optional<StateValues> states;
    forEachMatchingRule(*this, property, [&](const StyleSheet::RuleEntry& e) {
        if (!states)
            states = currentStates(*this);
        if (!StyleRule::matchesStates(e.rule->states, *states))
            return true;
        found = e.value;
        return false;
    });
    return found;
}

namespace {
// The getters' reading rules: the value of the getter's kind; "none" for the identifier "no"; else
// the default.
template <class T, class Read> T readStyle(const PropertyValue* v, T fallback, T none, bool* found, Read read)
{
    bool hit = false;
    T result = fallback;
    if (v) {
        if (const auto got = read(*v)) {
            hit = true;
            result = *got;
        } else if (v->isNo()) {
            hit = true;
            result = none;
        }
    }
    if (found)
        *found = hit;
    return result;
}
}  // namespace

std::int32_t Widget::getStyleInt(vt::symbol property, std::int32_t fallback, bool* found) const
{
    return readStyle<std::int32_t>(findStyleValue(property), fallback, 0, found,
                                   [](const PropertyValue& v) { return v.asInt(); });
}

std::uint32_t Widget::getStyleColor(vt::symbol property, std::uint32_t fallback, bool* found) const
{
    return readStyle<std::uint32_t>(findStyleValue(property), fallback, 0u, found,
                                    [](const PropertyValue& v) { return v.asUnsigned(); });
}

UIA::Font* Widget::getStyleFont(vt::symbol property, UIA::Font* fallback, bool* found) const
{
    return readStyle<UIA::Font*>(findStyleValue(property), fallback, nullptr, found,
                                 [](const PropertyValue& v) { return v.asFont(); });
}

std::string Widget::getStyleString(vt::symbol property, const std::string& fallback, bool* found) const
{
    return readStyle<std::string>(findStyleValue(property), fallback, std::string(), found,
                                  [](const PropertyValue& v) { return v.asString(); });
}

bool Widget::getStyleBool(vt::symbol property, bool fallback, bool* found) const
{
    return readStyle<bool>(findStyleValue(property), fallback, false, found,
                           [](const PropertyValue& v) { return v.asBool(); });
}

Widget::Sides Widget::getStyleSides(vt::symbol shorthand, const Sides& current) const
{
    const Vocabulary& n = vocabulary();
    std::array<vt::symbol, 4> sides;  // left, top, right, bottom
    if (shorthand == n.margin) {
        sides = {n.marginLeft, n.marginTop, n.marginRight, n.marginBottom};
    } else if (shorthand == n.outerMargin) {
        sides = {n.outerMarginLeft, n.outerMarginTop, n.outerMarginRight, n.outerMarginBottom};
    } else {
        const std::string& base = shorthand.str();
        sides = {vt::symbol(base + "-left"), vt::symbol(base + "-top"), vt::symbol(base + "-right"),
                 vt::symbol(base + "-bottom")};
    }
    Sides s = current;
    bool found = false;
    const std::int32_t all = getStyleInt(shorthand, 0, &found);
    if (found)
        s = {all, all, all, all};
    s.left = getStyleInt(sides[0], s.left);
    s.right = getStyleInt(sides[2], s.right);
    s.top = getStyleInt(sides[1], s.top);
    s.bottom = getStyleInt(sides[3], s.bottom);
    return s;
}

void Widget::dropStyleCaches()
{
    ManagerContainer* container = getManagerContainer();
    StyleSheet* own = m_pane ? m_pane->getOwnStyleSheet() : nullptr;
    std::function<void(const Widget&)> drop = [&](const Widget& w) {
        if (container)
            container->getStyleSheetManager().dropWidgetCache(&w);
        if (own)
            own->dropWidgetCache(&w);
        for (const std::shared_ptr<Widget>& child : w.m_children)
            drop(*child);
    };
    drop(*this);
}

void Widget::resolveStyle()
{
    ManagerContainer* container = getManagerContainer();
    if (container == nullptr)
        return;
    StyleRecord& record = container->getStyleSheetManager().styleRecord(*this);
    const Vocabulary& n = vocabulary();

    // Refills one list from the matching rules; `take` answers whether the value fits (filling `out`).
    auto fill = [this](auto& list, vt::symbol property, auto take) {
        list.clear();
        forEachMatchingRule(*this, property, [&](const StyleSheet::RuleEntry& e) {
            typename std::decay_t<decltype(list)>::value_type entry{e.rule->states, {}};
            if (take(*e.value, entry.value))
                list.push_back(std::move(entry));
            return true;
        });
    };
    auto unsignedOf = [](Property::eUnit unit) {
        return [unit](const PropertyValue& v, std::uint32_t& out) {
            if (v.isNo()) {
                out = 0;
                return true;
            }
            const std::uint32_t* u = v.asUnsigned();
            if (u == nullptr || v.unit() != unit)
                return false;
            out = *u;
            return true;
        };
    };
    auto intOf = [](const PropertyValue& v, std::int32_t& out) {
        if (v.isNo()) {
            out = 0;
            return true;
        }
        const std::int32_t* i = v.asInt();
        if (i == nullptr || v.unit() != Property::unitNone)
            return false;
        out = *i;
        return true;
    };
    auto pictureOf = [](const PropertyValue& v, LazyPicture& out) {
        if (v.isNo()) {
            out = LazyPicture();
            return true;
        }
        const LazyPicture* p = v.asPicture();
        if (p == nullptr || v.unit() != Property::unitPicture)
            return false;
        out = *p;
        return true;
    };
    auto pointOf = [](const PropertyValue& v, GP::Point& out) {
        if (v.isNo()) {
            out = {};
            return true;
        }
        const GP::Point* p = v.asPoint();
        if (p == nullptr || v.unit() != Property::unitPoint)
            return false;
        out = *p;
        return true;
    };
    auto alignmentOf = [](std::uint32_t (*parse)(std::string_view)) {
        return [parse](const PropertyValue& v, std::uint32_t& out) {
            const std::string* s = v.asString();
            if (s == nullptr || v.unit() != Property::unitString)
                return false;
            out = parse(*s);
            return true;
        };
    };

    for (std::size_t role = 0; role < static_cast<std::size_t>(colorRoleCount); ++role) {
        fill(record.colors[role], n.colors[role], unsignedOf(Property::unitColor));
        fill(record.palettes[role], n.palettes[role], intOf);
    }
    fill(record.fonts, n.font, [](const PropertyValue& v, UIA::Font*& out) {
        if (v.isNo()) {
            out = nullptr;
            return true;
        }
        UIA::Font* const* f = v.asFont();
        if (f == nullptr || v.unit() != Property::unitFont)
            return false;
        out = *f;
        return true;
    });
    fill(record.horizontalAlignment, n.horizontalAlignment, alignmentOf(&parseHorizontalAlignment));
    fill(record.verticalAlignment, n.verticalAlignment, alignmentOf(&parseVerticalAlignment));
    fill(record.pictures, n.picture, pictureOf);
    fill(record.animationIndexes, n.animationIndex, intOf);
    fill(record.dyeMaskPictures, n.dyeMaskPicture, pictureOf);
    fill(record.dyeMaskAnimationIndexes, n.dyeMaskAnimationIndex, intOf);
    fill(record.pictureDisplacements, n.pictureDisplacement, pointOf);
    fill(record.textDisplacements, n.textDisplacement, pointOf);
    fill(record.pictureIncludesMargins, n.pictureIncludesMargin, [](const PropertyValue& v, bool& out) {
        const std::optional<bool> b = v.asBool();
        if (!b)
            return false;
        out = *b;
        return true;
    });
}

namespace {
// A size from a picture and margins that any stylesheet may make huge, kept within 32 bits.
std::int32_t saturated(std::int64_t a, std::int64_t b, std::int64_t c)
{
    const std::int64_t sum = a + b + c;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
}
}  // namespace

void Widget::applyStyle()
{
    const Vocabulary& n = vocabulary();
    resolveStyle();
    m_margins = getStyleSides(n.margin, m_margins);
    m_outerMargins = getStyleSides(n.outerMargin, m_outerMargins);
    m_minimumSize.width = getStyleInt(n.minWidth, m_minimumSize.width);
    m_maximumSize.width = getStyleInt(n.maxWidth, m_maximumSize.width);
    m_minimumSize.height = getStyleInt(n.minHeight, m_minimumSize.height);
    m_maximumSize.height = getStyleInt(n.maxHeight, m_maximumSize.height);
    bool found = false;
    const std::int32_t width = getStyleInt(n.width, 0, &found);
    if (found)
        m_minimumSize.width = m_maximumSize.width = width;
    const std::int32_t height = getStyleInt(n.height, 0, &found);
    if (found)
        m_minimumSize.height = m_maximumSize.height = height;
    const bool after = getStyleBool(n.drawForeground, false, &found);
    if (found)
        m_flags = (m_flags & ~(flagPaintBeforeChildren | flagPaintAfterChildren)) |
                  (after ? flagPaintAfterChildren : flagPaintBeforeChildren);

    // A picture without nine-slice borders in a direction fixes the size in that direction.
    const PropertyValue* pictureValue = findStyleValue(n.picture);
    const LazyPicture* lazy = pictureValue ? pictureValue->asPicture() : nullptr;
    if (lazy && (lazy->hasLoader() || lazy->hasPictures())) {
        if (const UIA::Picture* picture = lazy->getPicture(1.0f)) {
            const bool includesMargin = getStyleBool(n.pictureIncludesMargin, false);
            if ((picture->getMarginFlags() & UIA::PictureProperties::fixedTopBottomFlag) == 0) {
                const std::int32_t h =
                    saturated(picture->getFrameHeight(), includesMargin ? 0 : m_margins.top,
                              includesMargin ? 0 : m_margins.bottom);
                m_minimumSize.height = m_maximumSize.height = h;
            }
            if ((picture->getMarginFlags() & UIA::PictureProperties::fixedLeftRightFlag) == 0) {
                const std::int32_t w =
                    saturated(picture->getFrameWidth(), includesMargin ? 0 : m_margins.left,
                              includesMargin ? 0 : m_margins.right);
                m_minimumSize.width = m_maximumSize.width = w;
            }
        }
    }
    setSize(m_size.width, m_size.height);

    bool foundX = false;
    bool foundY = false;
    const std::int32_t x = getStyleInt(n.x, 0, &foundX);
    const std::int32_t y = getStyleInt(n.y, 0, &foundY);
    if (foundX || foundY) {
        setPosition({x, y});
        m_flags |= flagPlacedExplicitly;
    }
    const std::int32_t z = getStyleInt(n.zIndex, 0, &found);
    if (found && z != m_zIndex) {
        m_zIndex = z;
        if (m_parent) {
            requestLayout();
            m_parent->m_zOrderedChildren.clear();
        }
    }
    m_relayout.store(1);
    m_flags &= ~flagStyleDirty;
}

}  // namespace VT::VWL
