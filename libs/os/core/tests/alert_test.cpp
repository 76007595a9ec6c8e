#include "os/core/Alert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ButtonsCase {
    std::uint32_t flags;
    std::vector<int> buttons;
    std::size_t defaultButton;
    os::AlertIcon icon;
};

TEST(AlertRequest, DecodesButtonSetDefaultAndIcon)
{
    using namespace os;
    const ButtonsCase cases[] = {
        {mb::ok, {id::ok}, 0, AlertIcon::none},
        {mb::okCancel | mb::defButton2, {id::ok, id::cancel}, 1, AlertIcon::none},
        {mb::abortRetryIgnore | mb::defButton3 | mb::iconError,
         {id::abort, id::retry, id::ignore},
         2,
         AlertIcon::error},
        {mb::yesNoCancel | mb::iconWarning, {id::yes, id::no, id::cancel}, 0, AlertIcon::warning},
        {mb::yesNo | mb::defButton2 | mb::iconQuestion | mb::taskModal,
         {id::yes, id::no},
         1,
         AlertIcon::question},
        {mb::retryCancel | mb::iconInformation, {id::retry, id::cancel}, 0, AlertIcon::information},
        {mb::yesNo | mb::defButton3, {id::yes, id::no}, 0, AlertIcon::none},  // no third button
        {0x7 | mb::defButton2, {id::ok}, 0, AlertIcon::none},                 // unknown set
        {mb::ok | 0x50, {id::ok}, 0, AlertIcon::none},                        // unknown icon
    };
    for (const auto& c : cases) {
        AlertRequest r = makeAlertRequest("t", "c", c.flags);
        EXPECT_EQ(r.buttons, c.buttons) << std::hex << c.flags;
        EXPECT_EQ(r.defaultButton, c.defaultButton) << std::hex << c.flags;
        EXPECT_EQ(r.icon, c.icon) << std::hex << c.flags;
        EXPECT_EQ(r.flags, c.flags);
    }
}

struct FakeBackend : os::AlertBackend {
    bool up = true;
    int answer = os::id::ok;
    std::vector<os::AlertRequest> shown;
    bool available() override { return up; }
    int show(const os::AlertRequest& r) override
    {
        shown.push_back(r);
        return answer;
    }
};

class MessageBoxTest : public ::testing::Test {
protected:
    void TearDown() override { os::setAlertBackend(nullptr); }
    FakeBackend backend;
};

TEST_F(MessageBoxTest, BackendShowsTheBoxAndAnswers)
{
    ASSERT_EQ(os::setAlertBackend(&backend), nullptr);
    backend.answer = os::id::no;
    EXPECT_EQ(os::messageBox(u"Quit \u00E9?\xD800", u"Cap", os::mb::yesNo | os::mb::defButton2), os::id::no);
    ASSERT_EQ(backend.shown.size(), 1u);
    EXPECT_EQ(backend.shown[0].text, "Quit \xC3\xA9?");  // the lone surrogate is left out
    EXPECT_EQ(backend.shown[0].caption, "Cap");
    EXPECT_EQ(backend.shown[0].defaultButton, 1u);
    EXPECT_EQ(os::setAlertBackend(nullptr), &backend);
}

TEST_F(MessageBoxTest, WithoutDisplayPrintsAndAnswersTheDefaultButton)
{
    struct Case {
        bool installed;
        std::uint32_t flags;
        int answer;
    };
    const Case cases[] = {
        {false, os::mb::yesNo | os::mb::defButton2, os::id::no},
        {false, os::mb::ok, os::id::ok},
        {false, os::mb::abortRetryIgnore | os::mb::defButton3, os::id::ignore},
        {true, os::mb::yesNoCancel, os::id::yes},  // installed but no display
    };
    backend.up = false;
    for (const auto& c : cases) {
        os::setAlertBackend(c.installed ? &backend : nullptr);
        ::testing::internal::CaptureStderr();
        int answer = os::messageBox(u"Something to say", u"The Caption", c.flags);
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(answer, c.answer) << std::hex << c.flags;
        EXPECT_NE(err.find("The Caption"), std::string::npos) << err;
        EXPECT_NE(err.find("Something to say"), std::string::npos) << err;
    }
    EXPECT_TRUE(backend.shown.empty());
}

}  // namespace
