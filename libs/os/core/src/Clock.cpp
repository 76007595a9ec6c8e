#include "os/core/Clock.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <list>
#include <vector>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace os {
namespace {
SteadyClock gSteady;
std::atomic<Clock*> gCurrent{&gSteady};

// Real time a sleeper waits before it looks at the virtual clock again; also the grace after which
// a stalled virtual clock moves by itself while no participant is running; and the longer grace
// after which it moves even though one is (a thread that polls instead of waiting on the clock).
constexpr auto kSlice = std::chrono::milliseconds(1);
constexpr auto kStallGrace = std::chrono::milliseconds(100);
constexpr auto kBusyGrace = std::chrono::seconds(2);

std::uint32_t kernelThreadId() { return static_cast<std::uint32_t>(::syscall(SYS_gettid)); }

// True when the kernel has the thread of this process running or ready to run: it is working (or
// about to) rather than blocked, so a quiet clock is not a stalled one.
bool threadIsRunning(std::uint32_t tid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%u/stat", tid);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char text[512];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) {
        return false;
    }
    text[n] = '\0';
    // "<tid> (<name>) <state> ...": the name may itself hold parentheses.
    const char* nameEnd = std::strrchr(text, ')');
    return nameEnd != nullptr && nameEnd[1] == ' ' && nameEnd[2] == 'R';
}
}  // namespace

Clock& Clock::current() { return *gCurrent.load(std::memory_order_acquire); }

void Clock::setCurrent(Clock* clock) { gCurrent.store(clock ? clock : &gSteady, std::memory_order_release); }

Clock::TimePoint Clock::deadlineAfter(Duration d) const
{
    const TimePoint t = now();
    if (d <= Duration::zero()) {
        return t;
    }
    if (d >= TimePoint::max() - t) {
        return TimePoint::max();
    }
    return t + d;
}

void Clock::sleepUntil(TimePoint deadline)
{
    std::mutex m;
    std::condition_variable cv;
    std::unique_lock<std::mutex> lock(m);
    waitUntil(lock, cv, deadline, [] { return false; });
}

std::uint64_t Clock::tickCountMs() const
{
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now().time_since_epoch()).count());
}

Clock::TimePoint SteadyClock::now() const
{
    return std::chrono::time_point_cast<Duration>(std::chrono::steady_clock::now());
}

bool SteadyClock::waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                            TimePoint deadline, const std::function<bool()>& pred)
{
    if (deadline == TimePoint::max()) {
        cv.wait(lock, pred);
        return true;
    }
    return cv.wait_until(lock, deadline, pred);
}

struct VirtualClock::State {
    struct Sleeper {
        TimePoint deadline;
        std::condition_variable* cv;
        std::uint32_t tid;
        // The generation in which this sleeper last sat out a whole quiet slice with its condition
        // still failing; 0 until it has.
        std::uint64_t confirmed = 0;
    };

    std::mutex m;
    TimePoint now{std::chrono::seconds(1000)};
    bool autoAdvance;
    int participants = 0;
    // Kernel thread ids of the participants that have begun; a thread counted by startThread is
    // missing until it runs.
    std::vector<std::uint32_t> participantTids;
    std::list<Sleeper> sleepers;
    // Moves on with every new sleeper, every move and every participant leaving. A thread woken by
    // another keeps its old confirmation until it runs; whoever woke it has since started a wait
    // or left, which makes that confirmation stale, so time cannot jump before the woken thread
    // has looked at its condition again.
    std::uint64_t generation = 1;
    // Real time of the last move or of the last thread starting a wait.
    std::chrono::steady_clock::time_point lastActivity = std::chrono::steady_clock::now();

    explicit State(bool autoAdv) : autoAdvance(autoAdv) {}

    // Under m.
    void moveTo(TimePoint t)
    {
        if (t > now) {
            now = t;
        }
        ++generation;
        lastActivity = std::chrono::steady_clock::now();
        for (auto& s : sleepers) {
            s.cv->notify_all();
        }
    }

    // Under m: whether every participant sleeps and every sleeper has confirmed in this generation.
    bool allAsleep() const
    {
        if (static_cast<int>(sleepers.size()) < participants) {
            return false;
        }
        for (const Sleeper& s : sleepers) {
            if (s.confirmed != generation) {
                return false;
            }
        }
        return true;
    }

    // Under m: whether a participant that is not a confirmed sleeper is running or about to.
    bool someoneWorks() const
    {
        if (participantTids.size() < static_cast<std::size_t>(participants)) {
            return true;  // a thread just started has not reached its body yet
        }
        for (std::uint32_t tid : participantTids) {
            const bool confirmedSleeper =
                std::any_of(sleepers.begin(), sleepers.end(),
                            [&](const Sleeper& s) { return s.tid == tid && s.confirmed == generation; });
            if (!confirmedSleeper && threadIsRunning(tid)) {
                return true;
            }
        }
        return false;
    }

    // Under m: jumps to the earliest deadline when every participant sleeps, or when the clock has
    // stalled: nothing happened for a grace while no participant runs (one is blocked where the
    // clock cannot see, or a sleeper is woken over and over from outside), or for a longer grace.
    void maybeAdvance()
    {
        if (!autoAdvance || sleepers.empty()) {
            return;
        }
        if (!allAsleep()) {
            const auto quietFor = std::chrono::steady_clock::now() - lastActivity;
            if (quietFor <= kStallGrace || (quietFor <= kBusyGrace && someoneWorks())) {
                return;
            }
        }
        auto earliest =
            std::min_element(sleepers.begin(), sleepers.end(),
                             [](const Sleeper& a, const Sleeper& b) { return a.deadline < b.deadline; });
        if (earliest->deadline != TimePoint::max()) {
            moveTo(earliest->deadline);
        }
    }
};

namespace {
// Which virtual clocks the calling thread takes part in; leaving them when the thread ends.
struct Participation {
    std::vector<std::weak_ptr<VirtualClock::State>> clocks;

    ~Participation()
    {
        const std::uint32_t tid = kernelThreadId();
        for (auto& w : clocks) {
            if (auto s = w.lock()) {
                std::lock_guard<std::mutex> g(s->m);
                --s->participants;
                auto& tids = s->participantTids;
                if (auto it = std::find(tids.begin(), tids.end(), tid); it != tids.end()) {
                    tids.erase(it);
                }
                s->moveTo(s->now);
            }
        }
    }

    // Under s->m. `counted`: the parent already counted this thread in (startThread).
    void join(const std::shared_ptr<VirtualClock::State>& s, bool counted = false)
    {
        for (auto& w : clocks) {
            if (!w.owner_before(s) && !s.owner_before(w)) {
                if (counted) {
                    --s->participants;
                }
                return;
            }
        }
        clocks.erase(std::remove_if(clocks.begin(), clocks.end(), [](auto& w) { return w.expired(); }),
                     clocks.end());
        clocks.push_back(s);
        s->participantTids.push_back(kernelThreadId());
        if (!counted) {
            ++s->participants;
        }
    }
};
thread_local Participation tParticipation;
}  // namespace

VirtualClock::VirtualClock(bool autoAdvance) : state_(std::make_shared<State>(autoAdvance)) {}

VirtualClock::~VirtualClock() = default;

void VirtualClock::attachCurrentThread()
{
    std::lock_guard<std::mutex> g(state_->m);
    tParticipation.join(state_);
}

std::thread startThread(std::function<void()> body)
{
    std::shared_ptr<VirtualClock::State> state = VirtualClock::stateOf(Clock::current());
    if (!state) {
        return std::thread(std::move(body));
    }
    {
        std::lock_guard<std::mutex> g(state->m);
        ++state->participants;
    }
    try {
        return std::thread([state, body = std::move(body)] {
            {
                std::lock_guard<std::mutex> g(state->m);
                tParticipation.join(state, true);
            }
            body();
        });
    } catch (...) {
        // No thread: a participant counted for it would hold the clock back for good.
        std::lock_guard<std::mutex> g(state->m);
        --state->participants;
        state->moveTo(state->now);
        throw;
    }
}

std::shared_ptr<VirtualClock::State> VirtualClock::stateOf(Clock& clock)
{
    auto* v = dynamic_cast<VirtualClock*>(&clock);
    return v ? v->state_ : nullptr;
}

Clock::TimePoint VirtualClock::now() const
{
    std::lock_guard<std::mutex> g(state_->m);
    return state_->now;
}

void VirtualClock::advance(Duration d)
{
    std::lock_guard<std::mutex> g(state_->m);
    state_->moveTo(state_->now + d);
}

void VirtualClock::setAutoAdvance(bool on)
{
    std::lock_guard<std::mutex> g(state_->m);
    state_->autoAdvance = on;
    state_->moveTo(state_->now);
}

bool VirtualClock::waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                             TimePoint deadline, const std::function<bool()>& pred)
{
    State& s = *state_;
    {
        std::lock_guard<std::mutex> g(s.m);
        tParticipation.join(state_);
        s.lastActivity = std::chrono::steady_clock::now();
    }
    if (pred()) {
        return true;
    }
    std::list<State::Sleeper>::iterator me;
    {
        std::lock_guard<std::mutex> g(s.m);
        if (s.now >= deadline) {
            return false;
        }
        me = s.sleepers.insert(s.sleepers.end(), State::Sleeper{deadline, &cv, kernelThreadId()});
        ++s.generation;
        s.lastActivity = std::chrono::steady_clock::now();
    }
    // `lock` is held from each look at the condition until the next wait, so a notifier's change
    // is either seen or wakes the wait. Time moves only from a sleeper that saw a quiet slice and
    // whose own condition still fails, once all the others have confirmed the same.
    for (;;) {
        const bool quiet = cv.wait_for(lock, kSlice) == std::cv_status::timeout;
        bool satisfied = false;
        try {
            satisfied = pred();
        } catch (...) {
            // The entry names the caller's condition variable: it must not outlive the wait.
            std::lock_guard<std::mutex> g(s.m);
            s.sleepers.erase(me);
            throw;
        }
        {
            std::lock_guard<std::mutex> g(s.m);
            if (satisfied || s.now >= deadline) {
                s.sleepers.erase(me);
                return satisfied;
            }
            if (!quiet) {
                me->confirmed = 0;
                continue;
            }
            me->confirmed = s.generation;
            s.maybeAdvance();
            if (s.now < deadline) {
                continue;
            }
            s.sleepers.erase(me);
        }
        // This sleeper moved the clock to its own deadline: one last look, without the clock's lock.
        return pred();
    }
}

}  // namespace os
