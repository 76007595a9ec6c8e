// The run command's walk-through without a desktop: starts a private X server, runs the updater on it
// with a simulated device, takes it through a whole update by clicking as a user would, writes a
// screenshot of every page it passes, and prints their paths and the result.
// Usage: vt-updater-walk <program> <screenshot folder> [scenario] [program arguments...]
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "vt/drive/Driver.h"

using namespace vtdrive;

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <program> <screenshot folder> [scenario] [program arguments...]\n",
                     argv[0]);
        return 2;
    }
    const std::string program = argv[1];
    const std::string folder = argv[2];
    const std::string scenario = argc > 3 ? argv[3] : "normal";
    const std::vector<std::string> args(argv + std::min(argc, 4), argv + argc);

    os::x11::testkit::Xvfb server;
    if (!server.running()) {
        std::fprintf(stderr, "The X server (Xvfb) did not start: install it with scripts/setup.\n");
        return 1;
    }
    std::printf("A private X server (Xvfb %s) shows the window; the walk clicks through it.\n",
                server.name().c_str());
    Program updater(program, server.name(), scenario, args);
    Session session(server.name());
    if (!updater.started() || !session.connected() || !session.awaitWindow()) {
        std::fprintf(stderr, "The updater's window did not appear.\n%s", updater.output().c_str());
        return 1;
    }

    int shots = 0;
    Page last = Page::unknown;
    Page final = Page::unknown;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    auto changed = std::chrono::steady_clock::now();
    bool keptUnknown = false;
    while (updater.running() && std::chrono::steady_clock::now() < deadline) {
        Shot shot = session.shoot();
        const Page page = recognise(shot);
        // A window that shows no page it knows for long is kept for whoever looks into why.
        if (page == Page::unknown && !keptUnknown &&
            std::chrono::steady_clock::now() - changed > std::chrono::seconds(20)) {
            keptUnknown = true;
            const std::string path = folder + "/unrecognised.png";
            if (savePng(shot, path)) {
                std::printf("the window shows no page the walk knows: %s\n", path.c_str());
            }
        }
        if (page == Page::unknown || page == last) {
            std::this_thread::sleep_for(milliseconds(50));
            continue;
        }
        // A page is taken once it has settled: the same page on the next look.
        std::this_thread::sleep_for(milliseconds(150));
        shot = session.shoot();
        if (recognise(shot) != page) {
            continue;
        }
        last = page;
        changed = std::chrono::steady_clock::now();
        const std::string path = folder + "/" + std::to_string(++shots) + "-" + toString(page) + ".png";
        if (savePng(shot, path)) {
            std::printf("page %-17s %s\n", toString(page), path.c_str());
        }
        std::fflush(stdout);
        switch (page) {
        case Page::connect:
        case Page::updateAvailable:
        case Page::dfuFailed:
            session.click(geometry::rightButton);
            break;
        case Page::upToDate:
        case Page::success:
        case Page::error:
            final = page;
            session.click(geometry::rightButton);
            break;
        default:
            break;
        }
    }
    const std::optional<int> code = updater.waitExit(milliseconds(10000));
    if (!code) {
        std::fprintf(stderr, "The updater did not end; it is stopped now.\n%s", updater.output().c_str());
        return 1;
    }
    const char* outcome = final == Page::success    ? "the firmware was updated"
                          : final == Page::upToDate ? "the firmware was already up to date"
                          : final == Page::error    ? "the update failed"
                                                    : "the walk did not reach a result page";
    std::printf("result: %s; the updater ended with exit code %d\n", outcome, *code);
    return final == Page::success && *code == 0 ? 0 : 1;
}
