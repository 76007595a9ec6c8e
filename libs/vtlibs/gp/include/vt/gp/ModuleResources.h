#pragma once
// The program's own module and the second source of resources: two process-wide tables of byte
// ranges compiled into the program, asked when the module lacks a resource. Fill them before the
// first lookup; lookups take no lock.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>

#include "os/res/Resource.h"
#include "vt/gp/Symbol.h"

namespace VT::GP {

using ModuleHandle = os::res::ModuleHandle;

// The module the library is linked into.
ModuleHandle getModuleHandle();

// Bytes that stay where they are for the life of the process.
struct ResourceRange {
    const void* data = nullptr;
    std::uint32_t size = 0;
};

struct NumberedResourceKeyHash {
    std::size_t operator()(const std::pair<vt::symbol, std::uint16_t>& key) const noexcept
    {
        return std::hash<vt::symbol>()(key.first) * 31u + key.second;
    }
};

using NamedResourceTable = std::unordered_map<vt::symbol, ResourceRange>;
using NumberedResourceTable =
    std::unordered_map<std::pair<vt::symbol, std::uint16_t>, ResourceRange, NumberedResourceKeyHash>;

// By resource name.
NamedResourceTable& namedResourceTable();
// By type text and resource number.
NumberedResourceTable& numberedResourceTable();

// The range stored for the key; throws std::runtime_error("resource not found") on a miss.
ResourceRange findNamedResource(vt::symbol name);
ResourceRange findNumberedResource(vt::symbol type, std::uint16_t number);

}  // namespace VT::GP
