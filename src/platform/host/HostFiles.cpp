/*
 * Reads, stamps and writes host files, reporting failure through return values. Module-wide state
 * holds two things: file contents kept for reuse while their stamp stays unchanged, and the names
 * of temporary files not yet renamed. A replacement is written to a temporary file beside its
 * target and renamed over it on commit; discarding it, or the process's normal exit, removes the
 * temporary. The order is open, write, then commit or discard.
 */
#include "HostFiles.hpp"

#include "platform/base/ModuleState.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <map>
#include <set>
#include <system_error>

namespace platform {

namespace {

// New files not yet in place; the process's exit removes them, so a run that
// ends early (a fatal error, Ctrl+Break, the close button) leaves nothing behind.
struct Kept {
    // Comes from the same open descriptor as the bytes, not from a separate look at the path.
    FileStamp stamp;
    std::string bytes;
};
struct State {
    std::set<std::string> pending;
    std::map<std::string, Kept> kept;  // keptFileBytes, by host path
};

void resetHostFiles();
State& state() { return moduleState<State>(resetHostFiles); }
void resetHostFiles() { renewState<State>(); }

void removePending() {
    for (const std::string& p : state().pending) ::unlink(p.c_str());
    state().pending.clear();
}

// The exit handler is registered with the first temporary file, and once only, however many
// follow.
void keepPending(const std::string& path) {
    static std::once_flag once;
    std::call_once(once, [] { std::atexit(removePending); });
    state().pending.insert(path);
}

FileStamp stampOf(const struct stat& st) {
    FileStamp s;
    s.regular = S_ISREG(st.st_mode);
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = static_cast<std::uint64_t>(st.st_size);
    // Seconds and nanoseconds become one number: 5 s and 7 ns give 5000000007.
    s.modified = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.changed = std::int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    // Keeps the permission, setuid, setgid and sticky bits and drops the file type.
    s.mode = st.st_mode & 07777;
    return s;
}

// "a/b" gives "a", "/b" gives "/", and a bare "b" gives ".".
std::string folderOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Follows the name's own links (not those of its folders) to the name the
// file really has; a dangling link leads to the name it points at.
std::string resolveLinks(std::string path) {
    // The limit ends a circle of links; the name reached by then is returned.
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        // Some file systems report a link's size as 0, so 256 bytes are offered then.
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n <= 0) return path;
        target.resize(static_cast<std::size_t>(n));
        // A relative target counts from the link's own folder: "/a/link" pointing to "../b"
        // becomes "/a/../b".
        path = target[0] == '/' ? target : folderOf(path) + "/" + target;
    }
    return path;
}

unsigned currentUmask() {
    // The mask can only be read by setting another, so the next call puts the old one back.
    mode_t m = ::umask(022);
    ::umask(m);
    return m;
}

}  // namespace

std::optional<FileStamp> fileStamp(const std::string& hostPath) {
    struct stat st;
    if (::stat(hostPath.c_str(), &st) != 0) return std::nullopt;
    return stampOf(st);
}

bool recentlyChanged(const FileStamp& stamp) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // With the clock at 100 s the limit is 98 s: a change at 99 s is recent, one at 97 s is not. A
    // time in the future counts as recent too.
    const std::int64_t trusted = (std::int64_t(now.tv_sec) - 2) * 1000000000 + now.tv_nsec;
    return stamp.modified > trusted || stamp.changed > trusted;
}

// Gives the kept bytes, or null for a file that is missing, not regular or too large. The pointer
// holds until a later call for the same path reads the file anew or drops it, or the state is
// reset; entries for other paths do not move it.
const std::string* keptFileBytes(const std::string& hostPath, std::uint64_t maxBytes) {
    auto& kept = state().kept;
    const auto now = fileStamp(hostPath);
    if (!now || !now->regular || now->size > maxBytes) return nullptr;
    auto known = kept.find(hostPath);
    if (known != kept.end() && now->unchanged(known->second.stamp) && !recentlyChanged(known->second.stamp))
        return &known->second.bytes;
    auto file = readFileBytes(hostPath);
    // The size is checked again because the file may have grown since it was stamped.
    if (!file || !file->stamp.regular || file->bytes.size() > maxBytes) {
        if (known != kept.end()) kept.erase(known);
        return nullptr;
    }
    Kept& k = kept[hostPath];
    k = {file->stamp, std::move(file->bytes)};
    return &k.bytes;
}

// Opens the file, so unlike fileStamp it succeeds only when this process may read it, and it
// refuses folders.
std::optional<FileStamp> readFileStamp(const std::string& hostPath) {
    int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    ::close(fd);
    if (!ok) return std::nullopt;
    return stampOf(st);
}

// On failure *error receives an errno value; on success it is left untouched. Opening a folder for
// reading succeeds, so folders are refused after the open, with EISDIR.
std::optional<FileBytes> readFileBytes(const std::string& hostPath, int* error) {
    auto fail = [&](int e) -> std::optional<FileBytes> {
        if (error) *error = e;
        return std::nullopt;
    };
    int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(errno);
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        int e = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        return fail(e);
    }
    FileBytes f;
    f.stamp = stampOf(st);
    // The size is a hint: a device or a growing file reads to its end.
    std::size_t capacity = S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) + 1 : 65536;
    // The extra byte lets a file of the expected size reach its end without growing the buffer: 10
    // bytes fill 10 of 11, and the next read returns 0.
    f.bytes.resize(capacity);
    std::size_t have = 0;
    for (;;) {
        // A read into a full buffer would ask for 0 bytes and look like the end of the file.
        if (have == f.bytes.size()) f.bytes.resize(f.bytes.size() * 2);
        ssize_t n = ::read(fd, f.bytes.data() + have, f.bytes.size() - have);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int e = errno;
            ::close(fd);
            return fail(e);
        }
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
    }
    ::close(fd);
    f.bytes.resize(have);
    return f;
}

bool isFolder(const std::string& hostPath) {
    std::error_code ec;
    return std::filesystem::is_directory(hostPath, ec);
}

// Compares the files themselves, so two names for one file match; an error gives false.
bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec);
}

std::optional<std::string> programFile() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    return exe.string();
}

bool writeWholeFile(const std::string& hostPath, const std::string& bytes) {
    std::FILE* f = std::fopen(hostPath.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed even after a short write, and the close counts because buffered bytes may
    // fail only then.
    return std::fclose(f) == 0 && written;
}

// ---------------------------------------------------------------- reading at any offset

bool RandomAccessFile::open(const std::string& hostPath) {
    close();
    fd_ = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    return fd_ >= 0;
}

void RandomAccessFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// Moves the descriptor's position, which does not matter to readAt, as pread takes its own offset.
std::int64_t RandomAccessFile::size() const { return fd_ < 0 ? -1 : ::lseek(fd_, 0, SEEK_END); }

// A result below count means the end of the file or an error; the two are not told apart.
std::size_t RandomAccessFile::readAt(void* out, std::size_t count, std::uint64_t offset) const {
    auto* to = static_cast<std::uint8_t*>(out);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(fd_, to + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

// ---------------------------------------------------------------- writing through a buffer

bool StreamFile::create(const std::string& hostPath) {
    close();
    file_ = std::fopen(hostPath.c_str(), "wb");
    return file_ != nullptr;
}

// Needs an existing file and keeps its content, where create empties it.
bool StreamFile::update(const std::string& hostPath) {
    close();
    file_ = std::fopen(hostPath.c_str(), "r+b");
    return file_ != nullptr;
}

void StreamFile::close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

bool StreamFile::write(const void* data, std::size_t count) { return std::fwrite(data, 1, count, file_) == count; }

bool StreamFile::flush() { return std::fflush(file_) == 0; }

// Leaves the position at the end, so a following write appends; after writeAt it stands behind the
// bytes just written.
long StreamFile::length() { return std::fseek(file_, 0, SEEK_END) == 0 ? std::ftell(file_) : -1; }

bool StreamFile::writeAt(long offset, const void* data, std::size_t count) {
    return std::fseek(file_, offset, SEEK_SET) == 0 && write(data, count);
}

// ---------------------------------------------------------------- replacing a file

int ReplacingFile::open(const std::string& hostPath) {
    discard();
    // Renaming onto a link would replace the link itself, so the file behind it becomes the
    // target.
    target_ = resolveLinks(hostPath);
    struct stat old;
    const bool exists = ::stat(target_.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        // A device or pipe must not be replaced by a regular file, so it is written directly and
        // commit only closes it.
        int fd = ::open(target_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) return errno;
        fd_ = fd;
        inPlace_ = true;
        return 0;
    }
    // A page the user made read-only is not replaced, as it was not overwritten before.
    if (exists && ::access(target_.c_str(), W_OK) != 0) return errno;
    // Beside the target, so that the rename stays within one file system.
    std::string base = target_.substr(target_.rfind('/') == std::string::npos ? 0 : target_.rfind('/') + 1);
    // "/d/a.txt" gives "/d/.a.txt.XXXXXX", whose last six characters mkostemp fills in.
    std::string pattern = folderOf(target_) + "/." + base + ".XXXXXX";
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    // mkostemp creates the file with mode 0600. A replaced file passes on its own mode; a new one
    // gets 0666 less the umask, 0644 under 022.
    const unsigned mode = exists ? (old.st_mode & 07777) : (0666u & ~currentUmask());
    if (::fchmod(fd, mode) != 0) {
        int e = errno;
        ::close(fd);
        ::unlink(pattern.c_str());
        return e;
    }
    fd_ = fd;
    inPlace_ = false;
    temporary_ = pattern;
    keepPending(temporary_);
    return 0;
}

// Reads the open descriptor, so it must be asked before commit closes it.
std::optional<FileStamp> ReplacingFile::stamp() const {
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return std::nullopt;
    return stampOf(st);
}

// Returns the bytes written; error is set only when that is less than count. A write that takes
// nothing becomes EIO, so the loop cannot spin.
std::size_t ReplacingFile::write(const char* data, std::size_t count, int& error) {
    std::size_t done = 0;
    while (done < count) {
        ssize_t n = ::write(fd_, data + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            return done;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

// Returns 0 or an errno value. It does not know of an earlier short write, so a caller that met
// one must call discard to keep the old file.
int ReplacingFile::commit() {
    if (fd_ < 0) return EBADF;
    int error = ::close(fd_) == 0 ? 0 : (errno ? errno : EIO);
    fd_ = -1;
    if (inPlace_) return error;
    // The rename comes after a successful close, so a write error reported at closing leaves the
    // target as it was.
    if (error == 0 && ::rename(temporary_.c_str(), target_.c_str()) != 0) error = errno;
    if (error != 0) ::unlink(temporary_.c_str());
    state().pending.erase(temporary_);
    temporary_.clear();
    return error;
}

// May be called repeatedly or with nothing open. What was written in place to a device stays
// written.
void ReplacingFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        state().pending.erase(temporary_);
        temporary_.clear();
    }
}

}  // namespace platform
