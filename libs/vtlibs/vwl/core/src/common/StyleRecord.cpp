#include "vt/vwl/StyleRecord.h"

#include "vt/uia/Font.h"
#include "vt/vwl/Pane.h"
#include "vt/vwl/Widget.h"

namespace VT::VWL {

namespace {
const LazyPicture noPicture;
}

template <class T> const T* StyleRecord::current(const List<T>& list) const
{
    if (list.empty())
        return nullptr;
    const StateValues states = currentStates(*m_widget);
    for (const Entry<T>& entry : list) {
        if (StyleRule::matchesStates(entry.states, states))
            return &entry.value;
    }
    return nullptr;
}

std::uint32_t StyleRecord::color(std::int32_t role, bool border, std::int32_t column) const
{
    const std::int32_t index =
        border ? (role == roleBackground ? roleBackgroundBorder : roleForegroundBorder) : role;
    if (index < 0 || index >= colorRoleCount)
        return 0;
    const std::uint32_t* colour = current(colors[static_cast<std::size_t>(index)]);
    const std::int32_t* paletteNumber = current(palettes[static_cast<std::size_t>(index)]);
    const std::uint32_t plain = colour ? *colour : 0;
    if (paletteNumber && *paletteNumber != 0) {
        if (const Pane* pane = m_widget->getPane()) {
            if (const Widget* root = pane->getRootWidget())
                return root->getStyleColor(paletteColorName(*paletteNumber, column), plain);
        }
    }
    return plain;
}

std::int32_t StyleRecord::palette(std::int32_t role) const
{
    if (role < 0 || role >= colorRoleCount)
        return 0;
    const std::int32_t* p = current(palettes[static_cast<std::size_t>(role)]);
    return p ? *p : 0;
}

UIA::Font* StyleRecord::font() const
{
    UIA::Font* const* chosen = current(fonts);
    UIA::Font* f = chosen ? *chosen : m_defaultFont;
    if (f) {
        const Pane* pane = m_widget->getPane();
        f->setScale(pane ? pane->getScale() : 1.0f);
    }
    return f;
}

std::uint32_t StyleRecord::alignment() const
{
    const std::uint32_t* h = current(horizontalAlignment);
    const std::uint32_t* v = current(verticalAlignment);
    return (h ? *h : Alignment::left) | (v ? *v : Alignment::vcenter);
}

const LazyPicture& StyleRecord::picture() const
{
    const LazyPicture* p = current(pictures);
    return p ? *p : noPicture;
}

const LazyPicture& StyleRecord::dyeMaskPicture() const
{
    const LazyPicture* p = current(dyeMaskPictures);
    return p ? *p : noPicture;
}

std::int32_t StyleRecord::animationIndex() const
{
    const std::int32_t* i = current(animationIndexes);
    return i ? *i : 0;
}

std::int32_t StyleRecord::dyeMaskAnimationIndex() const
{
    const std::int32_t* i = current(dyeMaskAnimationIndexes);
    return i ? *i : 0;
}

GP::Point StyleRecord::pictureDisplacement() const
{
    const GP::Point* p = current(pictureDisplacements);
    return p ? *p : GP::Point{};
}

GP::Point StyleRecord::textDisplacement() const
{
    const GP::Point* p = current(textDisplacements);
    return p ? *p : GP::Point{};
}

bool StyleRecord::pictureIncludesMargin() const
{
    const bool* b = current(pictureIncludesMargins);
    return b ? *b : false;
}

}  // namespace VT::VWL
