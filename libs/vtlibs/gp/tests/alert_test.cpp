#include "vt/gp/Alert.h"

#include "os/core/Alert.h"
#include "vt/gp/CompanyName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace VT::GP;

namespace {

struct FakeBox : os::AlertBackend {
    int answer = os::id::ok;
    std::vector<os::AlertRequest> shown;
    bool available() override { return true; }
    int show(const os::AlertRequest& r) override
    {
        shown.push_back(r);
        return answer;
    }
};

class AlertTest : public ::testing::Test {
protected:
    void SetUp() override { os::setAlertBackend(&box); }
    void TearDown() override
    {
        os::setAlertBackend(nullptr);
        setAlertHandler(nullptr);
    }
    FakeBox box;
};

struct StyleCase {
    std::int32_t buttons;
    std::int32_t defaultAnswer;
    std::int32_t icon;
    std::uint32_t style;  // button set | default button | icon
};

TEST_F(AlertTest, CodesBecomeTheSystemStyle)
{
    using namespace os::mb;
    const StyleCase cases[] = {
        {alertOk, answerNone, alertIconNone, ok},
        {alertOkCancel, answerCancel, alertIconError, okCancel | defButton2 | iconError},
        {alertOkCancel, answerOk, alertIconWarning, okCancel | iconWarning},
        {alertYesNo, answerNo, alertIconQuestion, yesNo | defButton2 | iconQuestion},
        {alertYesNo, answerYes, alertIconInformation, yesNo | iconInformation},
        {alertYesNoCancel, answerNo, 0, yesNoCancel | defButton2},
        {alertYesNoCancel, answerCancel, 0, yesNoCancel | defButton3},
        {alertRetryCancel, answerCancel, 0, retryCancel | defButton2},
        {alertRetryCancel, answerIgnore, 0, retryCancel},  // Ignore is no button of the set: Retry stays
        {alertAbortRetryIgnore, answerRetry, 0, abortRetryIgnore | defButton2},
        {alertAbortRetryIgnore, answerIgnore, 0, abortRetryIgnore | defButton3},
        {alertAbortRetryIgnore, answerCancel, 0, abortRetryIgnore},
        {7, answerCancel, 9, ok},  // unknown set: OK alone; unknown icon: none
        {-1, answerNo, -3, ok},
        {alertOk, answerCancel, 5, ok},
    };
    for (const auto& c : cases) {
        box.shown.clear();
        showAlert("text", c.buttons, c.defaultAnswer, c.icon, "caption");
        ASSERT_EQ(box.shown.size(), 1u);
        EXPECT_EQ(box.shown[0].flags, taskModal | setForeground | c.style)
            << "set " << c.buttons << " default " << c.defaultAnswer << " icon " << c.icon;
    }
}

TEST_F(AlertTest, ButtonPressedBecomesTheAnswerCode)
{
    const std::pair<int, std::int32_t> cases[] = {
        {os::id::ok, answerOk},
        {os::id::cancel, answerCancel},
        {os::id::abort, answerAbort},
        {os::id::retry, answerRetry},
        {os::id::ignore, answerIgnore},
        {os::id::yes, answerYes},
        {os::id::no, answerNo},
        {0, answerOk},  // a box that failed answers OK
        {42, answerOk},
    };
    for (auto [pressed, answer] : cases) {
        box.answer = pressed;
        EXPECT_EQ(showAlert("t", alertAbortRetryIgnore, answerNone, 0, nullptr), answer) << pressed;
    }
}

TEST_F(AlertTest, QuitConfirmationShowsYesNoWithNoAsDefault)
{
    const std::string text =
        "An update is currently in progress. Interrupting the update process may damage the "
        "device.\nDo you really want to quit ?";
    setCompanyName("FIRMWARE UPDATER");
    box.answer = os::id::yes;
    EXPECT_EQ(showAlert(text, alertYesNo, answerNo, alertIconQuestion), answerYes);
    box.answer = os::id::no;
    EXPECT_EQ(showAlert(text, alertYesNo, answerNo, alertIconQuestion), answerNo);
    ASSERT_EQ(box.shown.size(), 2u);
    const os::AlertRequest& r = box.shown[0];
    EXPECT_EQ(r.text, text);
    EXPECT_EQ(r.caption, "FIRMWARE UPDATER");
    EXPECT_EQ(r.buttons, (std::vector<int>{os::id::yes, os::id::no}));
    EXPECT_EQ(r.defaultButton, 1u);
    EXPECT_EQ(r.icon, os::AlertIcon::question);
}

TEST_F(AlertTest, CaptionAndTextKeepTheirCharacters)
{
    const char text[] = "Fichier \xC3\xA9\x63rit\0ignored";
    showAlert(text, 14, alertOk, answerOk, alertIconNone, "Mis \xC3\xA0 jour");
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "Fichier \xC3\xA9\x63rit");
    EXPECT_EQ(box.shown[0].caption, "Mis \xC3\xA0 jour");
}

TEST_F(AlertTest, HandlerReplacesTheBoxWithTheCallersValues)
{
    struct Handler : IAlertHandler {
        std::string text;
        std::int32_t buttons = -1, def = -1, icon = -1;
        const char* caption = "unset";
        std::int32_t show(std::string_view t, std::int32_t* b, std::int32_t* d, std::int32_t* i,
                          const char** c) override
        {
            text = t;
            buttons = *b, def = *d, icon = *i, caption = *c;
            *b = alertOk;  // its own copies: changing them changes nothing for the caller
            return 1234;
        }
    } handler;
    EXPECT_EQ(setAlertHandler(&handler), nullptr);
    std::int32_t buttons = alertYesNoCancel;
    EXPECT_EQ(showAlert("ask", buttons, answerCancel, alertIconWarning), 1234);  // answered unchanged
    EXPECT_EQ(buttons, alertYesNoCancel);
    EXPECT_EQ(handler.text, "ask");
    EXPECT_EQ(handler.buttons, alertYesNoCancel);
    EXPECT_EQ(handler.def, answerCancel);
    EXPECT_EQ(handler.icon, alertIconWarning);
    EXPECT_EQ(handler.caption, nullptr);
    EXPECT_TRUE(box.shown.empty());
    EXPECT_EQ(setAlertHandler(nullptr), &handler);
}

TEST(CompanyName, IsTheDefaultCaptionAndKeeps255Bytes)
{
    FakeBox box;
    os::setAlertBackend(&box);
    setCompanyName(nullptr);  // leaves the name as it is
    std::string before = companyName();
    EXPECT_FALSE(before.empty());
    setCompanyName(std::string(300, 'n').c_str());
    EXPECT_EQ(companyName(), std::string(255, 'n'));
    setCompanyName("UPDATER");
    showAlert("t", alertOk, answerOk, alertIconNone);
    os::setAlertBackend(nullptr);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].caption, "UPDATER");
}

TEST(AlertWithoutDisplay, PrintsAndAnswersItsDefault)
{
    ::testing::internal::CaptureStderr();
    std::int32_t answer =
        showAlert("Do you really want to quit ?", alertYesNo, answerNo, alertIconQuestion, "Cap");
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, answerNo);
    EXPECT_NE(err.find("Cap"), std::string::npos) << err;
    EXPECT_NE(err.find("Do you really want to quit ?"), std::string::npos) << err;
}

}  // namespace
