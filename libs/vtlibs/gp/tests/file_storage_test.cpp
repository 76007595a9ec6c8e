#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "os/core/Clock.h"
#include "os/core/Event.h"
#include "vt/gp/FileStorage.h"
#include "vt/gp/FileType.h"
#include "vt/gp/Path.h"

namespace {

using VT::GP::FileStorage;
using VT::GP::IStorage;
using VT::GP::Path;

class FileStorageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vt-file-storage-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        type.name = "Test data";
        type.extensions = {"bin"};
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string file(const std::string& name) const { return (dir / name).string(); }

    // A file path with a file type, as the writable modes want it.
    Path typedPath(const std::string& name) const
    {
        Path p(file(name));
        p.setFileType(&type);
        return p;
    }

    void put(const std::string& name, const std::string& content) const
    {
        std::ofstream(file(name), std::ios::binary) << content;
    }

    std::string contentOf(const std::string& name) const
    {
        std::ifstream in(file(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path dir;
    VT::GP::FileType type;
};

TEST_F(FileStorageTest, ReadsAFileAndAShortReadAtTheEndIsAnError)
{
    std::string content(100, '\0');
    for (int i = 0; i < 100; ++i)
        content[i] = static_cast<char>(i);
    put("a.bin", content);

    FileStorage s;
    ASSERT_TRUE(s.open(Path(file("a.bin")), IStorage::modeRead, FileStorage::lockNone));
    EXPECT_EQ(s.getState(), IStorage::stateOpen);
    EXPECT_EQ(s.getOpenMode(), IStorage::modeRead);
    EXPECT_EQ(s.getSize(), 100);
    EXPECT_EQ(s.getPath().getFullPath(), file("a.bin"));

    char buf[100] = {};
    EXPECT_EQ(s.read(buf, 10), 10u);
    EXPECT_EQ(std::string(buf, 10), content.substr(0, 10));
    EXPECT_EQ(s.getPosition(), 10);

    s.seek(-40, IStorage::originEnd);
    EXPECT_EQ(s.tell(), 60);
    EXPECT_EQ(s.read(buf, 100), 40u);
    EXPECT_EQ(std::string(buf, 40), content.substr(60));
    EXPECT_EQ(s.getState(), IStorage::stateError);

    // In error a relative seek does nothing; an absolute one clears the error.
    s.seek(-10, IStorage::originCurrent);
    EXPECT_EQ(s.getPosition(), 100);
    EXPECT_EQ(s.getState(), IStorage::stateError);
    EXPECT_EQ(s.read(buf, 1), 0u);
    s.seek(0, IStorage::originBegin);
    EXPECT_EQ(s.getState(), IStorage::stateOpen);
    EXPECT_EQ(s.read(buf, 3), 3u);
    EXPECT_EQ(buf[2], 2);

    // A read-only file refuses writes with a count of 0.
    EXPECT_EQ(s.write("x", 1), 0u);
    EXPECT_EQ(s.getState(), IStorage::stateError);
}

TEST_F(FileStorageTest, RefusedModesAndPathsLeaveTheStorageClosed)
{
    const Path folder(dir.string() + "/");
    ASSERT_EQ(folder.getKind(), Path::kindFolder);
    const Path untyped(file("new.bin"));
    ASSERT_EQ(untyped.getKind(), Path::kindFile);

    struct Case {
        Path path;
        std::int32_t mode;
    } cases[] = {{folder, IStorage::modeWrite},
                 {untyped, IStorage::modeWrite},
                 {typedPath("x.bin"), 7},
                 {typedPath("x.bin"), 0},
                 {typedPath("x.bin"), -1}};
    for (const Case& c : cases) {
        FileStorage s;
        EXPECT_FALSE(s.open(c.path, c.mode, FileStorage::lockNone)) << c.path.getFullPath() << " " << c.mode;
        EXPECT_EQ(s.getState(), IStorage::stateClosed);
        EXPECT_EQ(s.getOpenMode(), IStorage::modeNone);
    }
    EXPECT_FALSE(std::filesystem::exists(file("new.bin")));
    EXPECT_FALSE(std::filesystem::exists(file("x.bin")));
}

TEST_F(FileStorageTest, FilesThatDoNotOpenLeaveTheStorageInError)
{
    const Path cases[] = {
        Path(file("missing.bin")),  // read
        Path(dir.string()),         // a folder named like a file
    };
    for (const Path& p : cases) {
        FileStorage s;
        EXPECT_FALSE(s.open(p, IStorage::modeRead, FileStorage::lockNone)) << p.getFullPath();
        EXPECT_EQ(s.getState(), IStorage::stateError);
        EXPECT_EQ(s.getPosition(), -1);
        char b = 0;
        EXPECT_EQ(s.read(&b, 1), 0u);
        s.close();
        EXPECT_EQ(s.getState(), IStorage::stateClosed);
    }
    // Read and write on a missing file without a file type: nothing is created, the open fails.
    FileStorage s;
    EXPECT_FALSE(s.open(Path(file("missing.bin")), IStorage::modeReadWrite, FileStorage::lockNone));
    EXPECT_EQ(s.getState(), IStorage::stateError);
    EXPECT_FALSE(std::filesystem::exists(file("missing.bin")));
}

TEST_F(FileStorageTest, PathsThatNameNothingHereOpenNothingAndCreateNothing)
{
    // Each drive or network text is a plain name for Linux too, and a text with a NUL would be cut
    // to "old.bin": the current folder holds both names and must neither have them opened nor gain
    // any other file.
    struct InFolder {
        std::filesystem::path previous = std::filesystem::current_path();
        explicit InFolder(const std::filesystem::path& d) { std::filesystem::current_path(d); }
        ~InFolder() { std::filesystem::current_path(previous); }
    };
    put("E:\\old.bin", "old");
    put("old.bin", "old");
    const std::string texts[] = {"E:\\old.bin", "E:\\dir\\a.bin",        "E:a.bin",
                                 "\\a.bin",     "\\\\nas\\share\\a.bin", std::string("old.bin\0.bin", 12)};
    {
        InFolder inDir(dir);
        for (const std::string& text : texts) {
            Path p(text);
            p.setFileType(&type);
            for (std::int32_t mode : {IStorage::modeRead, IStorage::modeWrite, IStorage::modeReadWrite}) {
                for (std::int32_t lock : {FileStorage::lockNone, FileStorage::lockFailAtOnce}) {
                    SCOPED_TRACE(text + " mode " + std::to_string(mode) + " lock " + std::to_string(lock));
                    FileStorage s;
                    EXPECT_FALSE(s.open(p, mode, lock));
                    EXPECT_EQ(s.getState(), IStorage::stateError);
                    EXPECT_EQ(s.getOpenMode(), IStorage::modeNone);
                }
            }
            EXPECT_FALSE(VT::GP::createFileIfMissing(p)) << text;
        }
    }
    EXPECT_EQ(contentOf("E:\\old.bin"), "old");
    EXPECT_EQ(contentOf("old.bin"), "old");
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"E:\\old.bin", "old.bin"}));
}

TEST_F(FileStorageTest, AContainerSubpathNeverWritesTheFileBeforeIt)
{
    // "report<1>.bin" splits into the file "report" and the subpath "<1>.bin": a write must neither cut
    // nor create "report", while the container itself still opens for reading.
    put("report", "keep me");
    for (const char* name : {"report<1>.bin", "fresh<1>.bin"}) {
        const Path p = typedPath(name);
        ASSERT_FALSE(p.getContainerSubpath().empty()) << name;
        for (std::int32_t mode : {IStorage::modeWrite, IStorage::modeReadWrite}) {
            SCOPED_TRACE(std::string(name) + " mode " + std::to_string(mode));
            FileStorage s;
            EXPECT_FALSE(s.open(p, mode, FileStorage::lockNone));
            EXPECT_EQ(s.getState(), IStorage::stateError);
        }
        EXPECT_FALSE(VT::GP::createFileIfMissing(p)) << name;
    }
    EXPECT_EQ(contentOf("report"), "keep me");
    EXPECT_FALSE(std::filesystem::exists(dir / "fresh"));

    FileStorage reader;
    ASSERT_TRUE(reader.open(typedPath("report<1>.bin"), IStorage::modeRead, FileStorage::lockNone));
    char bytes[8] = {};
    EXPECT_EQ(reader.read(bytes, 7), 7u);
    EXPECT_STREQ(bytes, "keep me");
}

TEST_F(FileStorageTest, WriteModeCreatesOrTruncatesAndSizesFollowTheWrites)
{
    put("old.bin", "previous content");
    for (const char* name : {"old.bin", "fresh.bin"}) {
        SCOPED_TRACE(name);
        FileStorage s;
        ASSERT_TRUE(s.open(typedPath(name), IStorage::modeWrite, FileStorage::lockNone));
        EXPECT_EQ(s.getSize(), 0);
        EXPECT_EQ(s.write("hello", 5), 5u);
        EXPECT_EQ(s.getState(), IStorage::stateOpen);
        // Bytes still buffered in the stream count.
        EXPECT_EQ(s.getSize(), 5);
        EXPECT_EQ(s.write(" world", 6), 6u);
        s.flush();
        EXPECT_EQ(s.getSize(), 11);
        EXPECT_EQ(contentOf(name), "hello world");
        s.close();
        EXPECT_FALSE(s.isOpen());
        EXPECT_EQ(s.getOpenMode(), IStorage::modeNone);
        EXPECT_TRUE(s.getPath().isEmpty());
        EXPECT_EQ(s.getSize(), 0);
    }
}

// Switching between reading and writing on one stream needs a repositioning in between; each
// write must land at the position the reads left, and each read must see the bytes in place.
TEST_F(FileStorageTest, ReadAndWriteModeAlternatesReadsAndWrites)
{
    put("rw.bin", "abcdefgh");
    FileStorage s;
    ASSERT_TRUE(s.open(typedPath("rw.bin"), IStorage::modeReadWrite, FileStorage::lockNone));
    EXPECT_EQ(s.getSize(), 8);
    char buf[2] = {};
    EXPECT_EQ(s.read(buf, 2), 2u);
    EXPECT_EQ(std::string(buf, 2), "ab");
    EXPECT_EQ(s.write("XY", 2), 2u);
    EXPECT_EQ(s.getPosition(), 4);
    EXPECT_EQ(s.read(buf, 2), 2u);
    EXPECT_EQ(std::string(buf, 2), "ef");
    EXPECT_EQ(s.write("ZZ", 2), 2u);
    s.seek(2, IStorage::originBegin);
    EXPECT_EQ(s.read(buf, 2), 2u);
    EXPECT_EQ(std::string(buf, 2), "XY");
    EXPECT_EQ(s.write("12345", 5), 5u);  // runs past the old end
    EXPECT_EQ(s.getSize(), 9);
    s.close();
    EXPECT_EQ(contentOf("rw.bin"), "abXY12345");
}

// Reopening in another mode through the storage's own path: closing first must not lose the path.
TEST_F(FileStorageTest, ReopensThroughItsOwnPath)
{
    put("own.bin", "abc");
    FileStorage s;
    ASSERT_TRUE(s.open(typedPath("own.bin"), IStorage::modeRead, FileStorage::lockNone));
    ASSERT_TRUE(s.open(s.getPath(), IStorage::modeReadWrite, FileStorage::lockNone));
    EXPECT_EQ(s.getPath().getFullPath(), file("own.bin"));
    EXPECT_EQ(s.getOpenMode(), IStorage::modeReadWrite);
    EXPECT_EQ(s.getSize(), 3);
    s.seek(0, IStorage::originEnd);
    EXPECT_EQ(s.write("d", 1), 1u);
    s.close();
    EXPECT_EQ(contentOf("own.bin"), "abcd");
}

TEST_F(FileStorageTest, ReadAndWriteModeCreatesAMissingTypedFile)
{
    FileStorage s;
    ASSERT_TRUE(s.open(typedPath("made.bin"), IStorage::modeReadWrite, FileStorage::lockNone));
    EXPECT_EQ(s.getSize(), 0);
    EXPECT_EQ(s.write("abc", 3), 3u);
    s.close();
    EXPECT_EQ(contentOf("made.bin"), "abc");
    EXPECT_TRUE(VT::GP::createFileIfMissing(typedPath("made.bin")));
    EXPECT_EQ(contentOf("made.bin"), "abc");
    EXPECT_FALSE(VT::GP::createFileIfMissing(Path(file("untyped.bin"))));
    EXPECT_FALSE(std::filesystem::exists(file("untyped.bin")));
}

TEST_F(FileStorageTest, ALockedFileRefusesASecondLockAtOnce)
{
    put("locked.bin", "keep me");
    auto holder = std::make_unique<FileStorage>();
    ASSERT_TRUE(holder->open(typedPath("locked.bin"), IStorage::modeReadWrite, FileStorage::lockFailAtOnce));

    for (std::int32_t mode : {IStorage::modeRead, IStorage::modeReadWrite, IStorage::modeWrite}) {
        FileStorage second;
        EXPECT_FALSE(second.open(typedPath("locked.bin"), mode, FileStorage::lockFailAtOnce)) << mode;
        EXPECT_EQ(second.getState(), IStorage::stateError);
        EXPECT_EQ(second.getPosition(), -1);  // its stream is closed again
    }
    // The refused writer did not truncate the holder's file.
    EXPECT_EQ(contentOf("locked.bin"), "keep me");

    // Without a lock the file still opens: the locks bind only those who ask for them.
    FileStorage reader;
    EXPECT_TRUE(reader.open(Path(file("locked.bin")), IStorage::modeRead, FileStorage::lockNone));

    holder.reset();  // the destructor closes and unlocks
    FileStorage next;
    EXPECT_TRUE(next.open(typedPath("locked.bin"), IStorage::modeWrite, FileStorage::lockFailAtOnce));
    EXPECT_EQ(next.getSize(), 0);
}

TEST_F(FileStorageTest, AWaitingLockIsTakenWhenTheHolderLetsGo)
{
    put("wait.bin", "0123");
    FileStorage holder;
    ASSERT_TRUE(holder.open(typedPath("wait.bin"), IStorage::modeReadWrite, FileStorage::lockFailAtOnce));

    std::atomic<bool> released{false};
    std::atomic<bool> releasedWhenTaken{false};
    std::atomic<bool> opened{false};
    os::Event started(os::Event::Reset::manual);
    std::thread waiter([&] {
        FileStorage s;
        started.set();
        opened = s.open(typedPath("wait.bin"), IStorage::modeWrite, FileStorage::lockWait);
        releasedWhenTaken = released.load();
        if (opened)
            s.write("new", 3);
    });
    ASSERT_EQ(os::waitForEvent(started, 5000), os::waitObject0);
    // Give the waiter time to reach its lock; were it not to wait, it would fail or write meanwhile.
    os::Clock::current().sleepFor(std::chrono::milliseconds(50));
    EXPECT_EQ(contentOf("wait.bin"), "0123");
    released = true;
    holder.close();
    waiter.join();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(releasedWhenTaken);
    EXPECT_EQ(contentOf("wait.bin"), "new");
}

}  // namespace
