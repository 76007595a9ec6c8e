#pragma once
// One driver request carried out overlapped with a bounded wait. When the wait is given up the
// request is cancelled and its completion awaited, at most cancelGraceMs: a cancel that does not
// complete by then leaves the request abandoned, never a hung caller. Either way nothing is written
// into the caller's buffers, byte counter or record after this returns: replies go through a
// buffer of the request's own, kept alive for an abandoned request's late completion.
#include <cstdint>

#include "os/core/Event.h"
#include "os/core/Overlapped.h"
#include "os/usb/Driver.h"

namespace VT::VHL2::DETAIL {

// How long a cancelled request may take to complete.
inline constexpr std::uint32_t cancelGraceMs = 500;

// `overlapped.event` must be a manual-reset event; it is reset here. Answers 0, the driver's error,
// 258 (the wait ran out) or 1223 (`abort` was set). `abandoned` (when given) tells whether the
// request was left with the driver because its cancel did not complete: the record then still
// belongs to the driver until the file is closed, and must not be used again.
std::uint32_t sendRequest(os::usb::DeviceFile* file, std::uint32_t code, const void* input,
                          std::uint32_t inputLength, void* output, std::uint32_t outputLength,
                          std::uint32_t* bytesReturned, os::Overlapped& overlapped, std::uint32_t waitMs,
                          os::Event* abort, bool* abandoned = nullptr);

// The same with a record and event of its own and the default wait, for requests sent outside a
// device object (descriptor and driver-information reads).
std::uint32_t sendStandaloneRequest(os::usb::DeviceFile* file, std::uint32_t code, const void* input,
                                    std::uint32_t inputLength, void* output, std::uint32_t outputLength,
                                    std::uint32_t* bytesReturned, bool* abandoned = nullptr);

}  // namespace VT::VHL2::DETAIL
