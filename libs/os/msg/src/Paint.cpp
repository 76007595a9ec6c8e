#include <algorithm>

#include "QueueState.h"
#include "os/core/Error.h"
#include "os/core/Thread.h"

namespace os::msg {
namespace DETAIL {
namespace {

// Beyond this many pieces a region is kept as its bounding rectangle: paint stays correct, only
// coarser.
constexpr std::size_t maxPieces = 64;

// a minus cut, as up to four disjoint pieces.
void subtract(const Rect& a, const Rect& cut, std::vector<Rect>& out)
{
    const Rect i = intersect(a, cut);
    if (i.empty()) {
        out.push_back(a);
        return;
    }
    if (a.top < i.top) {
        out.push_back({a.left, a.top, a.right, i.top});
    }
    if (i.bottom < a.bottom) {
        out.push_back({a.left, i.bottom, a.right, a.bottom});
    }
    if (a.left < i.left) {
        out.push_back({a.left, i.top, i.left, i.bottom});
    }
    if (i.right < a.right) {
        out.push_back({i.right, i.top, a.right, i.bottom});
    }
}

}  // namespace

Rect intersect(const Rect& a, const Rect& b)
{
    return Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

Rect bounds(const std::vector<Rect>& region)
{
    if (region.empty()) {
        return {};
    }
    Rect b = region.front();
    for (const auto& r : region) {
        b = Rect{std::min(b.left, r.left), std::min(b.top, r.top), std::max(b.right, r.right),
                 std::max(b.bottom, r.bottom)};
    }
    return b;
}

void addToRegion(std::vector<Rect>& region, const Rect& rect)
{
    if (rect.empty()) {
        return;
    }
    std::vector<Rect> pieces{rect};
    for (const auto& r : region) {
        std::vector<Rect> rest;
        for (const auto& p : pieces) {
            subtract(p, r, rest);
        }
        pieces.swap(rest);
    }
    region.insert(region.end(), pieces.begin(), pieces.end());
    if (region.size() > maxPieces) {
        region = {bounds(region)};
    }
}

void subtractFromRegion(std::vector<Rect>& region, const Rect& rect)
{
    std::vector<Rect> rest;
    for (const auto& r : region) {
        subtract(r, rect, rest);
    }
    region.swap(rest);
}

}  // namespace DETAIL

namespace {
std::shared_ptr<DETAIL::WindowRecord> lookup(WindowHandle window)
{
    auto record = DETAIL::findWindow(window);
    if (!record) {
        setLastError(error::invalidWindowHandle);
    }
    return record;
}
}  // namespace

bool clientRect(WindowHandle window, Rect& out)
{
    auto record = lookup(window);
    if (!record) {
        return false;
    }
    std::lock_guard<std::mutex> g(record->owner->m);
    out = record->client;
    return true;
}

bool setClientSize(WindowHandle window, std::int32_t width, std::int32_t height)
{
    auto record = lookup(window);
    if (!record) {
        return false;
    }
    std::lock_guard<std::mutex> g(record->owner->m);
    record->client = Rect{0, 0, std::max(0, width), std::max(0, height)};
    std::vector<Rect> clipped;
    for (const auto& r : record->update) {
        const Rect c = DETAIL::intersect(r, record->client);
        if (!c.empty()) {
            clipped.push_back(c);
        }
    }
    record->update.swap(clipped);
    return true;
}

bool invalidateRect(WindowHandle window, const Rect* rect, bool erase)
{
    auto record = lookup(window);
    if (!record) {
        return false;
    }
    auto& queue = *record->owner;
    {
        std::lock_guard<std::mutex> g(queue.m);
        const Rect r = rect ? DETAIL::intersect(*rect, record->client) : record->client;
        if (r.empty()) {
            return true;
        }
        DETAIL::addToRegion(record->update, r);
        record->erase = record->erase || erase;
        queue.markLocked();
    }
    queue.notify();
    return true;
}

bool validateRect(WindowHandle window, const Rect* rect)
{
    auto record = lookup(window);
    if (!record) {
        return false;
    }
    std::lock_guard<std::mutex> g(record->owner->m);
    if (rect) {
        DETAIL::subtractFromRegion(record->update, *rect);
    } else {
        record->update.clear();
    }
    if (record->update.empty()) {
        record->erase = false;
    }
    return true;
}

bool getUpdateRect(WindowHandle window, Rect& out)
{
    auto record = lookup(window);
    if (!record) {
        return false;
    }
    std::lock_guard<std::mutex> g(record->owner->m);
    out = DETAIL::bounds(record->update);
    return !record->update.empty();
}

std::vector<Rect> updateRegion(WindowHandle window)
{
    auto record = DETAIL::findWindow(window);
    if (!record) {
        return {};
    }
    std::lock_guard<std::mutex> g(record->owner->m);
    return record->update;
}

bool beginPaint(WindowHandle window, PaintInfo& out)
{
    auto record = lookup(window);
    if (!record) {
        return false;
    }
    std::lock_guard<std::mutex> g(record->owner->m);
    out.paint = DETAIL::bounds(record->update);
    out.erase = record->erase;
    record->update.clear();
    record->erase = false;
    return true;
}

// Headless windows hold no drawing surface between the two calls, so there is nothing to give back.
void endPaint(WindowHandle, const PaintInfo&) {}

bool updateWindow(WindowHandle window)
{
    auto record = lookup(window);
    if (!record) {
        return false;
    }
    bool pending = false;
    {
        std::lock_guard<std::mutex> g(record->owner->m);
        pending = !record->update.empty();
    }
    if (pending) {
        sendMessage(window, wm::paint, 0, 0);
    }
    return true;
}

}  // namespace os::msg
