// The CLIPBOARD selection between the display under test and another client on the same Xvfb.
#include <gtest/gtest.h>

#include <chrono>

#include "os/msg/DropFiles.h"
#include "os/x11/SystemDisplay.h"
#include "support/SelectionPeer.h"
#include "support/Surfaces.h"

using namespace os;
using namespace os::x11;
using test::BlockData;
using test::SelectionPeer;

namespace {

using Bytes = SelectionPeer::Bytes;

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Waits for a future of the peer while the display under test serves the conversions.
template <class T> T served(std::future<T> f)
{
    testkit::pumpUntil([&] { return f.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; },
                       std::chrono::seconds(20));
    return f.get();
}

class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testkit::Xvfb::shared().running());
        display_ = test::openDisplay();
        ASSERT_TRUE(display_);
        clipboard_ = clipboardOf(*display_);
        ASSERT_TRUE(clipboard_);
        peer_ = std::make_unique<SelectionPeer>(testkit::Xvfb::shared().name());
        ASSERT_TRUE(*peer_);
    }
    void TearDown() override
    {
        peer_.reset();
        display_.reset();
    }

    std::unique_ptr<X11Display> display_;
    msg::Clipboard* clipboard_ = nullptr;
    std::unique_ptr<SelectionPeer> peer_;
};

const std::u16string sampleText = u"Gr\u00FC\u00DFe, \u20AC 5 \U0001F600 \u65E5\u672C";
const std::string sampleTextUtf8 = "Gr\xC3\xBC\xC3\x9F"
                                   "e, \xE2\x82\xAC 5 \xF0\x9F\x98\x80 \xE6\x97\xA5\xE6\x9C\xAC";

TEST_F(ClipboardTest, TextGoesToAnotherClientInBothUtf8Forms)
{
    auto data = std::make_shared<BlockData>();
    data->put(msg::cf::unicodeText, BlockData::text(sampleText));
    ASSERT_EQ(clipboard_->set(data), msg::hr::ok);

    const auto targets = served(peer_->targets("CLIPBOARD"));
    for (const char* t : {"TARGETS", "TIMESTAMP", "UTF8_STRING", "text/plain;charset=utf-8"})
        EXPECT_NE(std::find(targets.begin(), targets.end(), t), targets.end()) << t;
    EXPECT_EQ(std::find(targets.begin(), targets.end(), "text/uri-list"), targets.end());

    EXPECT_EQ(served(peer_->request("CLIPBOARD", "UTF8_STRING")), bytesOf(sampleTextUtf8));
    EXPECT_EQ(served(peer_->request("CLIPBOARD", "text/plain;charset=utf-8")), bytesOf(sampleTextUtf8));
    EXPECT_FALSE(served(peer_->request("CLIPBOARD", "image/png")));

    // This process reads its own content back as it put it there.
    std::shared_ptr<msg::DataObject> read;
    ASSERT_EQ(clipboard_->get(read), msg::hr::ok);
    EXPECT_EQ(read, data);
}

TEST_F(ClipboardTest, TextComesFromAnotherClient)
{
    struct Case {
        std::string target;
        Bytes bytes;
        std::u16string text;
    };
    const Case cases[] = {
        {"UTF8_STRING", bytesOf(sampleTextUtf8), sampleText},
        {"text/plain;charset=utf-8", bytesOf(sampleTextUtf8), sampleText},
        {"STRING", Bytes{'c', 'a', 'f', 0xE9}, u"caf\u00E9"},  // Latin-1
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(served(peer_->offer("CLIPBOARD", {{c.target, c.bytes}})));
        std::shared_ptr<msg::DataObject> read;
        ASSERT_EQ(clipboard_->get(read), msg::hr::ok);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->queryGetData(msg::FormatEtc{msg::cf::unicodeText}), msg::hr::ok) << c.target;
        EXPECT_EQ(read->queryGetData(msg::FormatEtc{msg::cf::hDrop}), msg::hr::dvFormatEtc) << c.target;
        EXPECT_EQ(test::textOf(test::blockFrom(*read, msg::cf::unicodeText)), c.text) << c.target;
    }
}

TEST_F(ClipboardTest, FileListsTravelAsUriLists)
{
    const std::vector<std::string> paths = {"/srv/take 1.wav", "/srv/\xC3\xA9t\xC3\xA9/#2%.aiff"};
    auto data = std::make_shared<BlockData>();
    data->put(msg::cf::hDrop, msg::makeDropFiles(paths));
    ASSERT_EQ(clipboard_->set(data), msg::hr::ok);
    const auto list = served(peer_->request("CLIPBOARD", "text/uri-list"));
    ASSERT_TRUE(list);
    const std::string uris(list->begin(), list->end());
    EXPECT_EQ(uris, "file:///srv/take%201.wav\r\nfile:///srv/%C3%A9t%C3%A9/%232%25.aiff\r\n");
    EXPECT_FALSE(served(peer_->request("CLIPBOARD", "UTF8_STRING")));

    // Back from the other client, with a comment, a web address and another machine's file left out.
    const std::string offered =
        "# from the peer\r\n" + uris + "https://example.org/x.wav\r\nfile://elsewhere/y.wav\r\n";
    ASSERT_TRUE(served(peer_->offer("CLIPBOARD", {{"text/uri-list", bytesOf(offered)}})));
    std::shared_ptr<msg::DataObject> read;
    ASSERT_EQ(clipboard_->get(read), msg::hr::ok);
    EXPECT_EQ(msg::dropFileNames(test::blockFrom(*read, msg::cf::hDrop)), paths);

    ASSERT_TRUE(
        served(peer_->offer("CLIPBOARD", {{"text/uri-list", bytesOf("https://example.org/only\r\n")}})));
    ASSERT_EQ(clipboard_->get(read), msg::hr::ok);
    msg::Medium none;
    EXPECT_NE(read->getData(msg::FormatEtc{msg::cf::hDrop}, none), msg::hr::ok);
}

TEST_F(ClipboardTest, LargeTextGoesInIncrStepsBothWays)
{
    std::u16string big;
    std::string bigUtf8;
    for (int i = 0; big.size() < 1'500'000; ++i) {
        big += u"line \u00E9 " + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + u"\n";
        bigUtf8 += "line \xC3\xA9 " + std::string(1, static_cast<char>('a' + i % 26)) + "\n";
    }
    auto data = std::make_shared<BlockData>();
    data->put(msg::cf::unicodeText, BlockData::text(big));
    ASSERT_EQ(clipboard_->set(data), msg::hr::ok);
    const auto got = served(peer_->request("CLIPBOARD", "UTF8_STRING"));
    ASSERT_TRUE(got);
    EXPECT_TRUE(peer_->lastWasIncr());
    EXPECT_EQ(got->size(), bigUtf8.size());
    EXPECT_TRUE(*got == bytesOf(bigUtf8));
    // A small one goes in one piece.
    auto small = std::make_shared<BlockData>();
    small->put(msg::cf::unicodeText, BlockData::text(u"short"));
    ASSERT_EQ(clipboard_->set(small), msg::hr::ok);
    EXPECT_EQ(served(peer_->request("CLIPBOARD", "UTF8_STRING")), bytesOf("short"));
    EXPECT_FALSE(peer_->lastWasIncr());

    ASSERT_TRUE(served(peer_->offer("CLIPBOARD", {{"UTF8_STRING", bytesOf(bigUtf8)}}, true, 60'000)));
    std::shared_ptr<msg::DataObject> read;
    ASSERT_EQ(clipboard_->get(read), msg::hr::ok);
    const std::u16string back = test::textOf(test::blockFrom(*read, msg::cf::unicodeText));
    EXPECT_EQ(back.size(), big.size());
    EXPECT_TRUE(back == big);
}

TEST_F(ClipboardTest, ContentIsKeptUntilAnotherClientTakesTheSelection)
{
    auto data = std::make_shared<BlockData>();
    data->put(msg::cf::unicodeText, BlockData::text(u"mine"));
    std::weak_ptr<BlockData> watch = data;
    ASSERT_EQ(clipboard_->set(data), msg::hr::ok);
    data.reset();
    EXPECT_FALSE(watch.expired());
    EXPECT_NE(served(peer_->owner("CLIPBOARD")), peer_->window());
    EXPECT_EQ(served(peer_->request("CLIPBOARD", "UTF8_STRING")), bytesOf("mine"));

    ASSERT_TRUE(served(peer_->offer("CLIPBOARD", {{"UTF8_STRING", bytesOf("theirs")}})));
    EXPECT_TRUE(testkit::pumpUntil([&] { return watch.expired(); }, std::chrono::seconds(5)));
    std::shared_ptr<msg::DataObject> read;
    ASSERT_EQ(clipboard_->get(read), msg::hr::ok);
    EXPECT_EQ(test::textOf(test::blockFrom(*read, msg::cf::unicodeText)), u"theirs");

    // Emptying a clipboard this process does not own leaves the other client's content alone.
    ASSERT_EQ(clipboard_->set(nullptr), msg::hr::ok);
    EXPECT_EQ(served(peer_->owner("CLIPBOARD")), peer_->window());
}

TEST_F(ClipboardTest, AnOwnerThatNeverAnswersCostsATimeOutNotAHang)
{
    ASSERT_TRUE(served(peer_->offer("CLIPBOARD", {{"UTF8_STRING", bytesOf("never sent")}}, false)));
    const auto started = std::chrono::steady_clock::now();
    std::shared_ptr<msg::DataObject> read;
    ASSERT_EQ(clipboard_->get(read), msg::hr::ok);
    msg::Medium m;
    EXPECT_NE(read->getData(msg::FormatEtc{msg::cf::unicodeText}, m), msg::hr::ok);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(8));
}

TEST_F(ClipboardTest, AnIncrTransferThatNeverEndsIsGivenUp)
{
    struct Case {
        const char* what;
        std::size_t part;
    };
    const Case cases[] = {
        {"large parts without end: stopped by the size", 256 * 1024},
        {"one byte after another: stopped by the time", 1},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(served(
            peer_->offer("CLIPBOARD", {{"UTF8_STRING", Bytes(2 * c.part + 1, 'x')}}, true, c.part, true)));
        const auto started = std::chrono::steady_clock::now();
        std::shared_ptr<msg::DataObject> read;
        ASSERT_EQ(clipboard_->get(read), msg::hr::ok);
        msg::Medium m;
        EXPECT_NE(read->getData(msg::FormatEtc{msg::cf::unicodeText}, m), msg::hr::ok) << c.what;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(40)) << c.what;
    }
}

// Counts how often its content is asked for.
class CountingData final : public msg::DataObject {
public:
    msg::HResult getData(const msg::FormatEtc& format, msg::Medium& out) override
    {
        ++gets;
        return inner.getData(format, out);
    }
    msg::HResult getDataHere(const msg::FormatEtc& f, msg::Medium& m) override
    {
        return inner.getDataHere(f, m);
    }
    msg::HResult queryGetData(const msg::FormatEtc& f) override { return inner.queryGetData(f); }
    msg::HResult getCanonicalFormatEtc(const msg::FormatEtc* in, msg::FormatEtc& out) override
    {
        return inner.getCanonicalFormatEtc(in, out);
    }
    msg::HResult setData(const msg::FormatEtc& f, msg::Medium m, bool r) override
    {
        return inner.setData(f, std::move(m), r);
    }
    msg::HResult enumFormatEtc(std::uint32_t d, std::vector<msg::FormatEtc>& out) override
    {
        return inner.enumFormatEtc(d, out);
    }
    BlockData inner;
    int gets = 0;
};

TEST_F(ClipboardTest, RequestsThatNeverTakeTheirIncrPartsShareOneCopy)
{
    const std::size_t length = 600'000;
    auto data = std::make_shared<CountingData>();
    data->inner.put(msg::cf::unicodeText, BlockData::text(std::u16string(length, u'x')));
    ASSERT_EQ(clipboard_->set(data), msg::hr::ok);

    // Another client asks again and again, each time under a new property, and takes no part.
    ::Display* other = XOpenDisplay(testkit::Xvfb::shared().name().c_str());
    ASSERT_TRUE(other);
    const ::Window w = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(other, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(other, "UTF8_STRING", False);
    const Atom incr = XInternAtom(other, "INCR", False);
    constexpr int requests = 50;
    for (int i = 0; i < requests; ++i) {
        const std::string property = "REQUEST_" + std::to_string(i);
        XConvertSelection(other, clipboard, utf8, XInternAtom(other, property.c_str(), False), w,
                          CurrentTime);
    }
    XFlush(other);
    int answered = 0, inSteps = 0;
    testkit::pumpUntil(
        [&] {
            while (XPending(other) > 0) {
                XEvent ev;
                XNextEvent(other, &ev);
                if (ev.type != SelectionNotify || ev.xselection.property == None)
                    continue;
                ++answered;
                Atom type = None;
                int format = 0;
                unsigned long count = 0, after = 0;
                unsigned char* bytes = nullptr;
                if (XGetWindowProperty(other, w, ev.xselection.property, 0, 1, False, AnyPropertyType, &type,
                                       &format, &count, &after, &bytes) == Success &&
                    type == incr)
                    ++inSteps;
                if (bytes)
                    XFree(bytes);
            }
            return answered == requests;
        },
        std::chrono::seconds(20));
    EXPECT_EQ(inSteps, requests);
    EXPECT_EQ(data->gets, 1);
    XCloseDisplay(other);

    // A requestor that takes its parts still gets the whole text.
    const auto got = served(peer_->request("CLIPBOARD", "UTF8_STRING"));
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, Bytes(length, 'x'));
}

TEST_F(ClipboardTest, SystemDisplayInstallsItsClipboard)
{
    display_.reset();
    setenv("DISPLAY", testkit::Xvfb::shared().name().c_str(), 1);
    ASSERT_TRUE(openSystemDisplay());
    EXPECT_TRUE(msg::clipboard().isReal());
    EXPECT_TRUE(msg::dragDrop().isReal());
    closeSystemDisplay();
    unsetenv("DISPLAY");
    EXPECT_FALSE(msg::clipboard().isReal());
    EXPECT_FALSE(msg::dragDrop().isReal());
}

}  // namespace
