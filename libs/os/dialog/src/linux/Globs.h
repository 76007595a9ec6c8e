#pragma once
// Windows filter patterns as the desktop's choosers take them: one glob per pattern, with "*.*"
// (every file, on Windows) as "*".
#include <string>
#include <vector>

namespace os::dialog {

std::vector<std::string> globsOf(const std::string& windowsPattern);

}  // namespace os::dialog
