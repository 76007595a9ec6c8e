#pragma once
// GUID texts in registry form: "{6E2B1F40-7C3D-4A95-B1E8-3D0C5A7F2B61}", hex digits of either case.
#include <string_view>

#include "os/usb/Driver.h"

namespace VT::VHL2::DETAIL {

// False (and `guid` untouched) for any other shape.
bool parseGuidText(std::string_view text, os::usb::Guid& guid);

}  // namespace VT::VHL2::DETAIL
