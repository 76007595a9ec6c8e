#pragma once
// The values a style block builds out of its component declarations: "picture", "dye-mask-picture",
// "picture-displacement", "text-displacement" and "font".
#include <utility>
#include <vector>

#include "vt/gp/Symbol.h"
#include "vt/vwl/PropertyValue.h"

namespace VT::VWL {
class ManagerContainer;
struct StyleBlock;
}  // namespace VT::VWL

namespace VT::VWL::DETAIL {

// In the order they become rules. A component whose value is of the wrong kind (a real number where
// an integer belongs) is left out and reported; one whose unit does not fit is left out silently.
// Without a container, pictures have no loader and fonts are null.
std::vector<std::pair<vt::symbol, PropertyValue>> buildComposites(const StyleBlock& block,
                                                                  ManagerContainer* container);

}  // namespace VT::VWL::DETAIL
