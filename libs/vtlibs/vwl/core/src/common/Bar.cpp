#include "vt/vwl/Bar.h"

#include <algorithm>
#include <fmt/format.h>

#include "vt/vwl/Init.h"
#include "vt/vwl/Property.h"
#include "vt/vwl/StyleSheet.h"

namespace VT::VWL {

namespace {
const vt::symbol barClass("Bar");
}

void Bar::setup(std::int32_t direction, const char* styleClass)
{
    if (direction != m_direction) {
        m_direction = direction;
        markDirty();
    }
    setPainter([](Bar& bar, PaintContext& context) { bar.m_drawer.drawBackground(bar, context); });
    setStyle(styleClass);
}

vt::symbol Bar::getClass() const { return barClass; }

bool Bar::horizontal() const
{
    return m_direction == Direction::leftToRight || m_direction == Direction::rightToLeft;
}

std::optional<bool> Bar::isHorizontal() const { return horizontal(); }

void Bar::setDirection(std::int32_t direction)
{
    if (direction == m_direction)
        return;
    m_direction = direction;
    // The "isHorizontal" selector may now match differently.
    dropStyleCaches();
    markSubtreeStyleDirty();
}

void Bar::setSpacing(std::int32_t spacing)
{
    if (spacing == m_spacing)
        return;
    m_spacing = spacing;
    markDirty();
}

void Bar::setFlexibleChild(std::int32_t index)
{
    if (index == m_flexibleChild)
        return;
    m_flexibleChild = index;
    markDirty();
}

void Bar::setAutoBreadth()
{
    m_autoBreadth = [](Bar& bar) { bar.fitToChildren(); };
    setAfterLayout([](Bar& bar) { bar.fitToChildren(); });
}

void Bar::fitToChildren()
{
    const bool across = horizontal();
    std::int64_t largest = 0;
    for (const std::shared_ptr<Widget>& child : getChildren()) {
        if (!child || !child->isEffectivelyVisible())
            continue;
        const Sides& o = child->getOuterMargins();
        const Size s = child->getSize();
        const std::int64_t extent =
            across ? std::int64_t{s.height} + o.top + o.bottom : std::int64_t{s.width} + o.left + o.right;
        largest = std::max(largest, extent);
    }
    const Sides& m = getMargins();
    const Size size = getSize();
    auto clamp = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    if (across)
        setSize(size.width, clamp(largest + m.top + m.bottom));
    else
        setSize(clamp(largest + m.left + m.right), size.height);
}

void Bar::layout()
{
    if (m_autoBreadth)
        m_autoBreadth(*this);
    const auto& children = getChildren();
    if (m_flexibleChild >= 0 && static_cast<std::size_t>(m_flexibleChild) < children.size()) {
        const bool across = horizontal();
        const std::shared_ptr<Widget> flexible = children[static_cast<std::size_t>(m_flexibleChild)];
        std::int64_t used = 0;
        for (const std::shared_ptr<Widget>& child : children) {
            if (child == flexible || !child->isEffectivelyVisible() || child->isPlacedExplicitly())
                continue;
            const Sides& o = child->getOuterMargins();
            const Size s = child->getSize();
            used +=
                across ? std::int64_t{s.width} + o.left + o.right : std::int64_t{s.height} + o.top + o.bottom;
            used += m_spacing;
        }
        const Sides& m = getMargins();
        const Sides& fo = flexible->getOuterMargins();
        const Size size = getSize();
        const Size fs = flexible->getSize();
        const std::int64_t length =
            across ? std::int64_t{size.width} - m.left - m.right - fo.left - fo.right - used
                   : std::int64_t{size.height} - m.top - m.bottom - fo.top - fo.bottom - used;
        const auto l = static_cast<std::int32_t>(std::clamp<std::int64_t>(length, INT32_MIN, INT32_MAX));
        if (across)
            flexible->setSize(l, fs.height);
        else
            flexible->setSize(fs.width, l);
    }
    layoutChildren(m_direction, m_spacing);
}

void Bar::applyStyle()
{
    const Vocabulary& n = vocabulary();
    m_spacing = getStyleInt(n.spacing, m_spacing);
    Widget::applyStyle();
    if (!m_autoBreadth)
        return;
    const vt::symbol breadth = horizontal() ? n.height : n.width;
    const std::vector<const StyleSheet::RuleEntry*> rules = getMatchingRules(*this, breadth);
    if (rules.empty())
        return;
    const StyleRule& rule = *rules.front()->rule;
    const std::string origin = fmt::format("{0}:{1}", rule.source.str(), rule.line);
    notifyStyleError(
        fmt::format("Layout contradiction - {0} of Bar {1} is given at line {2} of the stylesheet but "
                    "also computed automatically by styleBreadthXXX!!!",
                    breadth.str(), getId().str(), origin));
}

}  // namespace VT::VWL
