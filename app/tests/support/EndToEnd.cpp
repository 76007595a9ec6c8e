#include "support/EndToEnd.h"

#include <gtest/gtest.h>

#include <thread>

namespace e2e {

const std::string& display()
{
    static const std::string name = os::x11::testkit::Xvfb::shared().name();
    return name;
}

Run start(const std::string& scenario, const std::vector<std::string>& args)
{
    Run run;
    EXPECT_TRUE(os::x11::testkit::Xvfb::shared().running());
    run.program = std::make_unique<vtdrive::Program>(VT_UPDATER_PROGRAM, display(), scenario, args);
    run.session = std::make_unique<vtdrive::Session>(display());
    EXPECT_TRUE(run.program->started());
    EXPECT_TRUE(run.session->connected());
    if (!run.session->awaitWindow()) {
        ADD_FAILURE() << "no window; the program said:\n" << run.program->output();
    }
    return run;
}

int differing(const vtdrive::Shot& shot, const std::vector<std::uint32_t>& rendered, Region r)
{
    if (shot.empty() || rendered.size() != shot.pixels.size()) {
        return -1;
    }
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            n += shot.at(x, y) != rendered[static_cast<std::size_t>(y) * shot.width + x] ? 1 : 0;
        }
    }
    return n;
}

std::string differingBox(const vtdrive::Shot& shot, const std::vector<std::uint32_t>& rendered, Region r)
{
    int l = r.right, t = r.bottom, rr = r.left, b = r.top;
    std::uint32_t seen = 0, drawn = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            const std::uint32_t want = rendered[static_cast<std::size_t>(y) * shot.width + x];
            if (shot.at(x, y) != want) {
                if (l > x || t > y) {
                    seen = shot.at(x, y);
                    drawn = want;
                }
                l = std::min(l, x);
                t = std::min(t, y);
                rr = std::max(rr, x + 1);
                b = std::max(b, y + 1);
            }
        }
    }
    char text[160];
    std::snprintf(text, sizeof text, "(%d,%d)-(%d,%d), e.g. %06x on screen where %06x was drawn", l, t, rr, b,
                  seen, drawn);
    return text;
}

void keep(const vtdrive::Shot& shot, const std::string& what)
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("e2e-") + (info ? info->name() : "test") + "-" + what + ".png";
    for (char& c : name) {
        if (c == '/' || c == ' ') {
            c = '_';
        }
    }
    if (vtdrive::savePng(shot, name)) {
        std::fprintf(stderr, "kept %s\n", name.c_str());
    }
}

// The probes every page passes: the window's size, the title panel's band, and the button panel's
// rows 280 to 313 (a button's rim at its top and bottom rows, the body panel just outside).
void expectGeometry(vtdrive::Session& s, const vtdrive::Shot& shot, bool buttonShown)
{
    EXPECT_TRUE(s.client().fixedAt(s.window(), 627, 335));
    const std::uint32_t background = shot.at(3, 150);
    EXPECT_EQ(background, 0xF2F2F2u) << "the main widget's background";
    EXPECT_NE(shot.at(300, 10), background) << "the title panel from row 9";
    EXPECT_EQ(shot.at(300, 8), background);
    if (buttonShown) {
        auto dark = [](std::uint32_t p) { return vtdrive::red(p) < 215; };
        EXPECT_FALSE(dark(shot.at(520, 278)));
        EXPECT_TRUE(dark(shot.at(520, 280)) || dark(shot.at(520, 281)));
        EXPECT_TRUE(dark(shot.at(520, 312)) || dark(shot.at(520, 313)));
        EXPECT_FALSE(dark(shot.at(520, 315)));
    }
}

// The window settles into the drawn page within a second; the last shot is the verdict.
void expectLooksLike(vtdrive::Session& s, const std::vector<std::uint32_t>& rendered, const char* page,
                     std::initializer_list<Region> regions)
{
    vtdrive::Shot shot;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (;;) {
        shot = s.shoot();
        int total = 0;
        for (const Region& r : regions) {
            total += differing(shot, rendered, r);
        }
        if (total == 0 || std::chrono::steady_clock::now() > deadline) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    int total = 0;
    for (const Region& r : regions) {
        const int n = differing(shot, rendered, r);
        EXPECT_EQ(n, 0) << page << ": pixels that differ in (" << r.left << "," << r.top << ")-(" << r.right
                        << "," << r.bottom << "): " << differingBox(shot, rendered, r);
        total += n;
    }
    if (total != 0) {
        keep(shot, page);
    }
}

namespace {
constexpr int rightX = 546, buttonY = 296;

// The wizard led to the updating page with the simulated device's versions.
struct Led {
    apptest::ScriptedEngine engine;
    std::unique_ptr<apptest::WizardRig> rig;
    explicit Led(bool update = true, const std::string& version = VT_UPDATER_FILE_VERSION)
    {
        rig = std::make_unique<apptest::WizardRig>(engine, "HALDEN PIVRA Q7 G3 UPDATER", version);
        rig->connect();
        if (update) {
            rig->click(rightX, buttonY);
            rig->tick();
        }
    }
};
// Drawn with the pointer resting where the tests leave it, over no button.
std::vector<std::uint32_t> drawnAtRest(apptest::WizardRig& rig)
{
    rig.move(rest.x, rest.y);
    rig.tick();
    return rig.render();
}
}  // namespace

std::vector<std::uint32_t> renderUpdateAvailable()
{
    Led led(false);
    return drawnAtRest(*led.rig);
}

std::vector<std::uint32_t> renderConnect()
{
    apptest::ScriptedEngine e;
    e.rescanAnswers = {false};
    apptest::WizardRig rig(e);
    rig.connect();
    return drawnAtRest(rig);
}

std::vector<std::uint32_t> renderUpToDate()
{
    apptest::ScriptedEngine e;
    e.installed = "0.6.0";
    e.updateAvailable = false;
    apptest::WizardRig rig(e);
    rig.connect();
    return drawnAtRest(rig);
}

std::vector<std::uint32_t> renderSuccess()
{
    Led led;
    led.engine.installed = "0.6.0";
    *led.engine.result = 1;
    led.rig->tick();
    return drawnAtRest(*led.rig);
}

std::vector<std::uint32_t> renderError(int result, const std::string& installedAfter)
{
    Led led;
    led.engine.installed = installedAfter;
    *led.engine.result = result;
    led.rig->tick();
    return drawnAtRest(*led.rig);
}

std::vector<std::uint32_t> renderDfuFailed()
{
    apptest::ScriptedEngine e;
    e.enterAnswers = {false};
    apptest::WizardRig rig(e);
    rig.connect();
    rig.click(rightX, buttonY);
    rig.tick();
    return drawnAtRest(rig);
}

std::vector<std::uint32_t> renderAbout()
{
    Led led(false);
    led.rig->click(593, 28);
    led.rig->tick();
    return drawnAtRest(*led.rig);
}

}  // namespace e2e
