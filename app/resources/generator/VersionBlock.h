#pragma once
// The program's version block in the system's version-information layout: the fixed file
// information and one string table (language neutral, Unicode) with the given texts.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace assets {

struct VersionNumbers {
    std::uint16_t major = 0, minor = 0, patch = 0, build = 0;
};

std::vector<std::uint8_t> versionBlock(const VersionNumbers& numbers,
                                       const std::vector<std::pair<std::string, std::string>>& strings);

}  // namespace assets
