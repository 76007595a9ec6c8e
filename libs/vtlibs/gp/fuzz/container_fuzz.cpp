// Container files come from skin folders: any bytes must give a failed open or lookup, never a
// crash, a hang or a read outside the container. The input is the container's byte space; a
// part-information block at its start that asks for 2 to 4 parts has it split into that many part
// files. Items are asked for by the names and ids the seeds use, one and two levels deep.
#include "vt/gp/FileContainerFormat.h"
#include "vt/gp/FileContainerItemStorage.h"
#include "vt/gp/FileContainerStorage.h"
#include "vt/gp/FileStream.h"
#include "vt/gp/FileType.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace cf = VT::GP::containerFormat;
namespace fs = std::filesystem;

void check(bool ok)
{
    if (!ok)
        std::abort();
}

const fs::path& folder()
{
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("vt-container-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(d);
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(folder(), ignored);
        });
        return d;
    }();
    return dir;
}

// The part count of the first part-information block among the header blocks at the start, and
// where that block ends: the first part must hold it for the count to be seen.
std::uint32_t declaredParts(const std::uint8_t* data, std::size_t size, std::size_t& headerEnd)
{
    std::size_t at = 0;
    while (at + cf::headerBlockSize <= size && cf::isHeaderBlock(data + at)) {
        if (cf::loadU32(data + at + cf::blockTypeOffset) == cf::blockTypePartInformation) {
            headerEnd = at + cf::headerBlockSize;
            return cf::loadU32(data + at + cf::blockPartCountOffset);
        }
        at += cf::headerBlockSize + cf::loadU32(data + at + cf::blockPayloadOffset);
    }
    return 1;
}

const char* const subpaths[] = {"<kick",      "<snare",    "<hat",  "<kits", "<kits<snare",
                                "<kits<<42>", "<<5><kick", "<<42>", "<<7>",  "<inner",
                                "<inner<x",   "<a",        "<b",    "<x"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool registered = VT::GP::FileTypeRegistry::registerBuiltins();
    (void)registered;
    const fs::path base = folder() / "f.pack";
    std::size_t headerEnd = 0;
    std::uint32_t parts = declaredParts(data, size, headerEnd);
    if (parts < 1 || parts > 4)
        parts = 1;
    const std::size_t partSize = parts == 1 ? size : std::max(headerEnd, (size + parts - 1) / parts);
    for (std::uint32_t i = 0; i < 4; ++i) {
        const fs::path file = i == 0 ? base : folder() / ("f.part" + std::to_string(i));
        std::error_code ignored;
        fs::remove(file, ignored);
        if (i >= parts)
            continue;
        const std::size_t from = std::min(size, i * partSize);
        const std::size_t to = std::min(size, from + partSize);
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(data) + from, static_cast<std::streamsize>(to - from));
    }

    VT::GP::FileContainerStorage container;
    if (container.open(VT::GP::Path(base.string()), VT::GP::IStorage::modeRead, false,
                       VT::GP::FileContainerStorage::noLimit)) {
        // The parts the container lists are among those written.
        const std::int64_t total = container.getTotalSize();
        check(total <= static_cast<std::int64_t>(size));
        for (const VT::GP::TocEntry& toc : container.getTocs())
            check(toc.dataAreaOffset() + static_cast<std::int64_t>(toc.dataAreaSize) <= total);
        for (const char* subpath : subpaths) {
            if (!container.openContentFromSubpath(subpath))
                continue;
            const VT::GP::ItemInformation& item = container.getInnermost()->getItem();
            check(item.start >= 0 && item.length > 0 && item.start + item.length <= total);
        }
    }
    for (const char* subpath : subpaths) {
        const VT::GP::Path path(base.string() + subpath);
        const std::int64_t length = VT::GP::getFileSize(path);
        check(length >= 0 && length <= static_cast<std::int64_t>(size));
        VT::GP::FileStream stream;
        if (!stream.open(path))
            continue;
        check(path.exists());
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length) + 1);
        const std::uint32_t got = stream.readBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        check(got == static_cast<std::uint32_t>(length));
    }
    return 0;
}
