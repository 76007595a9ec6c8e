#include "os/sys/CommandLine.h"

#include <fstream>
#include <iterator>

namespace os::sys {

std::vector<std::string> commandLineArguments()
{
    // The kernel keeps the arguments NUL-separated, each with its NUL.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < all.size()) {
        const std::size_t end = all.find('\0', start);
        out.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return out;
}

}  // namespace os::sys
