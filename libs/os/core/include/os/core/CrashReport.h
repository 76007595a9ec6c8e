#pragma once
// The report of a crashing process, where the system would write a minidump: Linux has none, so it
// is a text report of the process, the failing thread and the exception, with the process's mappings
// (small) and also its status and thread list (full), written through to the file.
#include <cstdint>
#include <string>

namespace os {

struct CrashException {
    std::uint32_t code = 0;
    const void* address = nullptr;
};

// Creates or replaces the file (readable by its owner only); false when it cannot be written whole.
// `exception` may be null.
bool writeCrashReport(const std::string& path, bool full, const CrashException* exception);

}  // namespace os
