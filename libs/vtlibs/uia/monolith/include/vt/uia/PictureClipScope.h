#pragma once
// Limits drawing into a picture to a rectangle (within the clip already active) for the scope's life, then
// gives the picture back its origin and clip as they were.
#include <cstdint>

#include "vt/gp/Rect.h"

namespace VT::UIA {

class Picture;

class PictureClipScope {
public:
    PictureClipScope(Picture& picture, const GP::Rect& rect);
    ~PictureClipScope();
    PictureClipScope(const PictureClipScope&) = delete;
    PictureClipScope& operator=(const PictureClipScope&) = delete;

private:
    Picture& m_picture;
    GP::Point m_origin;
    bool m_clipWasActive;
    GP::Rect m_clip;
};

}  // namespace VT::UIA
