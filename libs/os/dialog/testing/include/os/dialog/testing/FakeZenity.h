#pragma once
// A stand-in for zenity in a folder of its own: it records its arguments one a line, then runs the
// shell text it was made with (which prints the choice and exits with the verdict).
#include <filesystem>
#include <string>
#include <vector>

namespace os::dialog::testkit {

class FakeZenity {
public:
    explicit FakeZenity(const std::string& body);
    ~FakeZenity();
    FakeZenity(const FakeZenity&) = delete;
    FakeZenity& operator=(const FakeZenity&) = delete;

    const std::string& program() const { return program_; }
    bool ran() const;
    std::vector<std::string> args() const;

private:
    std::filesystem::path dir_;
    std::string program_;
};

}  // namespace os::dialog::testkit
