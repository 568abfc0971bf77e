/*
 * Reads whole files through raw descriptors, writes buffers completely, and replaces a file by
 * writing a temporary file beside it that commit() syncs, closes and renames over the target.
 * read_file opens and closes the descriptor around read_fd. FileReplacement owns its descriptor
 * from construction until commit() or destruction, and writes must come before commit(), which
 * leaves fd_ at -1.
 */
#include "files.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>

#include "text.h"

namespace zorvik::util {

std::optional<std::string> read_fd(int fd) {
    std::string out;
    std::array<char, 16384> buf;
    for (;;) {
        const ssize_t n = ::read(fd, buf.data(), buf.size());
        // A zero-byte read means end of file, so an empty file yields an empty string, not
        // nullopt.
        if (n == 0) return out;
        if (n < 0) {
            // An interrupted read is retried; any other error drops what was read so far.
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        out.append(buf.data(), static_cast<size_t>(n));
    }
}

std::optional<std::string> read_file(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    auto out = read_fd(fd);
    ::close(fd);
    return out;
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        // A zero-byte write counts as failure, so the loop cannot spin forever.
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

FileReplacement::FileReplacement(std::filesystem::path target) : target_(std::move(target)) {
    // Unique per process (pid) and per call (counter); a stale name left by a
    // killed process with the same pid is skipped.
    static std::atomic<unsigned> counter{0};
    static constexpr int kAttempts = 16;
    for (int attempt = 0; attempt < kAttempts && fd_ < 0; ++attempt) {
        std::string suffix = ".";
        append_int(suffix, static_cast<unsigned long>(::getpid()));
        suffix.push_back('-');
        append_int(suffix, counter.fetch_add(1));
        temp_ = target_;
        temp_ += suffix + ".tmp";
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name collision tries the next counter value; any other open error stops at once
        // with fd_ at -1, so is_open() is false.
        if (fd_ < 0 && errno != EEXIST) break;
    }
}

FileReplacement::~FileReplacement() {
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(temp_.c_str());
    }
}

bool FileReplacement::commit() {
    if (fd_ < 0) return false;
    const bool synced = ::fsync(fd_) == 0;
    const bool closed = ::close(fd_) == 0;
    // Cleared before the rename so the destructor does nothing after commit; on failure commit
    // unlinks the temporary file itself.
    fd_ = -1;
    if (synced && closed && ::rename(temp_.c_str(), target_.c_str()) == 0) return true;
    ::unlink(temp_.c_str());
    return false;
}

}  // namespace zorvik::util
