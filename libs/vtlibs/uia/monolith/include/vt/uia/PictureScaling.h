#pragma once
// Which picture to use at a drawing scale: the high-resolution file name, and the look-up that falls back
// to the ordinary picture scaled.
#include <functional>
#include <memory>
#include <string>

namespace VT::UIA {

class Picture;

// The name unchanged at scale 1.0; otherwise "@2x" inserted before the extension of the file name, the
// folder part (either separator) joined to it with '/'.
std::string makeHighResolutionName(const std::string& name, float scale);

// The picture for a scale: the high-resolution picture when load finds it (drawn for scale 2, resized for
// any other), else the ordinary picture scaled by nearest neighbour; null only when load finds neither.
// load answers null for a name it does not have.
std::shared_ptr<Picture>
loadPictureForScale(const std::string& name, float scale,
                    const std::function<std::shared_ptr<Picture>(const std::string&)>& load);

}  // namespace VT::UIA
