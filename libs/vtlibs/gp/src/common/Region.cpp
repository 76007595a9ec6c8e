#include "vt/gp/Region.h"

#include "vt/gp/BlockPools.h"

#include <algorithm>
#include <new>

namespace VT::GP {

static_assert(sizeof(Region::Node) <= DA::regionNodeBlockSize);

namespace {
using Node = Region::Node;

// The first node of the band after the one that starts at `s`.
template <class N> N* bandEnd(N* s)
{
    N* n = s->next;
    while (n != nullptr && n->rect.top == s->rect.top) {
        n = n->next;
    }
    return n;
}

// True when the bands [p, pe) and [s, se) hold the same number of nodes with equal lefts and rights.
bool sameColumns(const Node* p, const Node* pe, const Node* s, const Node* se)
{
    while (p != pe && s != se) {
        if (p->rect.left != s->rect.left || p->rect.right != s->rect.right) {
            return false;
        }
        p = p->next;
        s = s->next;
    }
    return p == pe && s == se;
}
}  // namespace

// Nodes made before they are linked, so that running out of memory half-way leaves the region as
// it was.
class Region::Builder {
public:
    ~Builder()
    {
        while (first_ != nullptr) {
            Node* next = first_->next;
            freeNode(first_);
            first_ = next;
        }
    }
    void add(const Rect& rect)
    {
        Node* n = newNode(rect);
        n->prev = last_;
        (last_ ? last_->next : first_) = n;
        last_ = n;
        ++count_;
    }
    // Links the nodes made so far before `position` (null: at the end); answers the first of them.
    Node* spliceInto(Region& region, Node* position)
    {
        Node* first = first_;
        if (first == nullptr) {
            return nullptr;
        }
        Node* before = position ? position->prev : region.last_;
        first->prev = before;
        (before ? before->next : region.first_) = first;
        last_->next = position;
        (position ? position->prev : region.last_) = last_;
        region.count_ += count_;
        first_ = last_ = nullptr;
        count_ = 0;
        return first;
    }

private:
    Node* first_ = nullptr;
    Node* last_ = nullptr;
    std::uint32_t count_ = 0;
};

Region::Node* Region::newNode(const Rect& rect)
{
    void* block = DA::nodePool().allocate();
    return new (block) Node{nullptr, nullptr, rect};
}

void Region::freeNode(Node* node) noexcept
{
    if (node != nullptr) {
        DA::nodePool().free(node);
    }
}

void Region::insertBefore(Node* position, Node* node) noexcept
{
    node->next = position;
    node->prev = position ? position->prev : last_;
    (node->prev ? node->prev->next : first_) = node;
    (position ? position->prev : last_) = node;
    ++count_;
}

void Region::unlink(Node* node) noexcept
{
    (node->prev ? node->prev->next : first_) = node->next;
    (node->next ? node->next->prev : last_) = node->prev;
    node->prev = node->next = nullptr;
    --count_;
}

void Region::removeNode(Node* node) noexcept
{
    unlink(node);
    freeNode(node);
}

void Region::clearNodes() noexcept
{
    Node* n = first_;
    while (n != nullptr) {
        Node* next = n->next;
        freeNode(n);
        n = next;
    }
    first_ = last_ = nullptr;
    count_ = 0;
}

void Region::clear() noexcept
{
    clearNodes();
    bounds_ = Rect{};
}

void Region::setRect(const Rect& rect) noexcept
{
    clearNodes();
    bounds_ = rect.isEmpty() ? Rect{} : rect;
}

Region& Region::operator=(const Region& source)
{
    if (this == &source) {
        return *this;
    }
    if (source.isRectangle()) {
        setRect(source.bounds_);
        return *this;
    }
    // The destination's nodes are reused in order; only missing ones are made.
    Node* d = first_;
    for (const Node* s = source.first_; s != nullptr; s = s->next) {
        if (d != nullptr) {
            d->rect = s->rect;
            d = d->next;
        } else {
            insertBefore(nullptr, newNode(s->rect));
        }
    }
    while (d != nullptr) {
        Node* next = d->next;
        removeNode(d);
        d = next;
    }
    bounds_ = source.bounds_;
    return *this;
}

void Region::moveFrom(Region& source) noexcept
{
    if (this == &source) {
        return;
    }
    if (source.isRectangle()) {
        const Rect rect = source.bounds_;
        source.clear();
        setRect(rect);
        return;
    }
    clearNodes();
    first_ = source.first_;
    last_ = source.last_;
    count_ = source.count_;
    bounds_ = source.bounds_;
    source.first_ = source.last_ = nullptr;
    source.count_ = 0;
    source.bounds_ = Rect{};
}

void Region::updateBounds()
{
    if (first_ == nullptr) {
        if (bounds_.isEmpty()) {
            bounds_ = Rect{};
        }
        return;
    }
    Rect b = first_->rect;
    for (const Node* n = first_->next; n != nullptr; n = n->next) {
        b.left = std::min(b.left, n->rect.left);
        b.top = std::min(b.top, n->rect.top);
        b.right = std::max(b.right, n->rect.right);
        b.bottom = std::max(b.bottom, n->rect.bottom);
    }
    bounds_ = b;
}

void Region::addRect(const Rect& rect)
{
    if (rect.isEmpty()) {
        return;
    }
    if (isEmpty()) {
        setRect(rect);
        return;
    }
    if (isRectangle()) {
        if (bounds_.contains(rect)) {
            return;
        }
        if (rect.contains(bounds_)) {
            setRect(rect);
            return;
        }
    }
    if (first_ == nullptr) {
        insertBefore(nullptr, newNode(bounds_));
    }
    insertRect(rect);
    bounds_ = Rect{std::min(bounds_.left, rect.left), std::min(bounds_.top, rect.top),
                   std::max(bounds_.right, rect.right), std::max(bounds_.bottom, rect.bottom)};
}

void Region::insertRect(Rect r)
{
    const std::int32_t L = r.left;
    const std::int32_t R = r.right;
    const std::int32_t B = r.bottom;
    std::int32_t T = r.top;  // top of the part not placed yet
    Node* P = nullptr;       // first node of the previous band
    Node* S = first_;
    while (S != nullptr) {
        Node* E = bandEnd(S);
        std::int32_t bb = S->rect.bottom;
        if (bb <= T) {
            P = S;
            S = E;
            continue;
        }
        if (S->rect.top > T) {
            // The rectangle covers a gap above this band.
            const std::int32_t bt = S->rect.top;
            if (S->next == E && S->rect.left == L && S->rect.right == R && B >= bt) {
                if (P != nullptr && P->next == S && P->rect.left == L && P->rect.right == R &&
                    T <= P->rect.bottom) {
                    S->rect.top = P->rect.top;
                    removeNode(P);
                    P = nullptr;
                } else {
                    S->rect.top = T;
                }
            } else {
                insertBefore(S, newNode(Rect{L, T, R, std::min(B, bt)}));
            }
            T = bt;
            if (T >= B) {
                return;
            }
        }

        bool covered = false;
        for (const Node* n = S; n != E; n = n->next) {
            if (n->rect.left <= L && n->rect.right >= R) {
                covered = true;
                break;
            }
        }
        if (!covered) {
            if (S->rect.top < T) {
                // Split at T: the part above stays as a band of copies.
                Builder upper;
                for (const Node* n = S; n != E; n = n->next) {
                    upper.add(Rect{n->rect.left, n->rect.top, n->rect.right, T});
                }
                upper.spliceInto(*this, S);
                for (Node* n = S; n != E; n = n->next) {
                    n->rect.top = T;
                }
                P = nullptr;
            }
            if (bb > B) {
                // Split at B and work on the upper part.
                Builder upper;
                for (const Node* n = S; n != E; n = n->next) {
                    upper.add(Rect{n->rect.left, n->rect.top, n->rect.right, B});
                }
                for (Node* n = S; n != E; n = n->next) {
                    n->rect.top = B;
                }
                E = S;
                S = upper.spliceInto(*this, S);
                bb = B;
            }

            // Merge [L, R) into the band.
            const std::int32_t top = S->rect.top;
            Node* const before = S->prev;
            bool placed = false;
            for (Node* n = S; n != E; n = n->next) {
                if (n->rect.left > R) {
                    insertBefore(n, newNode(Rect{L, top, R, bb}));
                    placed = true;
                    break;
                }
                if (n->rect.right < L) {
                    continue;
                }
                n->rect.left = std::min(L, n->rect.left);
                n->rect.right = std::max(n->rect.right, R);
                while (n->next != E && n->next->rect.left <= n->rect.right) {
                    n->rect.right = std::max(n->rect.right, n->next->rect.right);
                    removeNode(n->next);
                }
                placed = true;
                break;
            }
            if (!placed) {
                insertBefore(E, newNode(Rect{L, top, R, bb}));
            }
            S = before ? before->next : first_;

            // Coalesce with the band above when it touches and has the same columns.
            if (P != nullptr && P->rect.bottom == top && sameColumns(P, S, S, E)) {
                const std::int32_t newTop = P->rect.top;
                for (Node* n = S; n != E; n = n->next) {
                    n->rect.top = newTop;
                }
                while (P != S) {
                    Node* next = P->next;
                    removeNode(P);
                    P = next;
                }
            }
        }

        T = bb;
        if (T >= B) {
            return;
        }
        P = S;
        S = E;
    }
    insertBefore(nullptr, newNode(Rect{L, T, R, B}));
}

void Region::sweep(Region& out, const Region& a, const Region& b, bool unite)
{
    if (&out == &a || &out == &b) {
        // The operands must stay whole while the result is built.
        Region swept;
        sweep(swept, a, b, unite);
        out.moveFrom(swept);
        return;
    }
    out.clear();
    // A region in the one-rectangle form takes part as one node holding its bounds.
    const Node loneA{nullptr, nullptr, a.bounds_};
    const Node loneB{nullptr, nullptr, b.bounds_};
    const Node* ra = a.first_ ? a.first_ : &loneA;
    const Node* rb = b.first_ ? b.first_ : &loneB;

    Node* previousBand = nullptr;
    auto append = [&out](std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
        out.insertBefore(nullptr, newNode(Rect{left, top, right, bottom}));
    };
    // Appends the band [s, e) cut to [top, bottom); answers the first node appended.
    auto appendClipped = [&](const Node* s, const Node* e, std::int32_t top, std::int32_t bottom) -> Node* {
        if (top >= bottom) {
            return nullptr;
        }
        Node* const end = out.last_;
        for (const Node* n = s; n != e; n = n->next) {
            append(n->rect.left, top, n->rect.right, bottom);
        }
        return end ? end->next : out.first_;
    };
    auto coalesce = [&](Node* newBand) {
        if (newBand == nullptr) {
            return;
        }
        if (previousBand == nullptr) {
            previousBand = newBand;
            return;
        }
        if (previousBand->rect.bottom == newBand->rect.top &&
            sameColumns(previousBand, newBand, newBand, nullptr)) {
            const std::int32_t bottom = newBand->rect.bottom;
            for (Node* n = previousBand; n != newBand; n = n->next) {
                n->rect.bottom = bottom;
            }
            // The new band runs to the end of the list: free it from there.
            const Node* const keep = newBand->prev;
            while (out.last_ != keep) {
                out.removeNode(out.last_);
            }
        } else {
            previousBand = newBand;
        }
    };
    auto uniteBand = [&](const Node* pa, const Node* ea, const Node* pb, const Node* eb, std::int32_t top,
                         std::int32_t bottom) -> Node* {
        Node* const end = out.last_;
        bool open = false;
        std::int32_t x1 = 0;
        std::int32_t x2 = 0;
        while (pa != ea || pb != eb) {
            const Node* n;
            if (pb != eb && (pa == ea || pb->rect.left <= pa->rect.left)) {
                n = pb;
                pb = pb->next;
            } else {
                n = pa;
                pa = pa->next;
            }
            if (!open) {
                x1 = n->rect.left;
                x2 = n->rect.right;
                open = true;
            } else if (n->rect.left > x2) {
                append(x1, top, x2, bottom);
                x1 = n->rect.left;
                x2 = n->rect.right;
            } else {
                x2 = std::max(x2, n->rect.right);
            }
        }
        if (open) {
            append(x1, top, x2, bottom);
        }
        return end ? end->next : out.first_;
    };
    auto intersectBand = [&](const Node* pa, const Node* ea, const Node* pb, const Node* eb, std::int32_t top,
                             std::int32_t bottom) -> Node* {
        Node* const end = out.last_;
        while (pa != ea && pb != eb) {
            const std::int32_t x1 = std::max(pa->rect.left, pb->rect.left);
            const std::int32_t x2 = std::min(pa->rect.right, pb->rect.right);
            if (x1 < x2) {
                append(x1, top, x2, bottom);
            }
            const bool advanceA = pa->rect.right == x2;
            const bool advanceB = pb->rect.right == x2;
            if (advanceA) {
                pa = pa->next;
            }
            if (advanceB) {
                pb = pb->next;
            }
        }
        return end ? end->next : out.first_;
    };

    std::int32_t ybot = std::min(ra->rect.top, rb->rect.top);
    while (ra != nullptr && rb != nullptr) {
        const Node* ea = bandEnd(ra);
        const Node* eb = bandEnd(rb);
        const std::int32_t topA = ra->rect.top;
        const std::int32_t topB = rb->rect.top;
        const std::int32_t bottomA = ra->rect.bottom;
        const std::int32_t bottomB = rb->rect.bottom;
        std::int32_t ytop;
        if (topA < topB) {
            if (unite) {
                coalesce(appendClipped(ra, ea, std::max(topA, ybot), std::min(bottomA, topB)));
            }
            ytop = topB;
        } else if (topB < topA) {
            if (unite) {
                coalesce(appendClipped(rb, eb, std::max(topB, ybot), std::min(bottomB, topA)));
            }
            ytop = topA;
        } else {
            ytop = topA;
        }
        ybot = std::min(bottomA, bottomB);
        if (ytop < ybot) {
            coalesce(unite ? uniteBand(ra, ea, rb, eb, ytop, ybot)
                           : intersectBand(ra, ea, rb, eb, ytop, ybot));
        }
        if (ybot == bottomA) {
            ra = ea;
        }
        if (ybot == bottomB) {
            rb = eb;
        }
    }
    for (const Node* rest : {ra, rb}) {
        if (!unite || rest == nullptr) {
            continue;
        }
        const Node* e = bandEnd(rest);
        coalesce(appendClipped(rest, e, std::max(rest->rect.top, ybot), rest->rect.bottom));
        for (const Node* n = e; n != nullptr; n = n->next) {
            append(n->rect.left, n->rect.top, n->rect.right, n->rect.bottom);
        }
    }
    out.updateBounds();
}

void Region::unite(Region& result, const Region& a, const Region& b)
{
    if (&a == &b || a.isEmpty()) {
        result = b;
        return;
    }
    if (b.isEmpty()) {
        result = a;
        return;
    }
    if (a.isRectangle() && a.bounds_.contains(b.bounds_)) {
        result = a;
        return;
    }
    if (b.isRectangle() && b.bounds_.contains(a.bounds_)) {
        result = b;
        return;
    }
    sweep(result, a, b, true);
}

void Region::intersect(Region& result, const Region& a, const Region& b)
{
    if (a.isEmpty() || b.isEmpty() || !a.bounds_.intersects(b.bounds_)) {
        result.clear();
        return;
    }
    if (&a == &b) {
        result = a;
        return;
    }
    if (a.isRectangle() && b.isRectangle()) {
        Rect common = a.bounds_;
        common.intersect(b.bounds_);
        result.setRect(common);
        return;
    }
    if (a.isRectangle() && a.bounds_.contains(b.bounds_)) {
        result = b;
        return;
    }
    if (b.isRectangle() && b.bounds_.contains(a.bounds_)) {
        result = a;
        return;
    }
    sweep(result, a, b, false);
}

void Region::translate(std::int32_t dx, std::int32_t dy)
{
    if (isEmpty()) {
        return;
    }
    bounds_.translate(dx, dy);
    for (Node* n = first_; n != nullptr; n = n->next) {
        n->rect.translate(dx, dy);
    }
}

const Region::Node* Region::findIntersecting(const Node* after, const Rect& r) const
{
    for (const Node* n = after ? after->next : first_; n != nullptr; n = n->next) {
        if (n->rect.bottom <= r.top) {
            continue;
        }
        if (n->rect.top >= r.bottom) {
            return nullptr;
        }
        if (n->rect.left < r.right && r.left < n->rect.right) {
            return n;
        }
        // Further nodes of this band lie further right, later bands below r.
        if (n->rect.left >= r.right && n->rect.bottom >= r.bottom) {
            return nullptr;
        }
    }
    return nullptr;
}

int Region::rectInRegion(const Rect& r) const
{
    if (bounds_.isEmpty() || r.isEmpty() || !r.intersects(bounds_)) {
        return outside;
    }
    if (isRectangle()) {
        const bool pastASide = r.left < bounds_.left || r.top < bounds_.top || r.right > bounds_.right ||
                               r.bottom > bounds_.bottom;
        return pastASide ? partly : inside;
    }
    std::int32_t y = r.top;
    bool partIn = false;
    bool partOut = false;
    for (const Node* n = first_; n != nullptr; n = n->next) {
        if (n->rect.bottom <= y) {
            continue;
        }
        if (n->rect.top > y) {
            // A stretch of r above this band is not covered.
            partOut = true;
            if (partIn) {
                break;
            }
            if (n->rect.top >= r.bottom) {
                return outside;
            }
            y = n->rect.top;
        }
        if (n->rect.right <= r.left) {
            continue;
        }
        if (n->rect.left > r.left) {
            partOut = true;
            if (partIn) {
                break;
            }
        }
        if (n->rect.left < r.right) {
            partIn = true;
            if (partOut) {
                break;
            }
        }
        if (n->rect.right < r.right) {
            break;
        }
        y = n->rect.bottom;
        if (y >= r.bottom) {
            break;
        }
    }
    if (!partIn) {
        return outside;
    }
    return y < r.bottom ? partly : inside;
}

std::vector<Rect> Region::rectangles() const
{
    std::vector<Rect> rects;
    if (first_ == nullptr) {
        if (!bounds_.isEmpty()) {
            rects.push_back(bounds_);
        }
        return rects;
    }
    rects.reserve(count_);
    for (const Node* n = first_; n != nullptr; n = n->next) {
        rects.push_back(n->rect);
    }
    return rects;
}

}  // namespace VT::GP
