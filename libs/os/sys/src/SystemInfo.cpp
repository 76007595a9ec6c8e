#include "os/sys/SystemInfo.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <set>
#include <tuple>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace os::sys {
namespace {

std::optional<std::string> fromEnvironment(const std::string& name)
{
    const char* v = std::getenv(name.c_str());
    if (!v || !*v)
        return std::nullopt;
    return std::string(v);
}

// The first set variable decides, as for the C library's own choice of locale.
std::uint16_t languageFrom(const Environment& env, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (auto v = env(name); v && !v->empty())
            return languageIdOfLocale(*v);
    return languageIdOfLocale("C");
}

std::optional<std::string> readLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line))
        return std::nullopt;
    return line;
}

std::optional<std::uint64_t> readNumber(const std::string& path)
{
    auto line = readLine(path);
    if (!line || line->empty() || !std::isdigit(static_cast<unsigned char>(line->front())))
        return std::nullopt;
    return std::strtoull(line->c_str(), nullptr, 10);
}

// A topology id; -1 stands for "not known" on some machines and is an id like any other here.
std::optional<std::int64_t> readId(const std::string& path)
{
    auto line = readLine(path);
    if (!line || line->empty())
        return std::nullopt;
    char* end = nullptr;
    const long long v = std::strtoll(line->c_str(), &end, 10);
    if (end == line->c_str())
        return std::nullopt;
    return v;
}

}  // namespace

std::optional<KernelVersion> parseKernelRelease(const std::string& release)
{
    if (release.empty() || !std::isdigit(static_cast<unsigned char>(release[0])))
        return std::nullopt;
    KernelVersion v;
    std::uint32_t* parts[] = {&v.major, &v.minor, &v.patch};
    std::size_t p = 0;
    for (std::uint32_t* part : parts) {
        if (p >= release.size() || !std::isdigit(static_cast<unsigned char>(release[p])))
            break;
        std::uint64_t n = 0;
        while (p < release.size() && std::isdigit(static_cast<unsigned char>(release[p]))) {
            n = n * 10 + static_cast<std::uint64_t>(release[p++] - '0');
            if (n > 0xFFFFFFFFu)
                n = 0xFFFFFFFFu;
        }
        *part = static_cast<std::uint32_t>(n);
        if (p >= release.size() || release[p] != '.')
            break;
        ++p;
    }
    return v;
}

std::optional<KernelVersion> kernelVersion()
{
    utsname u{};
    if (::uname(&u) != 0)
        return std::nullopt;
    return parseKernelRelease(u.release);
}

bool isKernelAtLeast(std::uint32_t major, std::uint32_t minor, std::uint32_t patch)
{
    auto v = kernelVersion();
    return v && std::tie(v->major, v->minor, v->patch) >= std::tie(major, minor, patch);
}

bool isCompatProcess()
{
    if (sizeof(void*) != 4)
        return false;
    utsname u{};
    return ::uname(&u) == 0 && std::string(u.machine) == "x86_64";
}

std::uint16_t languageIdOfLocale(const std::string& name)
{
    // Locale language codes and the primary language ids the record's callers know them by.
    struct Language {
        const char* code;
        std::uint16_t primary;
    };
    static constexpr Language languages[] = {
        {"ar", 0x01},    {"bg", 0x02}, {"ca", 0x03}, {"zh", 0x04}, {"cs", 0x05}, {"da", 0x06}, {"de", 0x07},
        {"el", 0x08},    {"en", 0x09}, {"es", 0x0A}, {"fi", 0x0B}, {"fr", 0x0C}, {"he", 0x0D}, {"hu", 0x0E},
        {"is", 0x0F},    {"it", 0x10}, {"ja", 0x11}, {"ko", 0x12}, {"nl", 0x13}, {"nb", 0x14}, {"nn", 0x14},
        {"no", 0x14},    {"pl", 0x15}, {"pt", 0x16}, {"ro", 0x18}, {"ru", 0x19}, {"hr", 0x1A}, {"sk", 0x1B},
        {"sv", 0x1D},    {"th", 0x1E}, {"tr", 0x1F}, {"uk", 0x22}, {"sl", 0x24}, {"et", 0x25}, {"lv", 0x26},
        {"lt", 0x27},    {"vi", 0x2A}, {"c", 0x09},  // the C locale speaks English
        {"posix", 0x09},
    };
    constexpr std::uint16_t defaultSublanguage = 1 << 10;

    std::string code;
    for (char c : name) {
        if (c == '_' || c == '.' || c == '@' || c == '-')
            break;
        code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const Language& l : languages)
        if (code == l.code)
            return static_cast<std::uint16_t>(defaultSublanguage | l.primary);
    return defaultSublanguage;  // neutral
}

std::uint16_t uiLanguageId(const Environment& env)
{
    return languageFrom(env, {"LC_ALL", "LC_MESSAGES", "LANG"});
}

std::uint16_t localeLanguageId(const Environment& env)
{
    return languageFrom(env, {"LC_ALL", "LC_TIME", "LANG"});
}

std::uint16_t uiLanguageId() { return uiLanguageId(fromEnvironment); }

std::uint16_t localeLanguageId() { return localeLanguageId(fromEnvironment); }

std::uint32_t onlineProcessors()
{
    const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<std::uint32_t>(n) : 1u;
}

std::optional<std::string> computerName()
{
    utsname u{};
    if (::uname(&u) != 0 || !u.nodename[0])
        return std::nullopt;
    return std::string(u.nodename);
}

bool isElevated() { return ::geteuid() == 0; }

CpuidRegisters cpuid(std::uint32_t leaf, std::uint32_t subleaf)
{
    CpuidRegisters r;
#if defined(__x86_64__) || defined(__i386__)
    __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
#else
    (void)leaf;
    (void)subleaf;
#endif
    return r;
}

std::uint64_t enabledExtendedStates()
{
#if defined(__x86_64__) || defined(__i386__)
    if (cpuid(0).eax < 1 || !(cpuid(1).ecx & (1u << 27)))
        return 0;  // without OSXSAVE, xgetbv is an invalid instruction
    std::uint32_t lo = 0;
    std::uint32_t hi = 0;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    return (std::uint64_t(hi) << 32) | lo;
#else
    return 0;
#endif
}

bool sseUsable()
{
#if defined(__x86_64__) || defined(__SSE__)
    return true;
#else
    return false;
#endif
}

std::optional<CpuTopology> readCpuTopology(const std::string& cpuRoot)
{
    DIR* dir = ::opendir(cpuRoot.c_str());
    if (!dir)
        return std::nullopt;
    std::set<unsigned long> cpus;  // by number, so the first is cpu0
    while (dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.size() > 3 && name.size() < 12 && name.compare(0, 3, "cpu") == 0 &&
            name.find_first_not_of("0123456789", 3) == std::string::npos)
            cpus.insert(std::stoul(name.substr(3)));
    }
    ::closedir(dir);

    CpuTopology t;
    std::set<std::int64_t> packages;
    std::set<std::tuple<std::int64_t, std::int64_t, std::int64_t>> cores;
    for (unsigned long cpu : cpus) {
        const std::string base = cpuRoot + "/cpu" + std::to_string(cpu);
        if (auto online = readNumber(base + "/online"); online && *online == 0)
            continue;
        auto package = readId(base + "/topology/physical_package_id");
        auto core = readId(base + "/topology/core_id");
        if (!package || !core)
            continue;  // offline processors have no topology
        const std::int64_t die = readId(base + "/topology/die_id").value_or(0);
        packages.insert(*package);
        cores.emplace(*package, die, *core);
        ++t.logicalProcessors;
        if (t.maxMhz == 0)
            t.maxMhz =
                static_cast<std::uint32_t>(readNumber(base + "/cpufreq/cpuinfo_max_freq").value_or(0) / 1000);
    }
    if (t.logicalProcessors == 0)
        return std::nullopt;
    t.packages = static_cast<std::uint32_t>(packages.size());
    t.cores = static_cast<std::uint32_t>(cores.size());
    return t;
}

}  // namespace os::sys
