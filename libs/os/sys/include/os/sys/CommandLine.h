#pragma once
// The process's command line as it was started: the program, then each argument (argv).
#include <string>
#include <vector>

namespace os::sys {

// Empty when the system cannot tell.
std::vector<std::string> commandLineArguments();

}  // namespace os::sys
