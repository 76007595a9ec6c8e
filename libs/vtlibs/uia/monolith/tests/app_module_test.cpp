#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vt/gp/Init.h"
#include "vt/uia/AppModule.h"
#include "vt/uia/Application.h"

using namespace VT::UIA;

namespace {

std::vector<std::string> gLog;

// An application that writes down what the module does with it.
class LoggingApp final : public IApplication {
public:
    explicit LoggingApp(bool initResult) : initResult_(initResult) {}
    ~LoggingApp() override { gLog.push_back("app deleted"); }
    void setModule(AppModule* module) override
    {
        gLog.push_back(module ? "app module set" : "app module cleared");
    }
    int run() override
    {
        gLog.push_back("app run");
        return 0;
    }
    bool initialize() override
    {
        gLog.push_back("app initialize");
        return initResult_;
    }
    void shutdown(bool startResult) override
    {
        gLog.push_back(std::string("app shutdown ") + (startResult ? "1" : "0"));
    }
    bool requestQuit() override { return true; }
    void postToUiThread(std::function<void()>) override {}
    void setTimerBasePeriod(std::int32_t) override {}
    std::int32_t getTimerBasePeriod() override { return 40; }

private:
    bool initResult_;
};

// What the next start of a module does.
struct Plan {
    bool attach = true;
    bool appInit = true;
    bool moduleInit = true;
    bool useSetting = false;
};

class TestModule final : public AppModule {
public:
    explicit TestModule(std::string name) : name_(std::move(name)) {}
    bool initialize() override
    {
        gLog.push_back(name_ + " initialize");
        if (plan.attach) {
            setApplication(new LoggingApp(plan.appInit));
        }
        return plan.moduleInit;
    }
    void shutdown(bool startResult) override
    {
        gLog.push_back(name_ + " shutdown " + (startResult ? "1" : "0"));
        releaseApplication();
    }
    bool useLocaleSetting() override { return plan.useSetting; }

    Plan plan;

private:
    std::string name_;
};

// Static, as a program's module is: the first one constructed is the main module.
TestModule gMain("main");
TestModule gSecond("second");

// Answers "Locale" as told, and writes down what it was asked.
class Preferences final : public VT::GP::PreferencesProvider {
public:
    explicit Preferences(std::optional<std::string> locale) : locale_(std::move(locale)) {}
    bool lookup(const char* key, std::string& out, int kind) override
    {
        asked.push_back(std::string(key) + "/" + std::to_string(kind));
        if (!locale_) {
            return false;
        }
        out = *locale_;
        return true;
    }
    void flush() override {}
    static inline std::vector<std::string> asked;

private:
    std::optional<std::string> locale_;
};

class ModuleRunner : public ::testing::Test {
protected:
    void SetUp() override
    {
        gLog.clear();
        gMain.plan = Plan{};
        Preferences::asked.clear();
        const char* lcAll = std::getenv("LC_ALL");
        savedLcAll_ = lcAll ? std::optional<std::string>(lcAll) : std::nullopt;
        ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    }
    void TearDown() override
    {
        savedLcAll_ ? ::setenv("LC_ALL", savedLcAll_->c_str(), 1) : ::unsetenv("LC_ALL");
        VT::GP::setPreferencesProvider(nullptr);
        VT::GP::freeTlsSlot();
    }
    std::optional<std::string> savedLcAll_;
};

TEST_F(ModuleRunner, StartsOnlyTheFirstModuleRunsItsApplicationAndShutsDown)
{
    EXPECT_EQ(AppModule::getMainModule(), &gMain);
    runMainModule();
    EXPECT_EQ(gLog, (std::vector<std::string>{"main initialize", "app module set", "app initialize",
                                              "app run", "main shutdown 1", "app shutdown 1",
                                              "app module cleared", "app deleted"}));
    EXPECT_EQ(gMain.getApplication(), nullptr);
    EXPECT_TRUE(gMain.getStartResult());
    EXPECT_TRUE(VT::GP::tlsSlotAllocated());
}

TEST_F(ModuleRunner, AFailedStartSkipsTheLoopAndStillShutsDown)
{
    gMain.plan.appInit = false;
    gMain.plan.moduleInit = false;
    runMainModule();
    // The application's shut-down runs twice: after its failed initialisation and at its release.
    EXPECT_EQ(gLog, (std::vector<std::string>{"main initialize", "app module set", "app initialize",
                                              "app shutdown 0", "main shutdown 0", "app shutdown 0",
                                              "app module cleared", "app deleted"}));
    EXPECT_FALSE(gMain.getStartResult());
}

TEST_F(ModuleRunner, StartWithoutAnApplicationRunsNoLoop)
{
    gMain.plan.attach = false;
    runMainModule();
    EXPECT_EQ(gLog, (std::vector<std::string>{"main initialize", "main shutdown 1"}));
}

TEST_F(ModuleRunner, TheLanguageComesFromThePreferencesOnlyWhenTheModuleAsks)
{
    struct Case {
        bool useSetting;
        std::optional<std::string> preference;
        const char* language;
        std::vector<std::string> asked;
    };
    const std::vector<Case> cases{
        {false, "FRA", "DEU", {}},  // not asked: the system's language (LC_ALL de_DE)
        {true, "FRA", "FRA", {"Locale/2"}},
        {true, std::nullopt, "DEU", {"Locale/2"}},  // nothing found: derived from the system
        {true, "", "DEU", {"Locale/2"}},
    };
    for (const Case& c : cases) {
        Preferences::asked.clear();
        VT::GP::setPreferencesProvider(new Preferences(c.preference));
        gMain.plan.attach = false;
        gMain.plan.useSetting = c.useSetting;
        VT::GP::setLanguageCode("XX");
        ASSERT_TRUE(gMain.start());
        EXPECT_EQ(VT::GP::languageCode(), c.language)
            << c.useSetting << " " << c.preference.value_or("(none)");
        EXPECT_EQ(Preferences::asked, c.asked);
        gMain.shutdown(true);
    }
}

TEST_F(ModuleRunner, ASecondApplicationIsRefusedAndLeftWithTheCaller)
{
    TestModule local("local");
    EXPECT_FALSE(local.setApplication(nullptr));  // no application: nothing attached
    EXPECT_EQ(local.getApplication(), nullptr);
    auto* first = new LoggingApp(true);
    EXPECT_TRUE(local.setApplication(first));
    auto second = std::make_unique<LoggingApp>(true);
    gLog.clear();
    EXPECT_FALSE(local.setApplication(second.get()));
    EXPECT_EQ(local.getApplication(), first);
    EXPECT_TRUE(gLog.empty());  // neither given the module nor initialised
    second.reset();
    gLog.clear();
    // A module destroyed with its application attached releases it.
    {
        TestModule scoped("scoped");
        scoped.setApplication(new LoggingApp(true));
        gLog.clear();
    }
    EXPECT_EQ(gLog, (std::vector<std::string>{"app shutdown 0", "app module cleared", "app deleted"}));
    local.releaseApplication();
}

TEST_F(ModuleRunner, WithoutAVersionBlockTheFileVersionIsThePlaceholder)
{
    std::string out = "Version ";
    EXPECT_FALSE(gMain.getFileVersion(out));
    EXPECT_EQ(out, "Version ?.??.???");
}

}  // namespace
