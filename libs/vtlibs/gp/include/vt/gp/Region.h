#pragma once
// A set of pixels held as rectangles in horizontal bands. Nodes are ordered by top, then left; a
// band is a run of nodes with the same top and bottom, whose rectangles neither overlap nor touch.
// A region is empty (no nodes, bounds all zero), one rectangle held in its bounds alone (no
// nodes), or in band form (nodes; bounds their bounding box). Nodes come from the region node
// pool; a region is not shared between threads. Running out of memory throws std::bad_alloc and
// may leave a partial result.
#include "vt/gp/Rect.h"

#include <cstdint>
#include <vector>

namespace VT::GP {

class Region {
public:
    struct Node {
        Node* prev;
        Node* next;
        Rect rect;
    };

    // How a rectangle lies against a region (rectInRegion).
    static constexpr int inside = 0;
    static constexpr int outside = 1;
    static constexpr int partly = 2;

    Region() = default;
    explicit Region(const Rect& rect) { setRect(rect); }
    Region(const Region& other)
    {
        try {
            *this = other;
        } catch (...) {
            clearNodes();  // no destructor runs for a constructor that throws
            throw;
        }
    }
    Region(Region&& other) noexcept { moveFrom(other); }
    ~Region() { clearNodes(); }
    Region& operator=(const Region& source);
    Region& operator=(Region&& source) noexcept
    {
        moveFrom(source);
        return *this;
    }

    // Frees every node; the bounds stay as they are.
    void clearNodes() noexcept;
    void clear() noexcept;
    // Frees the nodes; the region becomes `rect` alone, or empty when `rect` is.
    void setRect(const Rect& rect) noexcept;
    // Takes over `source`, which ends empty.
    void moveFrom(Region& source) noexcept;

    bool isEmpty() const { return first_ == nullptr && bounds_.isEmpty(); }
    // Not empty and at most one node: the region equals its bounds.
    bool isRectangle() const { return !bounds_.isEmpty() && first_ == last_; }

    void addRect(const Rect& rect);
    // result = a union b; result may be a or b.
    static void unite(Region& result, const Region& a, const Region& b);
    // result = a intersection b; result may be a or b.
    static void intersect(Region& result, const Region& a, const Region& b);
    void translate(std::int32_t dx, std::int32_t dy);

    // The next node after `after` (from the first when null) that meets `rect`, or null. The
    // one-rectangle form has no nodes: callers test it first and use the bounds.
    const Node* findIntersecting(const Node* after, const Rect& rect) const;
    // inside, outside or partly.
    int rectInRegion(const Rect& rect) const;
    void updateBounds();

    const Rect& bounds() const { return bounds_; }
    const Node* firstNode() const { return first_; }
    const Node* lastNode() const { return last_; }
    std::uint32_t nodeCount() const { return count_; }
    // The rectangles of the region: its nodes, or its bounds in the one-rectangle form.
    std::vector<Rect> rectangles() const;

    static void freeNode(Node* node) noexcept;

private:
    class Builder;
    static Node* newNode(const Rect& rect);
    void insertBefore(Node* position, Node* node) noexcept;  // position null: at the end
    void unlink(Node* node) noexcept;
    void removeNode(Node* node) noexcept;
    void insertRect(Rect r);
    static void sweep(Region& result, const Region& a, const Region& b, bool unite);

    Node* first_ = nullptr;
    Node* last_ = nullptr;
    std::uint32_t count_ = 0;
    Rect bounds_{};
};

}  // namespace VT::GP
