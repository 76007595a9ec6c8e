#pragma once
// Start-up and shut-down of the framework, on the UI thread, after the foundation library's start
// and before its shut-down. The start checks the version handshake (a mismatch ends the process
// through the assertion reporter), registers the five window classes every framework window is
// made from, loads the system cursors, starts the font engine and creates the asynchronous event
// targets' window.
#include <cstdint>

namespace VT::UIA {

// The versions this library is built as; callers pass the ones they were built against.
inline constexpr std::uint32_t apiVersion = 0x4010000;
inline constexpr std::uint32_t buildVersion = 0xF0001;

// False when a step fails or throws; everything started is undone again.
bool initUIA(std::uint32_t api, std::uint32_t build);
// Undoes the start-up; safe after a failed or partial start and without one. Every framework window
// must be gone first: the classes go with it.
void shutdownUIA();

}  // namespace VT::UIA
