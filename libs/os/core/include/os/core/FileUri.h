#pragma once
// File URIs and URI lists, the form in which paths cross to other programs of the desktop
// (clipboard and drag data of type text/uri-list, the desktop portal's answers).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace os {

// "file://" and the absolute path with every byte outside the unreserved and path characters
// percent-encoded. Empty for a path that is not absolute or holds a NUL.
std::string fileUriFromPath(std::string_view absolutePath);

// The local path a file URI names. Accepted hosts: none, "localhost" and this machine's name (in
// any case). Nothing for another scheme or host, a relative path, a broken escape, or an escaped
// NUL or '/', which no file name can hold.
std::optional<std::string> pathFromFileUri(std::string_view uri);

// The URIs of a text/uri-list: one a line (CR LF or LF), surrounding blanks dropped, empty lines
// and '#' comments skipped.
std::vector<std::string> parseUriList(std::string_view text);

// The URIs as a text/uri-list: each followed by CR LF.
std::string makeUriList(const std::vector<std::string>& uris);

}  // namespace os
