// The carried stylesheet: it loads without a style error, and on the wizard its rules give the
// sizes, places, colours, fonts and frames the window is drawn with.
#include <gtest/gtest.h>

#include "support/UpdaterRig.h"
#include "vt/app/SpinningProgressWheel.h"
#include "vt/vwl/Init.h"
#include "vt/vwl/StyleSheet.h"

using apptest::ScriptedEngine;
using apptest::WizardRig;

namespace {

TEST(UpdaterStyleSheet, LoadsWithoutAStyleError)
{
    apptest::startLibraries();
    std::vector<std::string> errors;
    const std::uint32_t id =
        VT::VWL::addStyleErrorHandler([&](const std::string& m) { errors.push_back(m); });
    VT::VWL::StyleSheet sheet(VT::VWL::getManagerContainer());
    EXPECT_TRUE(sheet.loadResource("FirmwareUpdaterStyles.txt"));
    VT::VWL::removeStyleErrorHandler(id);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

struct Place {
    const char* name;
    const VT::VWL::Widget* widget;
    VT::GP::Rect rect;  // absolute: left, top, right, bottom
};

TEST(UpdaterStyleSheet, TheWizardTakesItsSizesAndPlacesFromTheRules)
{
    ScriptedEngine e;
    WizardRig rig(e);
    rig.connect();
    auto& w = rig.wizard();
    const VT::VWL::Widget* titleBar = w.getAboutButton()->getParent();
    const VT::VWL::Widget* buttonBar = w.getActionButton()->getParent();
    const VT::VWL::Widget* firmwarePanel = w.getDeviceImage()->getParent()->getParent();
    const Place places[] = {
        {"main widget, one column and row beyond the window", &w, {0, 0, 628, 336}},
        {"title panel", titleBar, {9, 9, 618, 47}},
        {"About button (the logo)", w.getAboutButton().get(), {579, 18, 608, 39}},
        {"firmware panel", firmwarePanel, {28, 75, 599, 167}},
        {"updater version field", w.getUpdaterVersionValue().get(), {38, 85, 138, 103}},
        {"installed version field", w.getInstalledVersionValue().get(), {38, 112, 138, 130}},
        {"serial number field", w.getSerialNumberValue().get(), {38, 139, 238, 157}},
        {"device picture, its own 92 pixels wide", w.getDeviceImage().get(), {0, 0, 0, 0}},
        {"information panel", w.getInfoPanel().get(), {28, 185, 598, 256}},
        {"information icon", w.getInfoIcon().get(), {40, 208, 63, 231}},
        {"button panel", buttonBar, {28, 280, 599, 313}},
        {"action button", w.getActionButton().get(), {494, 280, 599, 313}},
        {"quit button", w.getQuitButton().get(), {382, 280, 487, 313}},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        const VT::GP::Rect r = p.widget->getAbsoluteRect();
        if (p.widget == w.getDeviceImage().get()) {
            EXPECT_EQ(r.width(), 92);
            EXPECT_EQ(r.height(), 72);
            continue;
        }
        EXPECT_EQ(r.left, p.rect.left);
        EXPECT_EQ(r.top, p.rect.top);
        EXPECT_EQ(r.right, p.rect.right);
        EXPECT_EQ(r.bottom, p.rect.bottom);
    }
    // The busy wheel takes the icon's place on the updating page.
    rig.click(546, 296);
    rig.tick();
    const VT::GP::Rect wheel = w.getWheel()->getAbsoluteRect();
    EXPECT_EQ(wheel.left, 40);
    EXPECT_EQ(wheel.top, 206);
    EXPECT_EQ(wheel.width(), 22);
    EXPECT_EQ(wheel.height(), 22);
}

int frameOf(const VT::VWL::Widget& w) { return w.getStyleInt(vt::symbol("animation-index"), -1); }

TEST(UpdaterStyleSheet, TheFramesFollowTheWizardsAttributesAndStates)
{
    ScriptedEngine e;
    WizardRig rig(e);
    rig.connect();
    auto& w = rig.wizard();
    struct Case {
        VT::VWL::Widget* widget;
        const char* attribute;
        const char* value;
        int frame;
    };
    const Case cases[] = {
        {w.getInfoPanel().get(), "background", "error", 0},
        {w.getInfoPanel().get(), "background", "ok", 1},
        {w.getInfoPanel().get(), "background", "info", 2},
        {w.getInfoIcon().get(), "icon", "ok", 0},
        {w.getInfoIcon().get(), "icon", "error", 1},
        {w.getInstalledVersionValue().get(), "state", "neutral", 0},
        {w.getInstalledVersionValue().get(), "state", "success", 1},
        {w.getInstalledVersionValue().get(), "state", "fail", 2},
        {w.getWheel().get(), "step", "S0", 0},
        {w.getWheel().get(), "step", "S7", 7},
        {w.getWheel().get(), "step", "S11", 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attribute) + "=" + c.value);
        c.widget->setAttribute(c.attribute, c.value);
        EXPECT_EQ(frameOf(*c.widget), c.frame);
    }
    // A disabled button shows frame 6 in the disabled text colour.
    auto& quit = *w.getQuitButton();
    EXPECT_EQ(frameOf(quit), -1);
    EXPECT_EQ(quit.getStyleColor(vt::symbol("foreground-color"), 0), 0xE6102331u);
    quit.setEnabled(false);
    rig.tick();
    EXPECT_EQ(frameOf(quit), 6);
    EXPECT_EQ(quit.getStyleColor(vt::symbol("foreground-color"), 0), 0xFFB6C3CBu);
}

TEST(UpdaterStyleSheet, ColoursAndFontSizesOfTheWizardsTexts)
{
    ScriptedEngine e;
    WizardRig rig(e);
    rig.connect();
    auto& w = rig.wizard();
    const vt::symbol size("font-size");
    const vt::symbol background("background-color");
    const vt::symbol foreground("foreground-color");
    EXPECT_EQ(w.getStyleColor(background, 0), 0xFFF2F2F2u);
    EXPECT_EQ(w.getInfoLabel()->getStyleColor(foreground, 0), 0xE6102331u);
    EXPECT_EQ(w.getInfoLabel()->getStyleInt(size, 0), 12);
    EXPECT_EQ(w.getActionButton()->getStyleInt(size, 0), 13);
    EXPECT_EQ(w.getUpdaterVersionValue()->getStyleInt(size, 0), 12);
    EXPECT_EQ(w.getDeviceImageOverlay()->getStyleColor(background, 0), 0xD9FFFFFFu);
    EXPECT_EQ(w.getAboutOverlay()->getStyleColor(background, 0), 0x80000000u);
    EXPECT_EQ(w.getAboutTitle()->getStyleInt(size, 0), 16);
    EXPECT_EQ(w.getAboutVersion()->getStyleInt(size, 0), 11);
    EXPECT_EQ(w.getAboutTitle()->getStyleColor(foreground, 0), 0xFF000000u);
    // Every text has a font of its own rule, not the library's default.
    for (const VT::VWL::Widget* t : {static_cast<const VT::VWL::Widget*>(w.getInfoLabel().get()),
                                     static_cast<const VT::VWL::Widget*>(w.getActionButton().get()),
                                     static_cast<const VT::VWL::Widget*>(w.getAboutVersion().get())}) {
        bool found = false;
        EXPECT_NE(t->getStyleFont(vt::symbol("font"), nullptr, &found), nullptr);
        EXPECT_TRUE(found);
    }
}

}  // namespace
