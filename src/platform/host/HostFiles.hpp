// Files on the host as the program needs them: a file's identity and state
// (to tell one file under two names apart from two files, and to see that a
// file changed), whole-file reads, reads at any offset, files written through
// a buffer, and a writer that replaces a file only once the new contents are
// complete. Paths here are host paths (UTF-8). With the rest of the host
// room (and the desktop's backends) the only code that calls the system's
// files: the rooms and layers above call these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace platform {

struct FileStamp {
    bool regular = false;
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modified = 0, changed = 0;  // nanoseconds
    unsigned mode = 0;

    bool sameFile(const FileStamp& o) const { return device == o.device && inode == o.inode; }
    // The same file, not written, moved over or given other permissions since.
    bool unchanged(const FileStamp& o) const {
        return sameFile(o) && size == o.size && modified == o.modified && changed == o.changed;
    }
};

// Links followed; nullopt when the name leads to nothing.
std::optional<FileStamp> fileStamp(const std::string& hostPath);
// The same, of a file that can be opened for reading at this moment.
std::optional<FileStamp> readFileStamp(const std::string& hostPath);
// Whether a change could still hide behind the stamp: file times are only as
// fine as the file system's clock, so a change within that tick of the last
// may leave them as they were. What is kept by stamp trusts only older ones.
bool recentlyChanged(const FileStamp& stamp);

// The bytes of a file and its stamp, both taken from the one opened file.
// nullopt (error set to errno) when it cannot be opened or read or is a folder.
struct FileBytes {
    std::string bytes;
    FileStamp stamp;
};
std::optional<FileBytes> readFileBytes(const std::string& hostPath, int* error = nullptr);

// A small regular file's bytes, read once while it stays the same (a stamp
// too recent to trust is read again): the programs play the same recordings
// again and again. Null when it cannot be read, is not a regular file or is
// larger than maxBytes. Valid until the next call for the same file.
const std::string* keptFileBytes(const std::string& hostPath, std::uint64_t maxBytes);

// Whether the name leads to a folder (links followed).
bool isFolder(const std::string& hostPath);
// Whether two names lead to one file, as std::filesystem::equivalent says:
// never when either leads to nothing, nor when one is neither a regular file,
// a folder nor a link (a device, a pipe, a socket).
bool sameFile(const std::string& a, const std::string& b);
// The running program's own file as the system names it; nullopt when the
// system does not say.
std::optional<std::string> programFile();
// Makes the file hold these bytes (created, or emptied first); false when it
// cannot be opened or written.
bool writeWholeFile(const std::string& hostPath, const std::string& bytes);

// A file kept open for reads at any offset, each a call of its own: the
// recorded voice's samples, a long recording read block by block.
class RandomAccessFile {
public:
    RandomAccessFile() = default;
    RandomAccessFile(const RandomAccessFile&) = delete;
    RandomAccessFile& operator=(const RandomAccessFile&) = delete;
    ~RandomAccessFile() { close(); }

    // False when it cannot be opened for reading (a folder can).
    bool open(const std::string& hostPath);
    bool isOpen() const { return fd_ >= 0; }
    void close();
    // Where its end is, as the system finds it; -1 when it has none (a pipe).
    std::int64_t size() const;
    // Up to count bytes from offset: fewer only at the end or when reading fails.
    std::size_t readAt(void* out, std::size_t count, std::uint64_t offset) const;

private:
    int fd_ = -1;
};

// A file written through the C library's buffer, as the built-in voice
// writes its sound file: bytes in order, and its start rewritten at the end.
class StreamFile {
public:
    StreamFile() = default;
    StreamFile(const StreamFile&) = delete;
    StreamFile& operator=(const StreamFile&) = delete;
    ~StreamFile() { close(); }

    // Made empty, or created; false when it cannot be.
    bool create(const std::string& hostPath);
    // An existing file, to be changed in place; false when it cannot be opened so.
    bool update(const std::string& hostPath);
    bool isOpen() const { return file_ != nullptr; }
    void close();
    // False unless every byte went to the buffer or the file.
    bool write(const void* data, std::size_t count);
    // False when what is buffered cannot be written out.
    bool flush();
    // Where the file ends; -1 when that cannot be found.
    long length();
    // Writes at that offset; false when the offset cannot be reached or not
    // every byte went.
    bool writeAt(long offset, const void* data, std::size_t count);

private:
    std::FILE* file_ = nullptr;
};

// Writes a file so that what stood under its name stays whole until the new
// contents are complete. A regular file, or a name that is free, gets a new
// file beside it (links resolved first, so the link stays and its target is
// replaced) that takes the old file's permissions and is renamed over it by
// commit(); anything else (a device, a pipe) is written in place. Until
// commit() the new file goes with discard(), the destructor or the process's
// ordinary exit.
class ReplacingFile {
public:
    ReplacingFile() = default;
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    ~ReplacingFile() { discard(); }

    // 0, or the errno of what failed (a missing or unwritable folder included).
    int open(const std::string& hostPath);
    bool isOpen() const { return fd_ >= 0; }
    bool inPlace() const { return inPlace_; }
    // Identity of the file the bytes go to now: the new file, or the device.
    std::optional<FileStamp> stamp() const;
    // Writes all the bytes unless an error stops it: returns how many went out
    // and sets error (errno) when not all did.
    std::size_t write(const char* data, std::size_t count, int& error);
    // Closes the file and puts it in place; 0 or the errno of what failed
    // (then the new file is gone and the old one is as it was).
    int commit();
    void discard();

private:
    int fd_ = -1;
    bool inPlace_ = false;
    std::string target_, temporary_;
};

}  // namespace platform
