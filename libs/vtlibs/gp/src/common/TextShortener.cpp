#include "vt/gp/TextShortener.h"

#include "vt/gp/Path.h"
#include "vt/gp/Utf.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace VT::GP {
namespace {

std::size_t encodedLength(std::uint32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }

// Byte offsets of every code point of `text`, and its size at the end. Decoding follows the
// library's UTF-8 rules, so invalid text throws std::out_of_range.
std::vector<std::size_t> codePointStarts(const std::string& text)
{
    std::vector<std::size_t> starts;
    starts.reserve(text.size() + 1);
    std::string copy = text;
    std::size_t pos = 0;
    transformUtf8(copy, 0, copy.size(), [&](std::uint32_t cp) {
        starts.push_back(pos);
        pos += encodedLength(cp);
        return cp;
    });
    starts.push_back(text.size());
    return starts;
}

bool isAsciiAlnum(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

void collapseRuns(std::string& s) { s.erase(std::unique(s.begin(), s.end()), s.end()); }

// Every occurrence of `c` except one at the first byte.
void removeAfterFirst(std::string& s, char c)
{
    if (s.size() > 1)
        s.erase(std::remove(s.begin() + 1, s.end(), c), s.end());
}

// The process-wide table of known folders for the path modes: folder text -> "[last component]".
const std::vector<std::pair<std::string, std::string>>& knownFolders()
{
    static const std::vector<std::pair<std::string, std::string>> table = [] {
        std::vector<std::pair<std::string, std::string>> t;
        for (int id : {specialFolder::programFiles, specialFolder::programFilesCommon,
                       specialFolder::commonDocuments, specialFolder::profile, specialFolder::documents,
                       specialFolder::music, specialFolder::pictures}) {
            Path folder;
            if (!getSpecialFolderPath(id, folder))
                continue;
            std::string key = folder.getFolderPath(true);
            const char sep = folder.getSeparator();
            if (key.size() > 1 && key.back() == sep)
                key.pop_back();
            const std::size_t last = key.rfind(sep);
            const std::string component = last == std::string::npos ? key : key.substr(last + 1);
            t.emplace_back(key, fmt::format("[{}]", component));
        }
        return t;
    }();
    return table;
}

class Shortening {
public:
    Shortening(const TextShortener& s, const TextShortener::Measure& measure, const TextShortener::Fit& fit)
        : ellipsis_(s.getEllipsis()),
          replacements_(s.getReplacements()),
          measure_(measure),
          fit_(fit)
    {
    }

    std::int32_t width(const std::string& text) const { return measure_(text.c_str()); }
    bool fits(const std::string& text, std::int32_t w) const { return width(text) <= w; }
    std::size_t fitBytes(const std::string& text, std::int32_t w) const
    {
        return std::min(fit_(text.c_str(), w), text.size());
    }

    std::string end(const std::string& text, std::int32_t W) const;
    std::string start(const std::string& text, std::int32_t W) const;
    std::string path(std::string text, std::int32_t W, bool knownFolder, bool dropTrailing) const;
    std::string letters(const std::string& text, std::int32_t W) const;
    std::string words(const std::string& text, std::int32_t W) const;
    std::string replaced(const std::string& text, std::int32_t W) const;
    std::string middleByWidth(const std::string& text, std::int32_t W) const;
    std::string middleByCount(const std::string& text, std::int32_t W) const;

private:
    // e': the ellipsis width, or 0 when the ellipsis alone is wider than W.
    std::int32_t usableEllipsis(std::int32_t W) const
    {
        const std::int32_t e = width(ellipsis_);
        return e <= W ? e : 0;
    }

    const std::string& ellipsis_;
    const std::map<std::string, std::string>& replacements_;
    const TextShortener::Measure& measure_;
    const TextShortener::Fit& fit_;
};

std::string Shortening::end(const std::string& text, std::int32_t W) const
{
    const std::int32_t e = usableEllipsis(W);
    const std::size_t n = fitBytes(text, W - e);
    if (e == 0)
        return text.substr(0, n);

    const std::vector<std::size_t> starts = codePointStarts(text);
    std::size_t k =
        static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), n) - starts.begin()) - 1;
    if (!fits(text.substr(0, starts[k]) + ellipsis_, W)) {
        while (k > 0 && !fits(text.substr(0, starts[k]) + ellipsis_, W))
            --k;
    } else {
        while (k + 1 < starts.size() && fits(text.substr(0, starts[k + 1]) + ellipsis_, W))
            ++k;
    }
    return text.substr(0, starts[k]) + ellipsis_;
}

std::string Shortening::start(const std::string& text, std::int32_t W) const
{
    W = std::max(W, 0);
    const std::int32_t w = width(text);
    const std::int32_t e = usableEllipsis(W);
    std::string rest = text.substr(fitBytes(text, std::max(w - e - W, 0)));
    const std::string& prefix = e == 0 ? std::string() : ellipsis_;
    // Without an ellipsis the cut can still leave part of one code point too much; it goes as well,
    // so every result fits.
    const std::vector<std::size_t> starts = codePointStarts(rest);
    std::size_t k = 0;
    while (k + 1 < starts.size() && !fits(prefix + rest.substr(starts[k]), W))
        ++k;
    return prefix + rest.substr(starts[k]);
}

std::string Shortening::path(std::string text, std::int32_t W, bool knownFolder, bool dropTrailing) const
{
    const char sep = Path::separatorFor(text);
    if (knownFolder) {
        for (const auto& [key, value] : knownFolders())
            if (text == key) {
                text = value;
                break;
            }
    }
    if (dropTrailing && !text.empty() && text.back() == sep)
        text.pop_back();
    if (fits(text, W))
        return text;
    if (width(ellipsis_) > W)
        return start(text, W);

    std::size_t f = text.find(sep);
    std::size_t l = text.rfind(sep);
    if (l != std::string::npos && l + 1 == text.size())
        l = l == 0 ? std::string::npos : text.rfind(sep, l - 1);
    if (f == std::string::npos || l == std::string::npos || f >= l)
        return start(text, W);

    auto candidate = [&] { return text.substr(0, f + 1) + ellipsis_ + text.substr(l); };
    std::string best = candidate();
    std::int32_t bestWidth = width(best);
    if (bestWidth > W)
        return start(text, W);

    bool moveLast = true;
    while (bestWidth < W - 10) {
        if (moveLast) {
            const std::size_t nl = text.rfind(sep, l - 1);
            if (nl == std::string::npos || nl <= f)
                return best;
            l = nl;
        } else {
            const std::size_t nf = text.find(sep, f + 1);
            if (nf == std::string::npos || nf >= l)
                return best;
            f = nf;
        }
        moveLast = !moveLast;
        std::string next = candidate();
        const std::int32_t nextWidth = width(next);
        if (nextWidth > W)
            return best;
        best = std::move(next);
        bestWidth = nextWidth;
    }
    return best;
}

std::string Shortening::letters(const std::string& text, std::int32_t W) const
{
    std::string copy = text;
    copy.erase(std::remove(copy.begin(), copy.end(), ' '), copy.end());
    if (fits(copy, W))
        return copy;
    copy.erase(std::remove_if(copy.begin(), copy.end(), [](char c) { return !isAsciiAlnum(c); }), copy.end());
    if (fits(copy, W))
        return copy;
    collapseRuns(copy);
    if (fits(copy, W))
        return copy;
    for (const char* digraph : {"ei", "ie", "ou", "ue"}) {
        for (std::size_t p = copy.find(digraph, 1); p != std::string::npos; p = copy.find(digraph, 1))
            copy.erase(p, 2);
        if (fits(copy, W))
            return copy;
    }
    for (char vowel : std::string("eaiou")) {
        removeAfterFirst(copy, vowel);
        if (fits(copy, W))
            return copy;
    }
    return copy.substr(0, fitBytes(copy, W));
}

std::string Shortening::words(const std::string& text, std::int32_t W) const
{
    W = std::max(W, 0);
    if (fits(text, W))
        return text;
    std::vector<std::string> list;
    for (std::size_t p = 0; p < text.size();) {
        const std::size_t b = text.find_first_not_of(' ', p);
        if (b == std::string::npos)
            break;
        const std::size_t e = std::min(text.find(' ', b), text.size());
        list.push_back(text.substr(b, e - b));
        p = e;
    }
    auto joined = [&] {
        std::string j;
        for (const std::string& w : list)
            j += w;
        return j;
    };

    for (std::string& w : list) {
        w.erase(std::remove_if(w.begin(), w.end(), [](char c) { return !isAsciiAlnum(c); }), w.end());
        if (!w.empty() && w[0] >= 'a' && w[0] <= 'z')
            w[0] = static_cast<char>(w[0] - 'a' + 'A');
    }
    if (std::string j = joined(); fits(j, W))
        return j;
    for (std::string& w : list)
        collapseRuns(w);
    if (std::string j = joined(); fits(j, W))
        return j;
    for (std::string& w : list)
        for (char vowel : std::string("eaiou"))
            removeAfterFirst(w, vowel);
    if (std::string j = joined(); fits(j, W))
        return j;
    for (std::size_t n : {5, 4, 3, 2}) {
        for (std::string& w : list)
            if (w.size() > n && w.find_first_of("0123456789") == std::string::npos)
                w.resize(n);
        if (std::string j = joined(); fits(j, W))
            return j;
    }
    const std::string j = joined();
    return j.substr(0, fitBytes(j, W));
}

std::string Shortening::replaced(const std::string& text, std::int32_t W) const
{
    W = std::max(W, 0);
    if (fits(text, W))
        return text;
    std::string copy = text;
    for (const auto& [find, replace] : replacements_) {
        // An empty find text matches everywhere without consuming anything: it replaces nothing.
        if (find.empty())
            continue;
        for (std::size_t p = copy.find(find); p != std::string::npos; p = copy.find(find, p)) {
            copy.replace(p, find.size(), replace);
            p += replace.size();
            if (fits(copy, W))
                return copy;
        }
    }
    return words(copy, W);
}

std::string Shortening::middleByWidth(const std::string& text, std::int32_t W) const
{
    const std::int32_t e = width(ellipsis_);
    if (e > W)
        return end(text, W);
    const std::int32_t w = width(text);
    const std::string head = text.substr(0, fitBytes(text, std::max((W - e) / 2, 0)));
    // W + e may not fit 32 bits; the tail's offset itself lies between 0 and w.
    const auto tailCut = static_cast<std::int32_t>(std::max<std::int64_t>(w - (std::int64_t(W) + e) / 2, 0));
    const std::string tailText = text.substr(std::max(fitBytes(text, tailCut), head.size()));
    const std::vector<std::size_t> starts = codePointStarts(tailText);
    for (std::size_t k = 0; k + 1 < starts.size(); ++k) {
        std::string candidate = head + ellipsis_ + tailText.substr(starts[k]);
        if (fits(candidate, W))
            return candidate;
    }
    return head + ellipsis_;
}

std::string Shortening::middleByCount(const std::string& text, std::int32_t W) const
{
    W = std::max(W, 0);
    const std::int32_t w = width(text);
    const std::vector<std::size_t> starts = codePointStarts(text);
    const std::size_t T = starts.size() - 1;
    auto countBefore = [&](std::size_t bytes) {
        return static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), bytes) -
                                        starts.begin()) -
               1;
    };
    const std::size_t h0 = countBefore(fitBytes(text, std::max(W / 2, 1)));
    const std::size_t t0 = T - countBefore(fitBytes(text, std::max(w - W / 2, 1)));

    const std::size_t r = std::min(T, std::max<std::size_t>(t0, 4));
    // The head is text[0, starts[headEnd]), the tail text[starts[tailBegin], end).
    std::size_t headEnd = std::min(h0, T - r);
    std::size_t tailBegin = headEnd;
    const std::vector<std::size_t> ellipsisStarts = codePointStarts(ellipsis_);
    std::size_t E = ellipsisStarts.size() - 1;

    auto head = [&] { return text.substr(0, starts[headEnd]); };
    auto tail = [&] { return text.substr(starts[tailBegin]); };
    auto ellipsis = [&] { return ellipsis_.substr(0, ellipsisStarts[E]); };

    while (headEnd + (T - tailBegin) + E > 0) {
        if (fits(head() + ellipsis() + tail(), W))
            break;
        const std::size_t hc = headEnd;
        const std::size_t tc = T - tailBegin;
        const std::size_t R = hc + tc;
        if ((R < 8 && E >= 3) || (R < 4 && E >= 2) || (R < 3 && E >= 1))
            --E;
        else if (hc >= tc || (hc > 0 && tc <= 4))
            --headEnd;
        else
            ++tailBegin;
    }

    std::string h = head();
    std::string t = tail();
    h.erase(h.find_last_not_of(' ') == std::string::npos ? 0 : h.find_last_not_of(' ') + 1);
    t.erase(0, std::min(t.find_first_not_of(' '), t.size()));
    return h + ellipsis() + t;
}

}  // namespace

std::string TextShortener::shorten(const char* text, std::size_t length, const Measure& measure,
                                   const Fit& fit, std::int32_t maxWidth) const
{
    const std::string whole(text ? text : "", text ? length : 0);
    if (mode_ <= none || mode_ > middleByCount)
        return whole;
    if (mode_ == letters && maxWidth < 1)
        return std::string();

    const Shortening s(*this, measure, fit);
    const std::int32_t W =
        (mode_ == start || mode_ == words || mode_ == replacements || mode_ == middleByCount)
            ? std::max(maxWidth, 0)
            : maxWidth;
    if (s.fits(whole, W))
        return whole;

    switch (mode_) {
    case end:
        return s.end(whole, W);
    case start:
        return s.start(whole, W);
    case path:
        return s.path(whole, W, false, false);
    case pathKnownFolders:
        return s.path(whole, W, true, false);
    case pathTrailing:
        return s.path(whole, W, false, true);
    case pathBoth:
        return s.path(whole, W, true, true);
    case letters:
        return s.letters(whole, W);
    case words:
        return s.words(whole, W);
    case replacements:
        return s.replaced(whole, W);
    case middleByWidth:
        return s.middleByWidth(whole, W);
    default:
        return s.middleByCount(whole, W);
    }
}

}  // namespace VT::GP
