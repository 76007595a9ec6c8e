#include "vt/uia/PictureClipScope.h"

#include "vt/uia/Picture.h"

namespace VT::UIA {

PictureClipScope::PictureClipScope(Picture& picture, const GP::Rect& rect)
    : m_picture(picture),
      m_origin(picture.getOrigin()),
      m_clipWasActive(picture.isClipActive()),
      m_clip(picture.getClipRect())
{
    GP::Rect clip = rect;
    if (m_clipWasActive)
        clip.intersect(m_clip);
    m_picture.setClipRect(clip);
}

PictureClipScope::~PictureClipScope()
{
    m_picture.setOrigin(m_origin);
    if (m_clipWasActive)
        m_picture.setClipRect(m_clip);
    else
        m_picture.removeClip();
}

}  // namespace VT::UIA
