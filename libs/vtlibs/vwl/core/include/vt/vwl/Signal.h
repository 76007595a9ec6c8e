#pragma once
// A thread-safe signal: connecting adds a function; emitting copies the connected functions under the
// signal's mutex and calls them, in connection order, after releasing it, so a slot may connect or
// disconnect, and an emission on another thread keeps the functions it copied alive until it ends.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace VT::VWL {

template <class... Args> class Signal {
public:
    using Slot = std::function<void(Args...)>;

    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;
    ~Signal()
    {
        std::lock_guard lock(m_mutex);
        m_slots.clear();
    }

    // The answer names the connection for disconnect.
    std::uint64_t connect(Slot slot)
    {
        std::lock_guard lock(m_mutex);
        const std::uint64_t id = ++m_lastId;
        m_slots.emplace_back(id, std::make_shared<Slot>(std::move(slot)));
        return id;
    }
    void disconnect(std::uint64_t id)
    {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_slots, [id](const auto& entry) { return entry.first == id; });
    }
    void disconnectAll()
    {
        std::lock_guard lock(m_mutex);
        m_slots.clear();
    }
    std::size_t connectionCount() const
    {
        std::lock_guard lock(m_mutex);
        return m_slots.size();
    }

    void emit(Args... args) const
    {
        std::vector<std::shared_ptr<Slot>> slots;
        {
            std::lock_guard lock(m_mutex);
            slots.reserve(m_slots.size());
            for (const auto& entry : m_slots)
                slots.push_back(entry.second);
        }
        for (const std::shared_ptr<Slot>& slot : slots) {
            if (*slot)
                (*slot)(args...);
        }
    }
    void operator()(Args... args) const { emit(args...); }

private:
    mutable std::mutex m_mutex;
    std::uint64_t m_lastId = 0;
    std::vector<std::pair<std::uint64_t, std::shared_ptr<Slot>>> m_slots;
};

}  // namespace VT::VWL
