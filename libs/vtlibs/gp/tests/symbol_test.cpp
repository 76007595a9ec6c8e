#include "vt/gp/Symbol.h"

#include "os/core/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {
using vt::symbol;
using vt::SymbolTable;

TEST(Symbol, EqualTextsShareOneHandleWhateverTheForm)
{
    const char buffer[] = "margin-left";
    const symbol fromString(std::string("margin"));
    const symbol fromChars(buffer, 6);
    EXPECT_EQ(fromString, fromChars);
    EXPECT_EQ(fromString.entry(), fromChars.entry());
    EXPECT_EQ(fromChars.str(), "margin");
    EXPECT_FALSE(fromString == symbol(std::string("Margin")));
    EXPECT_FALSE(fromString == symbol(buffer, sizeof buffer - 1));
    EXPECT_EQ(symbol(buffer, sizeof buffer - 1), symbol(std::string("margin-left")));

    const symbol empty;
    EXPECT_EQ(empty, symbol(std::string()));
    EXPECT_EQ(empty, symbol("", 0));
    EXPECT_TRUE(empty.equals(""));
    EXPECT_TRUE(empty.str().empty());

    std::string copy = fromString.toString();
    copy += "!";
    EXPECT_EQ(fromString.str(), "margin");  // toString is a copy, the entry is untouched
}

struct EqualsCase {
    const char* text;
    const char* probe;
    bool equal;
};

class SymbolEquals : public ::testing::TestWithParam<EqualsCase> {};

TEST_P(SymbolEquals, ComparesTheWholeText)
{
    const EqualsCase c = GetParam();
    EXPECT_EQ(symbol(std::string(c.text)).equals(c.probe), c.equal)
        << c.text << " vs " << (c.probe ? c.probe : "null");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SymbolEquals,
    ::testing::Values(EqualsCase{"margin", "margin", true}, EqualsCase{"margin", "margin-left", false},
                      EqualsCase{"margin-left", "margin", false}, EqualsCase{"margin", "Margin", false},
                      EqualsCase{"margin", "", false}, EqualsCase{"", "", true},
                      EqualsCase{"", nullptr, true}, EqualsCase{"margin", nullptr, false}));

TEST(Symbol, LengthFormReadsExactlyItsBytes)
{
    // No terminator after the six bytes: reading one byte further is caught by the address checker.
    auto exact = std::make_unique<char[]>(6);
    std::memcpy(exact.get(), "margin", 6);
    EXPECT_EQ(symbol(exact.get(), 6), symbol(std::string("margin")));

    // Bytes after the length never take part, even when they continue the text.
    EXPECT_EQ(symbol("marginal", 6), symbol(std::string("margin")));
    EXPECT_EQ(symbol("marginal", 6).hash(), symbol(std::string("margin")).hash());

    // A text ends at its first zero byte: what follows takes no part in the hash, the comparison or
    // the text kept, whichever form comes first.
    const symbol embedded("abc\0def", 7);
    EXPECT_EQ(embedded, symbol(std::string("abc")));
    EXPECT_TRUE(embedded.equals("abc"));
    EXPECT_EQ(embedded.str(), "abc");
    EXPECT_EQ(embedded.hash(), symbol(std::string("abc")).hash());
    EXPECT_EQ(embedded, symbol(std::string("abc\0xyz", 7)));

    const symbol firstWithTail("fresh-name\0tail", 15);
    EXPECT_EQ(firstWithTail.str(), "fresh-name");
    EXPECT_EQ(symbol(std::string("fresh-name")).str(), "fresh-name");
    EXPECT_EQ(symbol(std::string("fresh-name")), firstWithTail);
}

struct HashCase {
    const char* text;
    std::size_t length;
    std::uint32_t hash;
};

class SymbolHash : public ::testing::TestWithParam<HashCase> {};

TEST_P(SymbolHash, BytesAreSignedAndWrap)
{
    const HashCase c = GetParam();
    EXPECT_EQ(SymbolTable::hashOf(std::string_view(c.text, c.length)), c.hash);
    EXPECT_EQ(symbol(c.text, c.length).hash(), c.hash);
}

INSTANTIATE_TEST_SUITE_P(Cases, SymbolHash,
                         ::testing::Values(HashCase{"", 0, 0}, HashCase{"a", 1, 97},
                                           HashCase{"ab", 2, 98 + 97u * 65599u},  // 6363201
                                           HashCase{"\xff", 1, 0xFFFFFFFFu},      // -1
                                           HashCase{"\xff\x01", 2, 1u - 65599u},  // wraps
                                           HashCase{"a\0b", 3, 97}));             // up to the NUL

TEST(Symbol, ManyTextsInSharedBucketsStayDistinct)
{
    // More texts than buckets: lists hold several entries and each must still be found.
    std::vector<symbol> made;
    std::set<const vt::SymbolEntry*> distinct;
    for (int i = 0; i < 10000; ++i) {
        made.emplace_back("bucket-" + std::to_string(i));
        distinct.insert(made.back().entry());
    }
    EXPECT_EQ(distinct.size(), made.size());
    for (int i = 0; i < 10000; ++i) {
        ASSERT_EQ(symbol("bucket-" + std::to_string(i)), made[static_cast<std::size_t>(i)]);
    }
    std::unordered_map<symbol, int> byName;
    byName[made[5]] = 5;
    EXPECT_EQ(byName.at(symbol(std::string("bucket-5"))), 5);
    // Ordered by handle: as keys of an ordered set, equal texts meet and different ones do not.
    const std::set<symbol> ordered(made.begin(), made.end());
    EXPECT_EQ(ordered.size(), made.size());
    EXPECT_EQ(ordered.count(symbol(std::string("bucket-9999"))), 1u);
    EXPECT_EQ(ordered.count(symbol(std::string("bucket-10000"))), 0u);
}

TEST(Symbol, ThreadsMakingTheSameNewTextsGetTheSameHandles)
{
    constexpr int threads = 8;
    constexpr int texts = 400;
    std::atomic<int> ready{0};
    std::vector<std::vector<symbol>> got(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.push_back(os::startThread([&, t] {
            ++ready;
            while (ready < threads) {
                std::this_thread::yield();
            }
            for (int i = 0; i < texts; ++i) {
                // Half the threads go forwards and half backwards so first makes collide.
                const int k = (t % 2 == 0) ? i : texts - 1 - i;
                got[static_cast<std::size_t>(t)].emplace_back("race-" + std::to_string(k));
                // Reading another thread's entry takes no lock.
                if (got[static_cast<std::size_t>(t)].back().str() != "race-" + std::to_string(k)) {
                    std::abort();
                }
            }
        }));
    }
    for (auto& w : workers) {
        w.join();
    }
    for (int t = 1; t < threads; ++t) {
        for (int i = 0; i < texts; ++i) {
            const int k = (t % 2 == 0) ? i : texts - 1 - i;
            ASSERT_EQ(got[static_cast<std::size_t>(t)][static_cast<std::size_t>(i)],
                      got[0][static_cast<std::size_t>(k)]);
        }
    }
}

const vt::SymbolEntry* gMadeBeforeExit = nullptr;

void internAgainAtExit()
{
    // Runs after every exit step registered later, the table's own included.
    ::_exit(symbol(std::string("made-before-exit")).entry() == gMadeBeforeExit ? 7 : 8);
}

TEST(SymbolDeathTest, InterningDuringExitFindsTheEntriesMadeBefore)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atexit(internAgainAtExit);
            gMadeBeforeExit = symbol(std::string("made-before-exit")).entry();
            std::exit(0);
        },
        ::testing::ExitedWithCode(7), "");
}

}  // namespace
