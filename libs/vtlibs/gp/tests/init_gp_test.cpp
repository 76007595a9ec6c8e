#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/DeviceNotificationState.h"
#include "common/init_gp.h"
#include "os/core/Debugger.h"
#include "os/core/Thread.h"
#include "os/msg/Ole.h"
#include "os/msg/Window.h"
#include "vt/gp/Alert.h"
#include "vt/gp/CompanyName.h"
#include "vt/gp/DeviceChangeSource.h"
#include "vt/gp/DeviceNotification.h"
#include "vt/gp/FileType.h"
#include "vt/gp/Init.h"
#include "vt/gp/PerThreadOverlapped.h"

using namespace VT::GP;

namespace {

constexpr std::uint32_t appCode = makeApplicationCode("PQ73");

// A source of device changes that never fires.
class QuietSource final : public DeviceChangeSource {
public:
    int subscribe(DeviceInterfaceSink) override { return 1; }
    void unsubscribe(int) override {}
};
QuietSource gQuiet;

// Stands for the user at the alert box: writes the text to standard error and presses OK.
struct EchoingHandler final : IAlertHandler {
    std::int32_t show(std::string_view text, std::int32_t*, std::int32_t*, std::int32_t*,
                      const char**) override
    {
        const std::string out = "<alert>" + std::string(text) + "</alert>";
        (void)!::write(STDERR_FILENO, out.data(), out.size());
        return answerOk;
    }
};
EchoingHandler gEcho;

// The path the assertion reporter names for the start-up's source file.
std::string startupSource()
{
    std::string path = __FILE__;
    path.replace(path.rfind("tests/init_gp_test.cpp"), std::string::npos, "src/common/init_gp.cpp");
    return path;
}

std::string exactly(const std::string& text)
{
    std::string re = "^";
    for (char c : text) {
        if (std::strchr(".[]()*+?{}|^$\\", c)) {
            re += '\\';
        }
        re += c;
    }
    return re + "$";
}

std::string reported(int line)
{
    return exactly("<alert>Error " + startupSource() + ":" + std::to_string(line) + "</alert>");
}

class Foundation : public ::testing::Test {
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        setDeviceChangeSource(&gQuiet);
    }
    void TearDown() override
    {
        shutdown();
        setDeviceChangeSource(nullptr);
    }
};

TEST_F(Foundation, VersionMismatchesEndTheProcessWithTheirLines)
{
    struct Case {
        std::uint32_t api;
        std::uint32_t build;
        int line;
    };
    for (const Case& c :
         {Case{0x2030001, buildVersion, 213}, Case{0, buildVersion, 213}, Case{apiVersion, 0xF0002, 216},
          Case{apiVersion, 0x100001, 219}, Case{apiVersion, 0x0001, 219}, Case{0x1000000, 0x100002, 213}}) {
        EXPECT_EXIT(
            {
                setAlertHandler(&gEcho);
                init(appCode, "PQ73", c.api, c.build);
            },
            ::testing::ExitedWithCode(1), reported(c.line))
            << std::hex << c.api << " " << c.build;
        EXPECT_EXIT(
            {
                setAlertHandler(&gEcho);
                checkVersion(c.api, c.build);
            },
            ::testing::ExitedWithCode(1), reported(c.line));
    }
    checkVersion(apiVersion, buildVersion);  // the library's own versions pass
}

TEST_F(Foundation, ASecondStartEndsTheProcess)
{
    EXPECT_EXIT(
        {
            setAlertHandler(&gEcho);
            if (init(appCode, "PQ73", apiVersion, buildVersion)) {
                init(appCode, "PQ73", apiVersion, buildVersion);
            }
        },
        ::testing::ExitedWithCode(1), reported(62));
}

TEST_F(Foundation, StartStartsEveryServiceAndShutdownUndoesThem)
{
    const int ole = os::msg::oleInitCount();
    const int com = os::msg::comInitCount();
    ASSERT_TRUE(init(appCode, "PQ73 UPDATER", apiVersion, buildVersion));
    EXPECT_TRUE(isInitialised());
    EXPECT_EQ(applicationCode(), appCode);
    EXPECT_EQ(companyName(), "PQ73 UPDATER");
    EXPECT_TRUE(tlsSlotAllocated());
    EXPECT_TRUE(FileTypeRegistry::isRegistered());
    EXPECT_TRUE(deviceNotificationsActive());
    EXPECT_EQ(os::msg::windowTitle(DETAIL::notificationWindow()), "VT-PQ73-DeviceNotificationWindow");
    EXPECT_EQ(mainThreadId(), os::currentThreadId());
    EXPECT_NE(libraryCriticalSection(), nullptr);
    EXPECT_EQ(isElevated(), ::geteuid() == 0);
    EXPECT_EQ(os::msg::oleInitCount(), ole + 1);
    EXPECT_EQ(os::msg::comInitCount(), com + 1);
    const unsigned int key = tlsSlot();

    shutdown();
    EXPECT_FALSE(isInitialised());
    EXPECT_FALSE(tlsSlotAllocated());
    EXPECT_EQ(::pthread_setspecific(key, &key), EINVAL) << "the slot was given back";
    EXPECT_FALSE(FileTypeRegistry::isRegistered());
    EXPECT_FALSE(deviceNotificationsActive());
    EXPECT_EQ(mainThreadId(), 0u);
    EXPECT_EQ(libraryCriticalSection(), nullptr);
    EXPECT_EQ(os::msg::oleInitCount(), ole);
    EXPECT_EQ(os::msg::comInitCount(), com);

    shutdown();  // twice is harmless
    EXPECT_FALSE(isInitialised());
    EXPECT_EQ(os::msg::oleInitCount(), ole);
}

TEST_F(Foundation, ShutdownOfANeverStartedLibraryDoesNothing)
{
    const int ole = os::msg::oleInitCount();
    shutdown();
    EXPECT_FALSE(isInitialised());
    EXPECT_EQ(os::msg::oleInitCount(), ole);
    EXPECT_EQ(os::msg::comInitCount(), 0);
}

TEST_F(Foundation, CompanyNameIsKeptWhenNullAndCutAt255Bytes)
{
    setCompanyName("Earlier");
    ASSERT_TRUE(init(appCode, nullptr, apiVersion, buildVersion));
    EXPECT_EQ(companyName(), "Earlier");
    shutdown();
    const std::string longName(300, 'n');
    ASSERT_TRUE(init(appCode, longName.c_str(), apiVersion, buildVersion));
    EXPECT_EQ(companyName(), longName.substr(0, 255));
}

TEST_F(Foundation, AFailedStartLeavesTheLibraryAsIfNeverStarted)
{
    const int ole = os::msg::oleInitCount();
    allocTlsSlot();  // as the module runner does before start-up
    // The notification window cannot be made: its class name is taken.
    const std::string name = DETAIL::notificationClassName();
    ASSERT_NE(os::msg::registerClass(os::msg::WindowClass{name, &notificationWindowProc, nullptr}), 0);

    EXPECT_FALSE(init(appCode, "PQ73", apiVersion, buildVersion));
    EXPECT_FALSE(isInitialised());
    EXPECT_FALSE(tlsSlotAllocated());
    EXPECT_FALSE(FileTypeRegistry::isRegistered());
    EXPECT_FALSE(deviceNotificationsActive());
    EXPECT_EQ(mainThreadId(), 0u);
    EXPECT_EQ(libraryCriticalSection(), nullptr);
    EXPECT_EQ(os::msg::oleInitCount(), ole) << "OLE is neither started nor stopped on the failure path";
    EXPECT_EQ(os::msg::comInitCount(), 0);

    // Nothing is left half-released: a later start succeeds and stops cleanly.
    ASSERT_TRUE(os::msg::unregisterClass(name));
    ASSERT_TRUE(init(appCode, "PQ73", apiVersion, buildVersion));
    EXPECT_TRUE(deviceNotificationsActive());
    EXPECT_TRUE(tlsSlotAllocated());
    EXPECT_NE(libraryCriticalSection(), nullptr);
    EXPECT_EQ(os::msg::oleInitCount(), ole + 1);
}

TEST_F(Foundation, ADeviceChangeSourceThatCannotBeReachedFailsTheStart)
{
    struct Unreachable final : DeviceChangeSource {
        int subscribe(DeviceInterfaceSink) override
        {
            throw std::runtime_error("no source of device changes");
        }
        void unsubscribe(int) override { ADD_FAILURE() << "nothing was subscribed"; }
    } unreachable;
    setDeviceChangeSource(&unreachable);
    EXPECT_FALSE(init(appCode, "PQ73", apiVersion, buildVersion));
    EXPECT_FALSE(isInitialised());
    EXPECT_FALSE(deviceNotificationsActive());
    EXPECT_FALSE(DETAIL::notificationWindow());
    setDeviceChangeSource(&gQuiet);
    EXPECT_TRUE(init(appCode, "PQ73", apiVersion, buildVersion));
}

TEST_F(Foundation, AShutDownUnderALiveOverlappedTableLeavesTheTableWorking)
{
    std::string said;
    os::ScopedDebuggerStandIn debugger(
        true, [](void* context, std::string_view text) { static_cast<std::string*>(context)->append(text); },
        &said);
    ASSERT_TRUE(init(appCode, "PQ73", apiVersion, buildVersion));
    auto table = std::make_unique<PerThreadOverlapped>(PerThreadOverlapped::eventForSlotB);
    PerThreadOverlapped::Entry* mine = table->get(os::currentThreadId());

    shutdown();  // its writer lock lives in the internal pool: the program goes on
    EXPECT_FALSE(isInitialised());
    EXPECT_NE(said.find("internal pool: released with blocks still in use"), std::string::npos) << said;
    EXPECT_EQ(table->get(os::currentThreadId()), mine);
    PerThreadOverlapped::Entry* theirs = nullptr;
    std::thread other([&] { theirs = table->get(os::currentThreadId()); });  // takes the writer lock
    other.join();
    EXPECT_NE(theirs, nullptr);
    EXPECT_NE(theirs, mine);
    table.reset();
}

// Thread-local slots handed out by a stand-in, so that slot 0 can be seen.
struct FakeTls {
    static inline int nextKey = 0;
    static inline bool exhausted = false;
    static inline int creates = 0;
    static inline std::vector<std::uint32_t> deleted;
    static bool alloc(std::uint32_t& slot)
    {
        ++creates;
        if (exhausted) {
            return false;
        }
        slot = static_cast<std::uint32_t>(nextKey);
        return true;
    }
    static bool free(std::uint32_t slot)
    {
        deleted.push_back(slot);
        return true;
    }
};

class TlsSlot : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeTls::nextKey = 0;
        FakeTls::exhausted = false;
        FakeTls::creates = 0;
        FakeTls::deleted.clear();
        DETAIL::setTlsOps(&ops_);
    }
    void TearDown() override
    {
        freeTlsSlot();
        DETAIL::setTlsOps(nullptr);
    }
    DETAIL::TlsOps ops_{&FakeTls::alloc, &FakeTls::free};
};

TEST_F(TlsSlot, SlotZeroIsFreedBecauseItWasAllocated)
{
    allocTlsSlot();
    allocTlsSlot();
    EXPECT_EQ(FakeTls::creates, 1);
    EXPECT_TRUE(tlsSlotAllocated());
    EXPECT_EQ(tlsSlot(), 0u);
    freeTlsSlot();
    EXPECT_EQ(FakeTls::deleted, std::vector<std::uint32_t>{0});
    EXPECT_FALSE(tlsSlotAllocated());
    freeTlsSlot();
    EXPECT_EQ(FakeTls::deleted.size(), 1u);
}

TEST_F(TlsSlot, NoSlotLeftMeansNoneHeldAndNothingFreed)
{
    FakeTls::nextKey = 5;
    FakeTls::exhausted = true;
    allocTlsSlot();
    EXPECT_FALSE(tlsSlotAllocated());
    EXPECT_EQ(tlsSlot(), 0u);
    freeTlsSlot();
    EXPECT_TRUE(FakeTls::deleted.empty());
    // A later allocation tries again.
    FakeTls::exhausted = false;
    allocTlsSlot();
    EXPECT_TRUE(tlsSlotAllocated());
    EXPECT_EQ(tlsSlot(), 5u);
}

TEST(ProcessState, IsRecordedOnceAndReleasedOnce)
{
    const int com = os::msg::comInitCount();
    ASSERT_TRUE(recordProcessState());
    EXPECT_FALSE(recordProcessState()) << "a main thread is already recorded";
    EXPECT_EQ(os::msg::comInitCount(), com + 1);
    PooledCriticalSection* section = libraryCriticalSection();
    ASSERT_NE(section, nullptr);
    releaseProcessState();
    EXPECT_EQ(mainThreadId(), 0u);
    EXPECT_EQ(libraryCriticalSection(), nullptr);
    EXPECT_EQ(os::msg::comInitCount(), com);
    releaseProcessState();
    EXPECT_EQ(os::msg::comInitCount(), com);
}

// Runs with LC_ALL set to `locale` (or unset), restoring it afterwards.
class LocaleScope {
public:
    explicit LocaleScope(const char* locale)
    {
        if (const char* v = std::getenv("LC_ALL")) {
            saved_ = v;
        }
        if (locale) {
            ::setenv("LC_ALL", locale, 1);
        } else {
            ::unsetenv("LC_ALL");
        }
    }
    ~LocaleScope()
    {
        if (saved_) {
            ::setenv("LC_ALL", saved_->c_str(), 1);
        } else {
            ::unsetenv("LC_ALL");
        }
    }

private:
    std::optional<std::string> saved_;
};

TEST(LanguageCode, DefaultsFollowTheUsersLanguage)
{
    struct Case {
        const char* locale;
        const char* code;
    };
    for (const Case& c : {Case{"de_DE.UTF-8", "DEU"}, Case{"de_AT", "DEU"}, Case{"es_ES.UTF-8", "SPA"},
                          Case{"fr_CA.UTF-8", "FRA"}, Case{"it_IT", "ITA"}, Case{"ja_JP.UTF-8", "JPN"},
                          Case{"pt_BR.UTF-8", "ENG"}, Case{"C", "ENG"}, Case{"en_GB.UTF-8", "ENG"}}) {
        LocaleScope scope(c.locale);
        EXPECT_EQ(setLanguageCode(nullptr), c.code) << c.locale;
        EXPECT_EQ(setLanguageCode(""), c.code) << c.locale;
        EXPECT_EQ(languageCode(), c.code) << c.locale;
    }
}

TEST(LanguageCode, GivenTextIsStoredUncheckedUpTo15Characters)
{
    EXPECT_EQ(setLanguageCode("de"), "de");
    EXPECT_EQ(setLanguageCode("ABCDEFGHIJKLMNOPQRST"), "ABCDEFGHIJKLMNO");
    EXPECT_EQ(languageCode(), "ABCDEFGHIJKLMNO");
}

struct Provider final : PreferencesProvider {
    static inline int flushes = 0;
    static inline int deletes = 0;
    ~Provider() override { ++deletes; }
    bool lookup(const char* key, std::string& out, int kind) override
    {
        if (std::string(key) == "Locale" && kind == 2) {
            out = "fr";
            return true;
        }
        return false;
    }
    void flush() override { ++flushes; }
};

TEST_F(Foundation, PreferencesComeFromTheProviderWhichShutdownFlushesAndReleases)
{
    std::string out = "stale";
    EXPECT_FALSE(getPreference("Locale", "en", out, 2));
    EXPECT_EQ(out, "en");

    ASSERT_TRUE(init(appCode, "PQ73", apiVersion, buildVersion));
    Provider::flushes = Provider::deletes = 0;
    setPreferencesProvider(new Provider);
    EXPECT_TRUE(getPreference("Locale", "en", out, 2));
    EXPECT_EQ(out, "fr");
    EXPECT_FALSE(getPreference("Other", "x", out, 2));
    EXPECT_EQ(out, "x");
    shutdown();
    EXPECT_EQ(Provider::flushes, 1);
    EXPECT_EQ(Provider::deletes, 1);
    EXPECT_FALSE(getPreference("Locale", "en", out, 2));
}

}  // namespace
