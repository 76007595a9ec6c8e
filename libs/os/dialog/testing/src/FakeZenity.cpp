#include "os/dialog/testing/FakeZenity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>

namespace os::dialog::testkit {

namespace fs = std::filesystem;

FakeZenity::FakeZenity(const std::string& body)
{
    static std::atomic<int> count{0};
    dir_ = fs::temp_directory_path() /
           ("vt_zenity_" + std::to_string(::getpid()) + "_" + std::to_string(++count));
    fs::create_directories(dir_);
    program_ = (dir_ / "zenity").string();
    std::ofstream(program_) << "#!/bin/sh\n"
                               "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                            << (dir_ / "args").string() << "'\n"
                            << body << "\n";
    ::chmod(program_.c_str(), 0755);
}

FakeZenity::~FakeZenity()
{
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
}

bool FakeZenity::ran() const { return fs::exists(dir_ / "args"); }

std::vector<std::string> FakeZenity::args() const
{
    std::vector<std::string> lines;
    std::ifstream in(dir_ / "args");
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

}  // namespace os::dialog::testkit
