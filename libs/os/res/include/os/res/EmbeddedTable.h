#pragma once
// The record format shared by the build's generated resource file and the lookup. Each generated
// file places one Table in the section below; the linker gathers them between its start and stop
// symbols, so the lookup works before any constructor has run.
#include <cstddef>
#include <cstdint>

#define VT_RES_TABLE_SECTION "vt_res_tables"

namespace os::res::embedded {

struct Entry {
    const char* typeText;      // null for a numbered type
    std::uint16_t typeNumber;  // 0 for a named type
    const char* nameText;      // null for a numbered resource
    std::uint16_t nameNumber;  // 0 for a named resource
    const std::uint8_t* begin;
    const std::uint8_t* end;
};

struct Table {
    const Entry* entries;
    std::size_t count;
};

}  // namespace os::res::embedded
