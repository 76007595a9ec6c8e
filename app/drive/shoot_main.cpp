// Development aid: one screenshot of the running updater window on DISPLAY.
#include <cstdio>
#include <cstdlib>

#include "vt/drive/Driver.h"

int main(int argc, char** argv)
{
    vtdrive::Session s(std::getenv("DISPLAY"));
    if (!s.awaitWindow()) {
        return 1;
    }
    const vtdrive::Shot shot = s.shoot();
    std::printf("%s\n", vtdrive::toString(vtdrive::recognise(shot)));
    return vtdrive::savePng(shot, argc > 1 ? argv[1] : "shot.png") ? 0 : 1;
}
