// This program carries a version block (tests/data/version.bin, made as the build's resource
// compiler lays one out), so its module finds its file version there.
#include <gtest/gtest.h>

#include <string>

#include "vt/uia/AppModule.h"

namespace {

class VersionedModule final : public VT::UIA::AppModule {
public:
    bool initialize() override { return true; }
    void shutdown(bool) override {}
};

TEST(FileVersion, IsReadFromTheProgramsVersionBlockAndAppended)
{
    VersionedModule module;
    std::string out = "v";
    EXPECT_TRUE(module.getFileVersion(out));
    EXPECT_EQ(out, "v2.3.0 (R17)");
}

}  // namespace
