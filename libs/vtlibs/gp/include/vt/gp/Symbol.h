#pragma once
// Interned texts: the process keeps one table of unique texts and a symbol is a pointer to its
// text's entry, so symbols of equal texts are the same handle and compare, copy and hash in
// constant time. Entries are never removed; symbols may be made on any thread, at any time of the
// process's life (static initialisers and exit handlers included).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vt {

struct SymbolEntry {
    SymbolEntry* next;  // next entry in the same bucket
    std::string text;
    std::uint32_t hash;
};

class SymbolTable {
public:
    static constexpr std::size_t bucketCount = 4096;

    static SymbolTable& instance();

    // The entry of the text up to its first NUL; the bytes after a NUL take no part. Reads only the
    // bytes of the view.
    const SymbolEntry* intern(std::string_view text);
    // The entry of a NUL-terminated text.
    const SymbolEntry* intern(const char* text);
    const SymbolEntry* intern(const char* chars, std::size_t length)
    {
        return intern(std::string_view(chars, length));
    }

    // h = c + h x 65599 over the bytes up to the first NUL taken as signed 8-bit values, 32-bit
    // wrap-around.
    static std::uint32_t hashOf(std::string_view text);

private:
    SymbolTable();
    struct Impl;
    Impl* impl_;
};

class symbol {
public:
    // The empty text.
    symbol();
    symbol(const std::string& text) : entry_(SymbolTable::instance().intern(std::string_view(text))) {}
    symbol(const char* chars, std::size_t length) : entry_(SymbolTable::instance().intern(chars, length)) {}

    const std::string& str() const { return entry_->text; }
    std::string toString() const { return entry_->text; }
    // True when this symbol's text is exactly the NUL-terminated `text` (null counts as "").
    bool equals(const char* text) const;
    std::uint32_t hash() const { return entry_->hash; }
    const SymbolEntry* entry() const { return entry_; }

    friend bool operator==(symbol a, symbol b) { return a.entry_ == b.entry_; }
    // Orders by handle, not by text: stable within one run only.
    friend bool operator<(symbol a, symbol b)
    {
        return reinterpret_cast<std::uintptr_t>(a.entry_) < reinterpret_cast<std::uintptr_t>(b.entry_);
    }

private:
    const SymbolEntry* entry_;
};

}  // namespace vt

template <> struct std::hash<vt::symbol> {
    std::size_t operator()(vt::symbol s) const noexcept { return s.hash(); }
};
