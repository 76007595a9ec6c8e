#pragma once
// The program's pictures, each at the size, frame count and layout its stylesheet expects (frames
// stacked top to bottom), and the window icon at one of its sizes.
#include <string>
#include <vector>

#include "Raster.h"

namespace assets {

struct Picture {
    std::string name;  // the resource name, "Busywheel.png"
    int frames = 1;
    Raster raster;
};

std::vector<Picture> drawPictures();
Raster drawIcon(int size);

}  // namespace assets
