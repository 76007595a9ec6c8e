#include "vt/vwl/LazyPicture.h"

#include "vt/uia/Picture.h"
#include "vt/uia/PictureScaling.h"

namespace VT::VWL {

LazyPicture::LazyPicture() = default;

LazyPicture::LazyPicture(std::shared_ptr<UIA::Picture> picture)
{
    if (picture)
        m_pictures.emplace(1.0f, std::move(picture));
}

LazyPicture::LazyPicture(const UIA::PictureProperties& description, Loader loader)
    : UIA::PictureProperties(description),
      m_loader(std::move(loader))
{
}

LazyPicture::~LazyPicture() = default;

UIA::Picture* LazyPicture::getPicture(float scale) const
{
    const auto found = m_pictures.find(scale);
    if (found != m_pictures.end())
        return found->second.get();
    if (m_loader) {
        if (std::shared_ptr<UIA::Picture> picture = m_loader(scale)) {
            UIA::Picture* p = picture.get();
            m_pictures.emplace(scale, std::move(picture));
            return p;
        }
    }
    UIA::Picture* base = nullptr;
    const auto one = m_pictures.find(1.0f);
    if (one != m_pictures.end()) {
        base = one->second.get();
    } else if (m_loader && scale != 1.0f) {
        if (std::shared_ptr<UIA::Picture> picture = m_loader(1.0f)) {
            base = picture.get();
            m_pictures.emplace(1.0f, std::move(picture));
        }
    }
    if (base == nullptr)
        return nullptr;
    std::shared_ptr<UIA::Picture> scaled(base->createScaledCopy(scale, true));
    UIA::Picture* p = scaled.get();
    m_pictures.emplace(scale, std::move(scaled));
    return p;
}

}  // namespace VT::VWL
