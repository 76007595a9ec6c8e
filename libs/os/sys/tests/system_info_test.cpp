#include "os/sys/SystemInfo.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/utsname.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace os::sys {
namespace {

namespace fs = std::filesystem;

TEST(KernelVersion, ParsedFromTheRelease)
{
    struct Case {
        const char* release;
        std::optional<KernelVersion> expected;
    };
    const Case cases[] = {
        {"6.1.0-18-amd64", KernelVersion{6, 1, 0}},
        {"5.15.153.1-microsoft-standard-WSL2", KernelVersion{5, 15, 153}},
        {"6.8.12", KernelVersion{6, 8, 12}},
        {"4.19", KernelVersion{4, 19, 0}},
        {"3", KernelVersion{3, 0, 0}},
        {"6.1-rc3", KernelVersion{6, 1, 0}},
        {"6..2", KernelVersion{6, 0, 0}},
        {"99999999999.1.1", KernelVersion{0xFFFFFFFF, 1, 1}},
        {"", std::nullopt},
        {"v6.1", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.release);
        const auto v = parseKernelRelease(c.release);
        ASSERT_EQ(v.has_value(), c.expected.has_value());
        if (v) {
            EXPECT_EQ(v->major, c.expected->major);
            EXPECT_EQ(v->minor, c.expected->minor);
            EXPECT_EQ(v->patch, c.expected->patch);
        }
    }
}

TEST(KernelVersion, AtLeastComparesInOrder)
{
    const auto v = kernelVersion();
    ASSERT_TRUE(v);
    utsname u{};
    ASSERT_EQ(::uname(&u), 0);
    EXPECT_EQ(v->major, std::stoul(u.release));
    EXPECT_TRUE(isKernelAtLeast(v->major, v->minor, v->patch));
    EXPECT_TRUE(isKernelAtLeast(v->major, 0, 0));
    EXPECT_FALSE(isKernelAtLeast(v->major, v->minor, v->patch + 1));
    EXPECT_FALSE(isKernelAtLeast(v->major, v->minor + 1, 0));
    EXPECT_TRUE(isKernelAtLeast(v->major - 1, v->minor + 1, v->patch + 1));
    EXPECT_FALSE(isKernelAtLeast(v->major + 1, 0, 0));
}

TEST(Language, LocaleNamesToLanguageIds)
{
    const std::pair<const char*, std::uint16_t> cases[] = {
        {"C", 0x0409},           {"POSIX", 0x0409},       {"C.UTF-8", 0x0409},    {"en_US.UTF-8", 0x0409},
        {"en_GB", 0x0409},       {"fr_FR.UTF-8", 0x040C}, {"fr_CA@euro", 0x040C}, {"de_DE", 0x0407},
        {"ja_JP.eucJP", 0x0411}, {"es", 0x040A},          {"it_IT", 0x0410},      {"nl_NL.UTF-8", 0x0413},
        {"FR_fr", 0x040C},       {"pt-BR", 0x0416},       {"tlh", 0x0400},        {"", 0x0400},
    };
    for (const auto& [name, id] : cases)
        EXPECT_EQ(languageIdOfLocale(name), id) << '"' << name << '"';
}

TEST(Language, FirstSetVariableDecides)
{
    struct Case {
        std::map<std::string, std::string> vars;
        std::uint16_t ui, locale;
    };
    const Case cases[] = {
        {{}, 0x0409, 0x0409},
        {{{"LANG", "de_DE.UTF-8"}}, 0x0407, 0x0407},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR"}, {"LC_TIME", "it_IT"}}, 0x040C, 0x0410},
        {{{"LANG", "de_DE"}, {"LC_MESSAGES", "fr_FR"}, {"LC_TIME", "it_IT"}, {"LC_ALL", "ja_JP"}},
         0x0411,
         0x0411},
        {{{"LANG", "de_DE"}, {"LC_ALL", ""}}, 0x0407, 0x0407},  // empty counts as unset
        {{{"LC_ALL", "C"}, {"LANG", "fr_FR"}}, 0x0409, 0x0409},
        {{{"LC_CTYPE", "fr_FR"}}, 0x0409, 0x0409},
    };
    for (const Case& c : cases) {
        Environment env = [&](const std::string& name) -> std::optional<std::string> {
            auto it = c.vars.find(name);
            return it == c.vars.end() ? std::nullopt : std::optional<std::string>(it->second);
        };
        EXPECT_EQ(uiLanguageId(env), c.ui);
        EXPECT_EQ(localeLanguageId(env), c.locale);
    }
}

class TempTree {
public:
    TempTree()
    {
        std::string tmpl = (fs::temp_directory_path() / "vt-sys-XXXXXX").string();
        root_ = ::mkdtemp(tmpl.data());
    }
    ~TempTree() { fs::remove_all(root_); }
    const fs::path& root() const { return root_; }
    void write(const std::string& relative, const std::string& content) const
    {
        const fs::path p = root_ / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << content;
    }

private:
    fs::path root_;
};

void cpu(const TempTree& t, int n, const char* package, const char* core, const char* online = nullptr,
         const char* die = nullptr)
{
    const std::string base = "cpu" + std::to_string(n);
    t.write(base + "/topology/physical_package_id", std::string(package) + "\n");
    t.write(base + "/topology/core_id", std::string(core) + "\n");
    if (die)
        t.write(base + "/topology/die_id", std::string(die) + "\n");
    if (online)
        t.write(base + "/online", std::string(online) + "\n");
}

TEST(CpuTopology, CountsPackagesCoresAndLogicalProcessors)
{
    TempTree t;
    // Two packages of two cores with two threads each; cpu8 is offline; cpu9 has no topology.
    const char* layout[][2] = {{"0", "0"}, {"0", "0"}, {"0", "1"}, {"0", "1"},
                               {"1", "0"}, {"1", "0"}, {"1", "1"}, {"1", "1"}};
    for (int i = 0; i < 8; ++i)
        cpu(t, i, layout[i][0], layout[i][1], i == 0 ? nullptr : "1");
    cpu(t, 8, "1", "2", "0");
    fs::create_directories(t.root() / "cpu9");
    fs::create_directories(t.root() / "cpufreq");
    fs::create_directories(t.root() / "cpuidle");
    t.write("cpu10/topology/physical_package_id", "0\n");
    t.write("cpu0/cpufreq/cpuinfo_max_freq", "4700000\n");
    t.write("cpu1/cpufreq/cpuinfo_max_freq", "1000\n");

    const auto topo = readCpuTopology(t.root().string());
    ASSERT_TRUE(topo);
    EXPECT_EQ(topo->packages, 2u);
    EXPECT_EQ(topo->cores, 4u);
    EXPECT_EQ(topo->logicalProcessors, 8u);
    EXPECT_EQ(topo->maxMhz, 4700u);  // of the first processor
}

TEST(CpuTopology, DiesAndUnknownIds)
{
    TempTree t;
    // One package, two dies with a core 0 each, and ids of -1.
    cpu(t, 0, "0", "0", nullptr, "0");
    cpu(t, 1, "0", "0", nullptr, "1");
    cpu(t, 2, "-1", "-1");
    const auto topo = readCpuTopology(t.root().string());
    ASSERT_TRUE(topo);
    EXPECT_EQ(topo->packages, 2u);
    EXPECT_EQ(topo->cores, 3u);
    EXPECT_EQ(topo->logicalProcessors, 3u);
    EXPECT_EQ(topo->maxMhz, 0u);
}

TEST(CpuTopology, NothingReadable)
{
    TempTree t;
    EXPECT_FALSE(readCpuTopology((t.root() / "absent").string()));
    fs::create_directories(t.root() / "cpu0");
    t.write("cpu1/topology/core_id", "x\n");
    EXPECT_FALSE(readCpuTopology(t.root().string()));
}

TEST(CpuTopology, ThisMachine)
{
    const auto topo = readCpuTopology();
    if (!topo)
        GTEST_SKIP() << "no processor topology in this machine's sysfs";
    EXPECT_GE(topo->logicalProcessors, topo->cores);
    EXPECT_GE(topo->cores, topo->packages);
    EXPECT_GE(topo->packages, 1u);
    EXPECT_LE(topo->logicalProcessors, onlineProcessors());
}

TEST(Processor, ExtendedStatesOnlyWithOsxsave)
{
    const CpuidRegisters leaf0 = cpuid(0);
#if defined(__x86_64__)
    ASSERT_GE(leaf0.eax, 1u);
    const bool osxsave = (cpuid(1).ecx >> 27) & 1;
    const std::uint64_t xcr0 = enabledExtendedStates();
    if (osxsave)
        EXPECT_EQ(xcr0 & 0x3, 0x3u);  // x87 and SSE state are always saved on x86-64
    else
        EXPECT_EQ(xcr0, 0u);
    EXPECT_TRUE(sseUsable());
#else
    EXPECT_EQ(enabledExtendedStates(), 0u);
#endif
}

TEST(Machine, NamesAndCounts)
{
    utsname u{};
    ASSERT_EQ(::uname(&u), 0);
    EXPECT_EQ(computerName(), std::optional<std::string>(u.nodename));
    EXPECT_GE(onlineProcessors(), 1u);
    EXPECT_FALSE(isCompatProcess());  // this build is 64-bit
}

}  // namespace
}  // namespace os::sys
