#pragma once
// A stream that carries its own file storage and reads a file through it.
#include "vt/gp/FileStorage.h"
#include "vt/gp/Path.h"
#include "vt/gp/Stream.h"

namespace VT::GP {

template <class StreamType> class FileStreamBase : public StreamType {
public:
    FileStreamBase() { StreamType::setStorage(&m_fileStorage); }
    FileStorage& getFileStorage() { return m_fileStorage; }

protected:
    FileStorage m_fileStorage;
};

class FileStream : public FileStreamBase<Stream> {
public:
    // Opens the file for reading without a lock; true when the stream is usable. A path that names
    // an item inside a container file does not open here.
    bool open(const Path& path);
};

}  // namespace VT::GP
