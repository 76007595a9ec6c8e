#include "os/core/Clock.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <list>
#include <string>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

namespace os {
namespace {
// Never destroyed: threads that live as long as the process (the USB host's) still ask for the
// clock while it exits.
union Steady {
    SteadyClock clock;
    constexpr Steady() : clock() {}
    ~Steady() {}
};
constinit Steady gSteady;
std::atomic<Clock*> gCurrent{&gSteady.clock};

// Real time after which a waiting thread looks at its condition again although nobody woke it: it
// covers only a wake-up that reached the thread just before it began to wait, so it decides when
// a waiting thread answers, never whether or where time moves.
constexpr auto lookAgain = std::chrono::milliseconds(5);
// Real time without any change after which the threads holding time back are named.
constexpr auto stallReport = std::chrono::seconds(20);

std::uint32_t kernelThreadId() { return static_cast<std::uint32_t>(::syscall(SYS_gettid)); }
}  // namespace

Clock& Clock::current() { return *gCurrent.load(std::memory_order_acquire); }

void Clock::setCurrent(Clock* clock)
{
    gCurrent.store(clock ? clock : &gSteady.clock, std::memory_order_release);
}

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
    // A thread taking part.
    struct Member {
        std::uint32_t tid = 0;  // for the stall report
        std::thread::id id;     // for joinThread; set by startThread or on joining
        // Under m.
        int idle = 0;  // depth of ScopedClockIdle
        bool sleeping = false;
        // Its end, for joinThread: under endM.
        std::mutex endM;
        std::condition_variable endCv;
        bool ended = false;
    };
    struct Sleeper {
        TimePoint deadline;
        std::condition_variable* cv;
        // The generation read before this sleeper last found its condition false; 0 for none.
        std::uint64_t confirmed = 0;
    };

    std::mutex m;
    TimePoint now{std::chrono::seconds(1000)};
    bool autoAdvance;
    // Participants neither waiting on the clock nor idle, with threads that startThread has
    // counted in but that have not begun.
    int holding = 0;
    std::vector<std::shared_ptr<Member>> members;
    std::list<Sleeper> sleepers;
    // Moves on whenever a participant stops holding time (begins a wait, becomes idle, ends) and
    // whenever time moves: a sleeper that confirmed in an older generation may have been woken
    // since and must look at its condition again before time may move. Written under m; read
    // without it before a sleeper looks at its condition.
    std::atomic<std::uint64_t> generation{1};
    // The generation in which the unconfirmed sleepers were last woken to look again.
    std::uint64_t kicked = 0;
    std::chrono::steady_clock::time_point changedAt = std::chrono::steady_clock::now();
    std::uint64_t reported = 0;

    explicit State(bool autoAdv) : autoAdvance(autoAdv) {}

    // --- under m -------------------------------------------------------------------------------

    std::uint64_t currentGeneration() const { return generation.load(std::memory_order_relaxed); }

    void bump()
    {
        generation.store(currentGeneration() + 1, std::memory_order_release);
        changedAt = std::chrono::steady_clock::now();
    }

    void moveTo(TimePoint t)
    {
        if (t > now) {
            now = t;
        }
        bump();
        for (auto& s : sleepers) {
            s.cv->notify_all();
        }
    }

    // A participant stopped holding time.
    void released()
    {
        --holding;
        bump();
        settle();
    }

    // Moves time to the earliest deadline when nobody holds it and every sleeper has confirmed in
    // this generation; otherwise wakes the unconfirmed sleepers once, so they look again.
    void settle()
    {
        if (!autoAdvance || holding > 0 || sleepers.empty()) {
            return;
        }
        const std::uint64_t g = currentGeneration();
        const bool allConfirmed =
            std::all_of(sleepers.begin(), sleepers.end(), [&](const Sleeper& s) { return s.confirmed == g; });
        if (!allConfirmed) {
            if (kicked != g) {
                kicked = g;
                for (auto& s : sleepers) {
                    if (s.confirmed != g) {
                        s.cv->notify_all();
                    }
                }
            }
            return;
        }
        auto earliest =
            std::min_element(sleepers.begin(), sleepers.end(),
                             [](const Sleeper& a, const Sleeper& b) { return a.deadline < b.deadline; });
        if (earliest->deadline != TimePoint::max()) {
            moveTo(earliest->deadline);
        }
    }

    // Whether a sleeper must look at its condition at once rather than wait to be woken: its
    // deadline has come, or its confirmation went stale while nobody holds time, so the wake-up
    // that asks for a new one may already have passed it by.
    bool mustLook(const Sleeper& s, TimePoint deadline) const
    {
        return now >= deadline || (s.confirmed != currentGeneration() && holding <= 0 && autoAdvance);
    }

    void beginSleep(Member& who)
    {
        who.sleeping = true;
        if (who.idle == 0) {
            --holding;
        }
        bump();
    }

    void endSleep(Member& who)
    {
        who.sleeping = false;
        if (who.idle == 0) {
            ++holding;
        }
    }

    // Names the threads that hold time back, once per generation, after a long real-time stall.
    void reportStall()
    {
        const std::uint64_t g = currentGeneration();
        if (holding <= 0 || reported == g || std::chrono::steady_clock::now() - changedAt < stallReport) {
            return;
        }
        reported = g;
        std::string ids;
        for (const auto& mem : members) {
            if (!mem->sleeping && mem->idle == 0) {
                ids += ' ' + std::to_string(mem->tid);
            }
        }
        std::fprintf(stderr,
                     "virtual clock: time has stood still for %lld s with %zu waits pending; held back by "
                     "thread(s)%s%s (a thread blocked outside the clock must be declared: "
                     "os::ScopedClockIdle, os::joinThread)\n",
                     static_cast<long long>(stallReport.count()), sleepers.size(),
                     ids.empty() ? " not yet started" : "", ids.c_str());
    }

    // --- without m -----------------------------------------------------------------------------

    // The member's thread has ended.
    void leave(const std::shared_ptr<Member>& who)
    {
        {
            std::lock_guard<std::mutex> g(who->endM);
            who->ended = true;
        }
        who->endCv.notify_all();
        std::lock_guard<std::mutex> g(m);
        members.erase(std::remove(members.begin(), members.end(), who), members.end());
        if (who->idle == 0 && !who->sleeping) {
            released();
        } else {
            bump();
            settle();
        }
    }
};

namespace {
// Which virtual clocks the calling thread takes part in; leaving them when the thread ends.
struct Participation {
    struct Entry {
        std::weak_ptr<VirtualClock::State> clock;
        std::shared_ptr<VirtualClock::State::Member> member;
    };
    std::vector<Entry> entries;

    ~Participation()
    {
        for (auto& e : entries) {
            if (auto s = e.clock.lock()) {
                s->leave(e.member);
            }
        }
    }

    // Under s->m.
    VirtualClock::State::Member* find(const std::shared_ptr<VirtualClock::State>& s)
    {
        for (auto& e : entries) {
            if (!e.clock.owner_before(s) && !s.owner_before(e.clock)) {
                return e.member.get();
            }
        }
        return nullptr;
    }

    // Under s->m: makes the calling thread a participant (holding time) unless it is one.
    // `counted`: the member startThread counted in for this thread.
    VirtualClock::State::Member& join(const std::shared_ptr<VirtualClock::State>& s,
                                      std::shared_ptr<VirtualClock::State::Member> counted = nullptr)
    {
        if (auto* existing = find(s)) {
            return *existing;
        }
        entries.erase(
            std::remove_if(entries.begin(), entries.end(), [](auto& e) { return e.clock.expired(); }),
            entries.end());
        if (!counted) {
            counted = std::make_shared<VirtualClock::State::Member>();
            counted->id = std::this_thread::get_id();
            s->members.push_back(counted);
            ++s->holding;
        }
        counted->tid = kernelThreadId();
        entries.push_back({s, counted});
        return *counted;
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
    auto member = std::make_shared<VirtualClock::State::Member>();
    {
        std::lock_guard<std::mutex> g(state->m);
        state->members.push_back(member);
        ++state->holding;
    }
    std::thread thread;
    try {
        thread = std::thread([state, member, body = std::move(body)] {
            {
                std::lock_guard<std::mutex> g(state->m);
                tParticipation.join(state, member);
            }
            body();
        });
    } catch (...) {
        // No thread: the member counted for it would hold the clock back for good.
        state->leave(member);
        throw;
    }
    std::lock_guard<std::mutex> g(state->m);
    member->id = thread.get_id();
    return thread;
}

void joinThread(std::thread& thread)
{
    Clock& clock = Clock::current();
    std::shared_ptr<VirtualClock::State::Member> target;
    if (auto state = VirtualClock::stateOf(clock); state && thread.joinable()) {
        std::lock_guard<std::mutex> g(state->m);
        for (const auto& m : state->members) {
            if (m->id == thread.get_id()) {
                target = m;
            }
        }
    }
    if (target) {
        std::unique_lock<std::mutex> lock(target->endM);
        clock.waitUntil(lock, target->endCv, Clock::TimePoint::max(), [&] { return target->ended; });
    }
    thread.join();
}

ScopedClockIdle::ScopedClockIdle() : state_(VirtualClock::stateOf(Clock::current()))
{
    if (!state_) {
        return;
    }
    std::lock_guard<std::mutex> g(state_->m);
    VirtualClock::State::Member* me = tParticipation.find(state_);
    if (me == nullptr) {
        state_.reset();
        return;
    }
    if (me->idle++ == 0) {
        state_->released();
    }
}

ScopedClockIdle::~ScopedClockIdle()
{
    if (!state_) {
        return;
    }
    std::lock_guard<std::mutex> g(state_->m);
    if (VirtualClock::State::Member* me = tParticipation.find(state_); me && --me->idle == 0) {
        ++state_->holding;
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
    state_->settle();
}

bool VirtualClock::waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                             TimePoint deadline, const std::function<bool()>& pred)
{
    State& s = *state_;
    State::Member* me = nullptr;
    {
        std::lock_guard<std::mutex> g(s.m);
        me = &tParticipation.join(state_);
    }
    // `lock` is held from each look at the condition until the next wait, and the generation is
    // read before each look: a change made by a participant before it stopped holding time is
    // either seen by that look or makes the confirmation stale.
    std::uint64_t seen = s.generation.load(std::memory_order_acquire);
    if (pred()) {
        return true;
    }
    std::list<State::Sleeper>::iterator entry;
    bool lookNow = false;
    {
        std::lock_guard<std::mutex> g(s.m);
        if (s.now >= deadline) {
            return false;
        }
        const bool fresh = seen == s.currentGeneration();
        s.beginSleep(*me);
        entry = s.sleepers.insert(s.sleepers.end(),
                                  State::Sleeper{deadline, &cv, fresh ? s.currentGeneration() : 0});
        s.settle();
        lookNow = s.mustLook(*entry, deadline);
    }
    for (;;) {
        if (!lookNow && cv.wait_for(lock, lookAgain) == std::cv_status::timeout) {
            std::lock_guard<std::mutex> g(s.m);
            s.reportStall();
        }
        seen = s.generation.load(std::memory_order_acquire);
        bool satisfied = false;
        try {
            satisfied = pred();
        } catch (...) {
            // The entry names the caller's condition variable: it must not outlive the wait.
            std::lock_guard<std::mutex> g(s.m);
            s.sleepers.erase(entry);
            s.endSleep(*me);
            throw;
        }
        std::lock_guard<std::mutex> g(s.m);
        if (satisfied || s.now >= deadline) {
            s.sleepers.erase(entry);
            s.endSleep(*me);
            return satisfied;
        }
        entry->confirmed = seen;
        s.settle();
        lookNow = s.mustLook(*entry, deadline);
    }
}

}  // namespace os
