#include "vt/gp/Symbol.h"

#include <array>
#include <cstring>
#include <mutex>

namespace vt {

struct SymbolTable::Impl {
    std::array<SymbolEntry*, bucketCount> buckets{};
    std::mutex lock;
};

SymbolTable::SymbolTable() : impl_(new Impl) {}

SymbolTable& SymbolTable::instance()
{
    // Never destroyed and never emptied: exit handlers and static destructors that make symbols
    // after main returns must still find the entries made before, or equal texts would get
    // different handles.
    static SymbolTable* table = new SymbolTable();
    return *table;
}

std::uint32_t SymbolTable::hashOf(std::string_view text)
{
    std::uint32_t h = 0;
    for (char c : text) {
        if (c == '\0') {
            break;
        }
        h = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c))) + h * 65599u;
    }
    return h;
}

const SymbolEntry* SymbolTable::intern(std::string_view whole)
{
    // The entry keeps the text as it compares: cut at its first NUL, so equal symbols always have
    // equal texts, whichever of them was made first.
    const std::string_view text = whole.substr(0, whole.find('\0'));
    const std::uint32_t h = hashOf(text);
    SymbolEntry*& head = impl_->buckets[h & (bucketCount - 1)];
    std::lock_guard<std::mutex> guard(impl_->lock);
    for (SymbolEntry* e = head; e != nullptr; e = e->next) {
        if (e->hash == h && e->text == text) {
            return e;
        }
    }
    head = new SymbolEntry{head, std::string(text), h};
    return head;
}

const SymbolEntry* SymbolTable::intern(const char* text)
{
    return intern(text != nullptr ? std::string_view(text) : std::string_view());
}

symbol::symbol()
    : entry_([] {
          static const SymbolEntry* const empty = SymbolTable::instance().intern("", 0);
          return empty;
      }())
{
}

bool symbol::equals(const char* text) const
{
    return entry_->text == (text != nullptr ? std::string_view(text) : std::string_view());
}

}  // namespace vt
