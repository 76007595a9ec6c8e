#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "os/core/Error.h"
#include "os/core/Thread.h"
#include "os/msg/Cursor.h"

using namespace os::msg;

namespace {

TEST(Cursors, EverySystemCursorHasOneStableHandleThatNamesIt)
{
    std::set<std::uintptr_t> handles;
    for (std::uint32_t id :
         {idc::arrow, idc::ibeam, idc::wait, idc::cross, idc::upArrow, idc::sizeNwse, idc::sizeNesw,
          idc::sizeWe, idc::sizeNs, idc::sizeAll, idc::no, idc::hand, idc::appStarting, idc::help}) {
        const CursorHandle cursor = loadCursor(id);
        ASSERT_TRUE(cursor) << id;
        EXPECT_EQ(loadCursor(id), cursor);
        EXPECT_EQ(cursorId(cursor), id);
        handles.insert(cursor.value());
    }
    EXPECT_EQ(handles.size(), 14u);

    for (std::uint32_t bad : {0u, 1u, 32517u, 0xFFFFFFFFu}) {
        os::setLastError(0);
        EXPECT_FALSE(loadCursor(bad)) << bad;
        EXPECT_EQ(os::lastError(), os::error::invalidParameter);
    }
    EXPECT_EQ(cursorId(CursorHandle{idc::arrow}), 0u);  // an id is not a handle
    EXPECT_EQ(cursorId(CursorHandle{}), 0u);
    EXPECT_EQ(iconId(loadIcon(idi::application)), idi::application);
    EXPECT_FALSE(loadIcon(idc::hand));
    EXPECT_EQ(iconId(IconHandle{loadCursor(idc::arrow).value()}), 0u);  // a cursor is not an icon
}

struct RecordingBackend final : CursorBackend {
    void showCursor(CursorHandle cursor) override { shown.push_back(cursor); }
    std::vector<CursorHandle> shown;
};

TEST(Cursors, TheCursorIsPerThreadAndReachesTheBackend)
{
    RecordingBackend backend;
    ASSERT_EQ(setCursorBackend(&backend), nullptr);
    const CursorHandle arrow = loadCursor(idc::arrow);
    const CursorHandle wait = loadCursor(idc::wait);
    EXPECT_EQ(setCursor(arrow), CursorHandle{});
    EXPECT_EQ(setCursor(wait), arrow);
    std::thread([&] {
        EXPECT_EQ(currentCursor(), CursorHandle{});
        EXPECT_EQ(setCursor({}), CursorHandle{});  // null hides the pointer
    }).join();
    EXPECT_EQ(currentCursor(), wait);
    EXPECT_EQ(backend.shown, (std::vector<CursorHandle>{arrow, wait, CursorHandle{}}));
    EXPECT_EQ(setCursorBackend(nullptr), &backend);
    setCursor({});
    EXPECT_EQ(backend.shown.size(), 3u);
}

}  // namespace
