#include "Globs.h"

namespace os::dialog {

std::vector<std::string> globsOf(const std::string& windowsPattern)
{
    std::vector<std::string> globs;
    std::size_t start = 0;
    while (start <= windowsPattern.size()) {
        std::size_t end = windowsPattern.find(';', start);
        if (end == std::string::npos)
            end = windowsPattern.size();
        std::string glob = windowsPattern.substr(start, end - start);
        while (!glob.empty() && glob.front() == ' ')
            glob.erase(glob.begin());
        while (!glob.empty() && glob.back() == ' ')
            glob.pop_back();
        if (glob == "*.*")
            glob = "*";
        if (!glob.empty())
            globs.push_back(std::move(glob));
        start = end + 1;
    }
    return globs;
}

}  // namespace os::dialog
