#pragma once
// The picture value of the stylesheet language: picture properties (frames, nine-slice borders) and a
// loader that decodes the picture on first use for each drawing scale. A value: a copy has the same
// properties and loader and the pictures loaded so far (the pictures themselves are shared).
#include <functional>
#include <map>
#include <memory>

#include "vt/uia/PictureProperties.h"

namespace VT::UIA {
class Picture;
}

namespace VT::VWL {

class LazyPicture : public UIA::PictureProperties {
public:
    using Loader = std::function<std::shared_ptr<UIA::Picture>(float scale)>;

    // No loader, no picture.
    LazyPicture();
    // One ready picture under scale 1.0; a null picture gives none.
    explicit LazyPicture(std::shared_ptr<UIA::Picture> picture);
    LazyPicture(const UIA::PictureProperties& description, Loader loader);
    LazyPicture(const LazyPicture&) = default;
    LazyPicture& operator=(const LazyPicture&) = default;
    ~LazyPicture() override;

    bool hasLoader() const { return static_cast<bool>(m_loader); }
    bool hasPictures() const { return !m_pictures.empty(); }

    // The picture for a drawing scale, loaded on first use; when nothing exists at that scale, a
    // nearest-neighbour copy of the 1.0 picture. Null when there is no picture at all.
    UIA::Picture* getPicture(float scale) const;

private:
    Loader m_loader;
    // Scales compared exactly; filled lazily.
    mutable std::map<float, std::shared_ptr<UIA::Picture>> m_pictures;
};

}  // namespace VT::VWL
