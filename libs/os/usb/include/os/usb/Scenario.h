#pragma once
// What the simulated devices are and which faults they show, parsed from a scenario text such as
// "normal" or "stall-at=dnload:5,reenum-delay=1500". Items are separated by commas; an item is
// a word or word=value; numbers are decimal or 0x-hexadecimal; "normal" adds nothing. A semicolon
// starts the next device on the bus ("serial=;mode=dfu,serial=" is a target without serial number
// and a second device already in update mode).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace os::usb {

// The requests a fault can aim at, each counted from 0 since the bus started.
enum class RequestKind : std::uint8_t {
    any,               // every control request and port reset
    deviceDescriptor,  // GET_DESCRIPTOR of the device descriptor
    configDescriptor,  // the configuration descriptor the device gives at its n-th enumeration
    string,            // GET_DESCRIPTOR of a string descriptor (index 0 included)
    revision,          // vendor read 0xB3 of a revision word
    vendorWrite,       // paged vendor write 0x1C or 0x1D
    detach,
    dnload,
    getstatus,
    clrstatus,
    getstate,
    abort,
    reset,  // USB port reset
    other,
};
const char* toString(RequestKind kind);

// "<kind>:<n>" the n-th request of that kind; "<kind>" or "<kind>:*" every one; "<n>" the n-th
// request of any kind.
struct RequestSelector {
    RequestKind kind = RequestKind::any;
    std::optional<std::uint32_t> index;  // none: every request of the kind
    bool matches(RequestKind k, std::uint32_t kindIndex, std::uint32_t anyIndex) const;
};

struct Fault {
    enum class Type : std::uint8_t {
        stall,        // stall-at=<sel>: the device stalls the request (a DFU request also enters dfuERROR)
        error,        // error-at=<sel>: the transfer fails with an I/O error, the device never sees it
        shortReply,   // short-at=<sel>[/<bytes>]: the reply is cut to that many bytes (default one less)
        pending,      // pending-at=<sel>[/<ms>]: the reply comes only after ms (default 2000); a cancel
                      //   does not stop it, so a late completion is attempted
        unplug,       // unplug-at=<sel>: the device is unplugged as the request arrives
        dfuStatus,    // status-at=dnload:<n>[/<code>]: the GETSTATUS after that block reports the error
                      //   status (default 3, errWRITE) and dfuERROR
        endlessBusy,  // busy-at=dnload:<n>: the GETSTATUS after that block answers dfuDNBUSY for ever
                      //   (after the zero-length block: manifestation never ends)
        stuck,        // stuck-at=<sel>: the request is never answered and its cancel never completes,
                      //   as with a driver that loses it; only the device's removal or the handle's
                      //   close ends it
    };
    Type type = Type::stall;
    RequestSelector on;
    std::optional<std::uint32_t> argument;
};

struct Scenario {
    // The device.
    std::string serial = "PQ7G3-000417";   // serial=<text>; empty: no serial-number string
    std::optional<std::string> dfuSerial;  // dfu-serial=<text>: another serial in update mode
    std::uint16_t version = 0x0059;        // version=<bcd>: bcdDevice before the update
    std::uint16_t revision0 = 5;           // revisions=<r0>/<r1>: the two revision words
    std::uint16_t revision1 = 5;
    std::uint16_t afterVersion = 0x0060;  // after-version=<bcd>: bcdDevice a complete update installs
    std::uint16_t afterRevision0 = 6;     // after-revisions=<r0>/<r1>
    std::uint16_t afterRevision1 = 6;
    std::uint16_t transferSize = 1024;   // transfer-size=<n>: wTransferSize
    std::uint16_t detachTimeout = 1000;  // detach-timeout=<n>: wDetachTimeOut
    bool manifestationTolerant = true;   // tolerant=0|1
    bool willDetach = true;              // will-detach=0|1: detaches by itself, else waits for a reset
    bool startInUpdateMode = false;      // mode=dfu|normal
    bool startUnplugged = false;         // unplugged
    // plug-after=<ms>: the device starts unplugged and is plugged in that long after the bus started,
    // as a user who connects it while the program runs.
    std::optional<std::uint32_t> plugAfterMs;

    // Timing, in milliseconds of os::Clock.
    std::uint32_t latencyMs = 0;         // latency=<ms>: every reply's delay; 0 answers at once
    std::uint32_t pollMs = 5;            // poll=<ms>: bwPollTimeout of a block being written; 0: never busy
    std::uint32_t manifestMs = 100;      // manifest=<ms>: manifestation time
    std::uint32_t detachDelayMs = 50;    // detach-delay=<ms>: from DETACH to drop-off
    std::uint32_t reenumDelayMs = 1000;  // reenum-delay=<ms>: from drop-off to re-appearance

    // Behaviour faults.
    bool ignoreDetach = false;      // ignore-detach: DETACH is answered and has no effect
    bool noReenumeration = false;   // no-reenum: after DETACH the device drops off and stays away
    bool vanishOnOpen = false;      // vanish-on-open: the device is unplugged at the first open
    bool refuseSecondOpen = false;  // exclusive: an open while another is live fails (busy)
    std::vector<Fault> faults;      // the *-at items; fail-finish is error-at=reset

    // lenient: forgives what a strict DFU 1.1 device does not: a status or state request before
    // the poll time-out it gave is answered (with the time still to wait) instead of stalled, and
    // a device that is not manifestation tolerant restarts its application by itself instead of
    // waiting for the host's USB reset.
    bool lenient = false;
};

// False with a one-line message naming the offending item (cut when long, control characters
// escaped). An empty text is refused. Settings may be given once per device; faults may repeat.
bool parseScenario(std::string_view text, std::vector<Scenario>& devices, std::string& error);
// The same for a text that describes one device.
bool parseScenario(std::string_view text, Scenario& scenario, std::string& error);

}  // namespace os::usb
