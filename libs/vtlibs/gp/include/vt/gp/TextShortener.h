#pragma once
// Makes a UTF-8 text fit a width in pixels by one of twelve strategies. It knows no fonts: each call
// brings a function that measures a text and one that says how many bytes of a text fit a width.
// Invalid UTF-8 throws std::out_of_range, an empty function std::bad_function_call.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace VT::GP {

class TextShortener {
public:
    enum Mode : std::int32_t {
        none = 0,              // the text unchanged
        end = 1,               // keep the start, ellipsis after
        start = 2,             // keep the end, ellipsis before
        path = 3,              // keep the first and last path components, ellipsis between
        pathKnownFolders = 4,  // path after replacing a known folder by its name in brackets
        pathTrailing = 5,      // path after dropping a trailing separator
        pathBoth = 6,          // 4 and 5 together
        letters = 7,           // drop spaces, symbols, doubled letters, digraphs, vowels, then cut
        words = 8,             // camel-cased words, then doubled letters, vowels and lengths reduced
        replacements = 9,      // the replacements, then words
        middleByWidth = 10,    // start and end kept by width, ellipsis between
        middleByCount = 11,    // start and end kept by character count, spaces trimmed
    };

    // Width of a NUL-terminated text in pixels.
    using Measure = std::function<std::int32_t(const char* text)>;
    // How many bytes from the start of a NUL-terminated text fit `width`, at a code-point boundary.
    using Fit = std::function<std::size_t(const char* text, std::int32_t width)>;

    std::int32_t getMode() const { return mode_; }
    void setMode(std::int32_t mode) { mode_ = mode; }  // values outside 0..11 behave like 0
    const std::string& getEllipsis() const { return ellipsis_; }
    void setEllipsis(std::string ellipsis) { ellipsis_ = std::move(ellipsis); }
    const std::map<std::string, std::string>& getReplacements() const { return replacements_; }
    void setReplacement(const std::string& find, const std::string& replace)
    {
        replacements_[find] = replace;
    }
    void clearReplacements() { replacements_.clear(); }

    // The text when it fits `maxWidth`, else its shortened form.
    std::string shorten(const char* text, std::size_t length, const Measure& measure, const Fit& fit,
                        std::int32_t maxWidth) const;
    std::string shorten(const std::string& text, const Measure& measure, const Fit& fit,
                        std::int32_t maxWidth) const
    {
        return shorten(text.data(), text.size(), measure, fit, maxWidth);
    }

private:
    std::int32_t mode_ = none;
    std::string ellipsis_;
    std::map<std::string, std::string> replacements_;  // applied in byte order of the find texts
};

}  // namespace VT::GP
