#include <gtest/gtest.h>

#include "os/core/Thread.h"
#include "os/res/Resource.h"

// This program carries no resources: the lookup must cope with a link that has no resource table.
TEST(FindResource, ProgramWithoutResourcesFindsNothing)
{
    EXPECT_NE(os::res::ownModule(), nullptr);
    os::setLastError(0);
    EXPECT_FALSE(os::res::findResource(nullptr, "anything", "PICTURE").has_value());
    EXPECT_EQ(os::lastError(), os::res::errorDataNotFound);
    EXPECT_FALSE(os::res::findResource(nullptr, std::uint16_t{1}, os::res::typeVersion).has_value());
}
