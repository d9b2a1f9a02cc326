// Files on the host as the page generator needs them: a file's identity and
// state (to tell one file under two names apart from two files, and to see
// that a file changed), whole-file reads, and a writer that replaces a file
// only once the new contents are complete. Paths here are host paths (UTF-8).
#pragma once

#include <cstddef>
#include <cstdint>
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
