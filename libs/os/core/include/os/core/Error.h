#pragma once
// Error numbers of the platform layer. Callers compare against them and some are part of the
// system's observable behaviour, so each carries the number its Windows counterpart has.
#include <cstdint>

namespace os::error {
inline constexpr std::uint32_t success = 0;
inline constexpr std::uint32_t invalidFunction = 1;
inline constexpr std::uint32_t fileNotFound = 2;
inline constexpr std::uint32_t pathNotFound = 3;
inline constexpr std::uint32_t accessDenied = 5;
inline constexpr std::uint32_t invalidHandle = 6;
inline constexpr std::uint32_t notEnoughMemory = 8;
inline constexpr std::uint32_t invalidData = 13;
inline constexpr std::uint32_t outOfMemory = 14;
inline constexpr std::uint32_t notReady = 21;
inline constexpr std::uint32_t badLength = 24;
inline constexpr std::uint32_t genFailure = 31;
inline constexpr std::uint32_t sharingViolation = 32;
inline constexpr std::uint32_t lockViolation = 33;
inline constexpr std::uint32_t handleEof = 38;
inline constexpr std::uint32_t notSupported = 50;
inline constexpr std::uint32_t fileExists = 80;
inline constexpr std::uint32_t invalidParameter = 87;
inline constexpr std::uint32_t insufficientBuffer = 122;
inline constexpr std::uint32_t busy = 170;
inline constexpr std::uint32_t alreadyExists = 183;
inline constexpr std::uint32_t moreData = 234;
inline constexpr std::uint32_t waitTimeout = 258;
inline constexpr std::uint32_t noMoreItems = 259;
inline constexpr std::uint32_t operationAborted = 995;
inline constexpr std::uint32_t ioIncomplete = 996;
inline constexpr std::uint32_t ioPending = 997;
inline constexpr std::uint32_t noAccess = 998;
inline constexpr std::uint32_t ioDevice = 1117;
inline constexpr std::uint32_t deviceNotConnected = 1167;
inline constexpr std::uint32_t notFound = 1168;
inline constexpr std::uint32_t cancelled = 1223;
inline constexpr std::uint32_t invalidWindowHandle = 1400;
inline constexpr std::uint32_t classAlreadyExists = 1410;
inline constexpr std::uint32_t classDoesNotExist = 1411;
inline constexpr std::uint32_t classHasWindows = 1412;
inline constexpr std::uint32_t timeout = 1460;
}  // namespace os::error
