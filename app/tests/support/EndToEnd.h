#pragma once
// End-to-end tests of the real program on the test program's own X server: the program started on
// a simulated device, its window found, and its screenshots compared with the wizard drawn here,
// without a window, in the page the program should show.
#include <memory>
#include <string>
#include <vector>

#include "support/UpdaterRig.h"
#include "vt/drive/Driver.h"

namespace e2e {

using std::chrono::milliseconds;

// The program with its window up, on the shared server.
struct Run {
    std::unique_ptr<vtdrive::Program> program;
    std::unique_ptr<vtdrive::Session> session;
};
// Fails the test (and answers runs without a window) when the window does not appear.
Run start(const std::string& scenario, const std::vector<std::string>& args = {});
const std::string& display();

// Where the tests leave the pointer before a screenshot is compared: over no button.
inline constexpr vtdrive::geometry::Point rest{300, 60};

struct Region {
    int left, top, right, bottom;
};
// The window's parts the pages change.
inline constexpr Region firmwarePanel{28, 75, 599, 167};
inline constexpr Region infoPanel{28, 185, 598, 256};
inline constexpr Region buttonPanel{28, 280, 599, 313};
inline constexpr Region aboutPanel{89, 31, 539, 305};
inline constexpr Region wholeWindow{0, 0, 627, 335};

// How many pixels of the region differ between the screenshot and the rendering.
int differing(const vtdrive::Shot& shot, const std::vector<std::uint32_t>& rendered, Region region);
// The smallest rectangle that holds every differing pixel of the region, for the failure message.
std::string differingBox(const vtdrive::Shot& shot, const std::vector<std::uint32_t>& rendered,
                         Region region);
// Keeps a screenshot that did not match, for whoever looks into why (named after the test).
void keep(const vtdrive::Shot& shot, const std::string& what);

// The probes every page passes: the window's size, the main widget's background, the title panel
// from row 9, and, with a button shown, a button's rim on rows 280 and 313 with the body panel just
// outside.
void expectGeometry(vtdrive::Session& s, const vtdrive::Shot& shot, bool buttonShown);
// The window settles into the drawn page within a second; the last shot is the verdict, kept when
// it differs.
void expectLooksLike(vtdrive::Session& s, const std::vector<std::uint32_t>& rendered, const char* page,
                     std::initializer_list<Region> regions);

// Renderings of the pages the program reaches on the simulated device's road, drawn here.
std::vector<std::uint32_t> renderUpdateAvailable();
std::vector<std::uint32_t> renderConnect();
std::vector<std::uint32_t> renderUpToDate();
std::vector<std::uint32_t> renderSuccess();
// The error page after a transfer that ended with `result`; the device reporting `installedAfter`
// when it came back.
std::vector<std::uint32_t> renderError(int result, const std::string& installedAfter = "0.5.9");
std::vector<std::uint32_t> renderDfuFailed();
std::vector<std::uint32_t> renderAbout();

}  // namespace e2e
