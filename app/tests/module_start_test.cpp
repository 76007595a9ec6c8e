// A library that does not start stops the module: no application is made and nothing runs on what
// the library released.
#include <gtest/gtest.h>

#include "vt/app/HPQ7G3UpdaterAppModule.h"
#include "vt/gp/DeviceChangeSource.h"
#include "vt/gp/Init.h"
#include "vt/uia/Application.h"
#include "vt/vwl/Init.h"

namespace {

// A source that refuses every subscription: the foundation's device-change notifier, and with it the
// foundation's start, fails.
class RefusingSource : public VT::GP::DeviceChangeSource {
public:
    int subscribe(VT::GP::DeviceInterfaceSink) override
    {
        ++asked;
        return 0;
    }
    void unsubscribe(int) override {}
    int asked = 0;
};

class RefusedModule : public VT::HPQ7G3UpdaterAppModule {
public:
    RefusingSource source;

protected:
    VT::GP::DeviceChangeSource& deviceChangeSource() override { return source; }
};

TEST(UpdaterModule, AFoundationThatDoesNotStartStopsTheModule)
{
    RefusedModule module;
    ASSERT_EQ(VT::UIA::AppModule::getMainModule(), &module);
    VT::UIA::runMainModule();
    EXPECT_GE(module.source.asked, 1);
    EXPECT_FALSE(module.getStartResult());
    EXPECT_EQ(module.getApplication(), nullptr);
    EXPECT_EQ(module.getEngine(), nullptr);
    EXPECT_EQ(module.getConfig(), nullptr);
    EXPECT_FALSE(VT::GP::isInitialised());
    EXPECT_FALSE(VT::VWL::isInitialised());
}

}  // namespace
