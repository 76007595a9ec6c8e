#pragma once
// The forms format blocks take between clients of the display: Unicode text as UTF-8
// (UTF8_STRING, text/plain;charset=utf-8; Latin-1 STRING read only), file lists as text/uri-list
// of file URIs, and any other registered format as its bytes under its own name.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "os/msg/DataObject.h"

namespace os::x11 {

inline constexpr const char* targetUtf8String = "UTF8_STRING";
inline constexpr const char* targetTextPlainUtf8 = "text/plain;charset=utf-8";
inline constexpr const char* targetString = "STRING";
inline constexpr const char* targetUriList = "text/uri-list";

// The targets a format is read from, best first; registered formats are read under their name.
std::vector<std::string> targetsForFormat(msg::ClipFormat format);

// The targets under which a data object's content is offered to other clients, best first. Only
// text and file lists leave the process.
std::vector<std::string> offeredTargets(msg::DataObject& data);

// The bytes of one offered target, or nothing when the object cannot give them.
std::optional<std::vector<unsigned char>> renderTarget(msg::DataObject& data, const std::string& target);

// A block of `format` from the bytes another client gave for `target`: the null block when they
// give nothing of it (a URI list without a local file, say).
msg::GlobalBlock blockFromTarget(msg::ClipFormat format, const std::string& target,
                                 std::span<const unsigned char> bytes);

}  // namespace os::x11
