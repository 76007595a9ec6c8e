// Loading the updater-sized stylesheet (parse, imports of nothing, compile), and restyling a tree of 200
// widgets after a state change that reaches all of them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "vt/vwl/Init.h"
#include "vt/vwl/ManagerContainer.h"
#include "vt/vwl/Pane.h"
#include "vt/vwl/StyleSheet.h"
#include "vt/vwl/Widget.h"

namespace {

using namespace VT::VWL;

class Node : public Widget {
public:
    explicit Node(const char* type) : m_type(type) {}
    vt::symbol getClass() const override { return m_type; }

private:
    vt::symbol m_type;
};

std::shared_ptr<Node> add(Widget& parent, const char* type, const char* id, const char* styleClass = nullptr)
{
    auto w = std::make_shared<Node>(type);
    if (styleClass)
        w->setStyle(styleClass);
    parent.addChild(w, vt::symbol(id));
    return w;
}

// The wizard's body: information panel, firmware panel with three revision rows, buttons.
void addBody(Widget& main)
{
    auto body = add(main, "Bar", "FirmwareUpdaterBodyPanel");
    auto info = add(*body, "Bar", "FirmwareUpdaterInfoPanel");
    info->setAttribute("background", "info");
    add(*info, "Label", "FirmwareUpdaterInfoPanelIcon")->setAttribute("icon", "error");
    add(*info, "Bar", "FirmwareUpdaterSpinningProgressWheel")->setAttribute("step", "S3");
    auto labelBar = add(*info, "Bar", "FirmwareUpdaterInfoPanelLabelBar");
    add(*labelBar, "MultilineLabel", "FirmwareUpdaterInfoPanelLabel");
    auto firmware = add(*body, "Bar", "FirmwareUpdaterFirmwarePanel");
    auto firmwareBody = add(*firmware, "Bar", "FirmwareUpdaterFirmwarePanelBody");
    auto revisions = add(*firmwareBody, "Bar", "FirmwareUpdaterFirmwarePanelRevisions");
    const char* rows[][2] = {
        {"FirmwareUpdaterNewestFirmwareRevisionLabel", "FirmwareUpdaterNewestFirmwareRevisionValue"},
        {"FirmwareUpdaterInstalledFirmwareRevisionLabel", "FirmwareUpdaterInstalledFirmwareRevisionValue"},
        {"FirmwareUpdaterSerialNumberLabel", "FirmwareUpdaterSerialNumberValue"},
    };
    for (const auto& row : rows) {
        auto r = add(*revisions, "Bar", "FirmwareUpdaterFirmwarePanelRevisionsRow");
        add(*r, "Label", "", row[0]);
        add(*r, "Label", "", row[1])->setAttribute("state", "neutral");
    }
    auto device = add(*firmwareBody, "Bar", "FirmwareUpdaterFirmwarePanelDeviceImage");
    add(*device, "Label", "FirmwareUpdaterFirmwarePanelDeviceImageOverlay");
    auto buttons = add(*body, "Bar", "FirmwareUpdaterButtonPanel");
    add(*buttons, "Button", "FirmwareUpdaterButtonAction")->setAttribute("hasFocus", "true");
    add(*buttons, "Button", "FirmwareUpdaterButtonQuit")->setAttribute("hasFocus", "false");
}

int countWidgets(const Widget& w)
{
    int n = 1;
    for (const auto& c : w.getChildren())
        n += countWidgets(*c);
    return n;
}

int restyle(Widget& w)
{
    int n = 0;
    if (w.getFlags() & Widget::flagStyleDirty) {
        w.applyStyle();
        ++n;
    }
    for (const auto& c : w.getChildren())
        n += restyle(*c);
    return n;
}

struct Library {
    Library()
    {
        init();
        errors = addStyleErrorHandler([this](const std::string& m) { messages.push_back(m); });
    }
    std::uint32_t errors;
    std::vector<std::string> messages;
};

Library& library()
{
    static Library l;
    return l;
}

void BM_LoadUpdaterStylesheet(benchmark::State& state)
{
    library();
    StyleSheet sheet(getManagerContainer());
    bool loaded = false;
    for (auto _ : state) {
        loaded = sheet.loadResource("FirmwareUpdaterStyles.txt");
        benchmark::DoNotOptimize(loaded);
    }
    if (!loaded || !library().messages.empty())
        state.SkipWithError(library().messages.empty() ? "not loaded" : library().messages.front().c_str());
    state.counters["rules"] = static_cast<double>(sheet.ruleEntryCount());
}
BENCHMARK(BM_LoadUpdaterStylesheet)->Unit(benchmark::kMillisecond);

// A comment left open and many comment openers after it: the time grows with the text, not with its
// square.
void BM_LoadWithACommentLeftOpen(benchmark::State& state)
{
    library();
    std::string text = "a { x: 1 }\n";
    for (std::int64_t i = 0; i < state.range(0); ++i)
        text += "/* b { x: 2 }\n";
    StyleSheet sheet(nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(sheet.loadString(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    library().messages.clear();
}
BENCHMARK(BM_LoadWithACommentLeftOpen)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_Restyle200WidgetsAfterAStateChange(benchmark::State& state)
{
    library();
    getStyleSheetManager().setStyleSheet("FirmwareUpdaterStyles.txt");
    Pane pane;
    auto main = std::make_shared<Node>("Bar");
    main->setStyle("FirmwareUpdaterMainWidget");
    pane.setRootWidget(main, vt::symbol("FirmwareUpdaterMainWidget"));
    auto title = add(*main, "Bar", "FirmwareUpdaterTitlePanel");
    add(*title, "Button", "FirmwareUpdaterTitlePanelAbout");
    add(*title, "Label", "FirmwareUpdaterTitlePanelHeadline");
    while (countWidgets(*main) + 23 <= 200)
        addBody(*main);
    while (countWidgets(*main) < 200)
        add(*main, "Label", "FirmwareUpdaterAboutContributorsLine");
    restyle(*main);

    int restyled = 0;
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        main->setAttribute("look", flip ? "a" : "b");
        restyled = restyle(*main);
    }
    if (restyled != 200)
        state.SkipWithError("the state change did not reach every widget");
    state.counters["widgets"] = restyled;
}
BENCHMARK(BM_Restyle200WidgetsAfterAStateChange)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
