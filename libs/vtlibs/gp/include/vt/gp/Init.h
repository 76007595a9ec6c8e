#pragma once
// Start-up and shut-down of the foundation library, the caller's identity (application code; the
// company name is in CompanyName.h), the user-interface language code, the thread-local slot, the
// recorded process state and the preferences lookup.
#include <cstdint>
#include <string>

namespace VT::GP {

struct PooledCriticalSection;

// The versions this library is built as; callers pass the ones they were built against.
inline constexpr std::uint32_t apiVersion = 0x2030000;
inline constexpr std::uint32_t buildVersion = 0xF0001;

// Four characters as one value, the first in the most significant byte: "PQ73" -> 0x50513733.
constexpr std::uint32_t makeApplicationCode(const char (&code)[5])
{
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[3]));
}

// Starts the library, once per process, on the thread that will run the message loop. A version
// mismatch or a second start ends the process through the assertion reporter. When a service
// fails to start, everything started is released again and the answer is false; the library is
// then stopped as if never started, and a later init may try again.
bool init(std::uint32_t applicationCode, const char* companyName, std::uint32_t api, std::uint32_t build);
// Undoes start-up, each service only when it was started; safe when never started and twice.
void shutdown();
bool isInitialised();
// Ends the process through the assertion reporter unless the versions are the library's.
void checkVersion(std::uint32_t api, std::uint32_t build);

void setApplicationCode(std::uint32_t code);
// "????" (0x3F3F3F3F) until set.
std::uint32_t applicationCode();

// Stores at most 15 characters of `code` unchanged; null or empty stores the code of the user's
// default language ("DEU", "SPA", "FRA", "ITA", "JPN", otherwise "ENG"). Answers the stored code.
std::string setLanguageCode(const char* code);
std::string languageCode();

// The thread-local slot: allocated once (pthread_key_create), freed by whether it was allocated.
void allocTlsSlot();
void freeTlsSlot();
bool tlsSlotAllocated();
unsigned int tlsSlot();  // meaningful only while allocated

// Elevation (effective user id 0), the main thread and the library's critical section.
bool recordProcessState();
void releaseProcessState();
bool isElevated();
std::uint32_t mainThreadId();  // 0 when not recorded
PooledCriticalSection* libraryCriticalSection();

// A host's store of preferences; owned by the library once registered, flushed and deleted at
// shut-down.
class PreferencesProvider {
public:
    virtual ~PreferencesProvider() = default;
    virtual bool lookup(const char* key, std::string& out, int kind) = 0;
    virtual void flush() = 0;
};
// Registers `provider` (owned from now on), releasing one registered before.
void setPreferencesProvider(PreferencesProvider* provider);
// Asks the provider; without an answer `out` is `defaultValue` and the result false.
bool getPreference(const char* key, const char* defaultValue, std::string& out, int kind);

}  // namespace VT::GP
