// The multi-part storage over numbered files of a scratch folder, without the container on top.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "support/ContainerFiles.h"
#include "vt/gp/FileType.h"
#include "vt/gp/MultiPartStorage.h"

namespace {

using VT::GP::FileStorage;
using VT::GP::IStorage;
using VT::GP::Path;
using VT::GP::testing::ScratchFolder;

// Parts are the files p0.bin, p1.bin, ... of a folder; those listed in `readOnlyParts` are opened
// for reading only, so that writes to them fail.
class FolderParts : public VT::GP::MultiPartStorage<FileStorage> {
public:
    FolderParts(const ScratchFolder& folder, std::int32_t mode, std::size_t parts,
                std::set<int> readOnlyParts = {})
        : m_folder(folder),
          m_readOnly(std::move(readOnlyParts))
    {
        m_type.name = "Part";
        m_type.extensions = {"bin"};
        m_openMode = mode;
        m_state = stateOpen;
        m_parts.resize(parts);
    }

    std::string name(int index) const
    {
        // Appended piece by piece: GCC 12 misreads the concatenation as overlapping copies when optimising.
        std::string text = "p";
        text.append(std::to_string(index)).append(".bin");
        return text;
    }

    bool openPart(std::int32_t index) override
    {
        if (index < 0)
            return false;
        if (FileStorage* part = getPart(index); part != nullptr && part->isOpen())
            return true;
        const auto slot = static_cast<std::size_t>(index);
        if (slot >= m_parts.size() && !isWritable())
            return false;
        Path path(m_folder.file(name(index)));
        path.setFileType(&m_type);
        auto part = std::make_unique<FileStorage>();
        if (!part->open(path, m_readOnly.count(index) != 0 ? modeRead : m_openMode, FileStorage::lockNone))
            return false;
        if (m_parts.size() <= slot)
            m_parts.resize(slot + 1);
        m_parts[slot] = std::move(part);
        m_currentPart = index;
        m_currentPartStart = getPartOffset(index);
        return true;
    }
    bool locate(std::int64_t, std::int64_t&, std::int64_t&) override { return false; }
    // Parts not open yet count with their files' sizes, as the container's do.
    std::int64_t getPartSize(std::int32_t index) override
    {
        std::error_code ec;
        if (getPart(index) == nullptr && index >= 0 && static_cast<std::size_t>(index) < m_parts.size())
            return static_cast<std::int64_t>(std::filesystem::file_size(m_folder.file(name(index)), ec));
        return MultiPartStorage::getPartSize(index);
    }

private:
    const ScratchFolder& m_folder;
    std::set<int> m_readOnly;
    VT::GP::FileType m_type;
};

std::string bytes(std::size_t count, int first)
{
    std::string s(count, '\0');
    for (std::size_t i = 0; i < count; ++i)
        s[i] = static_cast<char>(first + static_cast<int>(i));
    return s;
}

class MultiPartStorageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder.put("p0.bin", bytes(100, 0));
        folder.put("p1.bin", bytes(100, 100));
    }
    ScratchFolder folder;
};

TEST_F(MultiPartStorageTest, ReadsTheParts)
{
    FolderParts s(folder, IStorage::modeRead, 2);
    char buf[200] = {};
    EXPECT_EQ(s.read(buf, 10), 10u);
    EXPECT_EQ(s.getState(), IStorage::stateOpen);
    EXPECT_EQ(std::string(buf, 10), bytes(10, 0));

    s.seek(std::int64_t{90}, IStorage::originBegin);
    EXPECT_EQ(s.read(buf, 20), 20u);
    EXPECT_EQ(std::string(buf, 20), bytes(20, 90));
    EXPECT_EQ(s.getCurrentPart(), 1);
    EXPECT_EQ(s.getPosition(), 110);

    // The last bytes of a part leave end reached; at the very end a read gives nothing.
    s.seek(std::int64_t{190}, IStorage::originBegin);
    EXPECT_EQ(s.read(buf, 10), 10u);
    EXPECT_EQ(s.getState(), IStorage::stateEndReached);
    EXPECT_EQ(s.read(buf, 1), 0u);
    EXPECT_EQ(s.getState(), IStorage::stateEndReached);

    s.seek(std::int64_t{0}, IStorage::originBegin);
    EXPECT_EQ(s.read(buf, 200), 200u);
    EXPECT_EQ(std::string(buf, 200), bytes(200, 0));
    EXPECT_EQ(s.getTotalSize(), 200);
}

TEST_F(MultiPartStorageTest, SeeksFromEachOrigin)
{
    struct Case {
        std::int64_t offset;
        int origin;
        std::int64_t position;  // -1: error
        int part;
    };
    const Case cases[] = {
        {0, IStorage::originEnd, 200, 1},
        {50, IStorage::originEnd, 150, 1},
        {100, IStorage::originBegin, 100, 0},  // a boundary stays in the earlier part
        {0, IStorage::originBegin, 0, 0},
        {200, IStorage::originBegin, 200, 1},
        {201, IStorage::originBegin, -1, -1},
        {201, IStorage::originEnd, -1, 0},  // before the first byte: the part stays as it was
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset).append(" from ").append(std::to_string(c.origin)));
        FolderParts s(folder, IStorage::modeRead, 2);
        s.seek(std::int64_t{0}, IStorage::originBegin);
        s.seek(c.offset, c.origin);
        if (c.position < 0) {
            EXPECT_EQ(s.getState(), IStorage::stateError);
        } else {
            EXPECT_NE(s.getState(), IStorage::stateError);
            EXPECT_EQ(s.getPosition(), c.position);
        }
        EXPECT_EQ(s.getCurrentPart(), c.part);
    }

    FolderParts s(folder, IStorage::modeRead, 2);
    s.seek(std::int64_t{100}, IStorage::originBegin);
    char buf[10] = {};
    EXPECT_EQ(s.read(buf, 10), 10u);
    EXPECT_EQ(std::string(buf, 10), bytes(10, 100));
    s.seek(std::int64_t{-5}, IStorage::originCurrent);
    EXPECT_EQ(s.getPosition(), 105);
}

TEST_F(MultiPartStorageTest, NoCurrentPartReadsAsTheStartAndTheNextReadBeginsThere)
{
    FolderParts s(folder, IStorage::modeRead, 2);
    s.seek(std::int64_t{500}, IStorage::originBegin);
    ASSERT_EQ(s.getCurrentPart(), -1);
    EXPECT_EQ(s.getState(), IStorage::stateError);
    EXPECT_EQ(s.getPosition(), 0);
    char buf[5] = {};
    EXPECT_EQ(s.read(buf, 5), 5u);
    EXPECT_EQ(std::string(buf, 5), bytes(5, 0));

    // A read past the last part returns what it got and leaves no current part.
    FolderParts past(folder, IStorage::modeRead, 3);
    char all[300] = {};
    EXPECT_EQ(past.read(all, 300), 200u);
    EXPECT_EQ(past.getState(), IStorage::stateError);
    EXPECT_EQ(past.getCurrentPart(), -1);
}

TEST_F(MultiPartStorageTest, APartShorterThanItsSizeEndsTheReadInsteadOfLeavingAGap)
{
    FolderParts s(folder, IStorage::modeRead, 2);
    s.seek(std::int64_t{0}, IStorage::originBegin);
    ASSERT_EQ(s.getCurrentPart(), 0);
    // Behind the storage's back part 0 loses half its bytes; the size taken at open still says 100.
    std::filesystem::resize_file(folder.file("p0.bin"), 50);
    char buf[150] = {};
    EXPECT_EQ(s.read(buf, 150), 50u);
    EXPECT_EQ(s.getState(), IStorage::stateError);
    EXPECT_EQ(std::string(buf, 50), bytes(50, 0));
}

TEST_F(MultiPartStorageTest, WritesSpillIntoNewPartsAtTheSizeLimit)
{
    ScratchFolder empty;
    FolderParts s(empty, IStorage::modeReadWrite, 1);
    s.setPartSizeLimit(100);
    const std::string data = bytes(250, 0);
    EXPECT_EQ(s.write(data.data(), 250), 250u);
    EXPECT_EQ(s.getState(), IStorage::stateOpen);
    EXPECT_EQ(s.getPartCount(), 3u);
    // The sizes are taken after the parts are flushed.
    EXPECT_EQ(s.getTotalSize(), 250);
    EXPECT_EQ(empty.contentOf("p0.bin"), data.substr(0, 100));
    EXPECT_EQ(empty.contentOf("p1.bin"), data.substr(100, 100));
    EXPECT_EQ(empty.contentOf("p2.bin"), data.substr(200));

    EXPECT_EQ(s.write(data.data(), 0), 0u);
    EXPECT_EQ(s.getState(), IStorage::stateError);
}

TEST_F(MultiPartStorageTest, AWriteThatCannotGoOnAnswersWhatWasWritten)
{
    struct Case {
        const char* what;
        std::set<int> readOnly;
        bool blockPart2;
        std::uint32_t written;
    };
    // A part that takes nothing, and a part that cannot be created.
    const Case cases[] = {{"part 1 refuses writes", {1}, false, 100},
                          {"part 2 cannot be made", {}, true, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder empty;
        empty.put("p1.bin", "");
        if (c.blockPart2)
            std::filesystem::create_directory(empty.file("p2.bin"));
        FolderParts s(empty, IStorage::modeReadWrite, 1, c.readOnly);
        s.setPartSizeLimit(100);
        const std::string data = bytes(250, 0);
        EXPECT_EQ(s.write(data.data(), 250), c.written);
        EXPECT_EQ(s.getState(), IStorage::stateError);
        EXPECT_EQ(empty.contentOf("p0.bin"), data.substr(0, 100));
    }
}

}  // namespace
