#pragma once
// The layer's detail messages (level 1, component "USBDevice"): written only when the log level
// admits detail and the component is switched on.
namespace VT::VHL2::DETAIL {

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void logDetail(const char* format, ...);

}  // namespace VT::VHL2::DETAIL
