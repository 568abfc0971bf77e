#pragma once
// Small POSIX file helpers shared by the preferences and the crash log.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zorvik::util {

// The whole remaining content of an open file; nothing on a read error.
std::optional<std::string> read_fd(int fd);
// The whole content of a file; nothing when it cannot be opened or read.
std::optional<std::string> read_file(const char* path);
// Writes every byte, retrying short writes; false on an error.
bool write_all(int fd, std::string_view bytes);

// A new version of a file, written to a temporary file beside it and renamed over
// it by commit(), so readers and a crash mid-write see the old or the new content,
// never a mix. Dropped without commit(), the temporary file is removed.
class FileReplacement {
public:
    explicit FileReplacement(std::filesystem::path target);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    bool is_open() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    bool write(std::string_view bytes) { return fd_ >= 0 && write_all(fd_, bytes); }
    // Flushes the content to disk and renames it into place; false when that fails.
    bool commit();

private:
    std::filesystem::path target_;
    std::filesystem::path temp_;
    int fd_ = -1;
};

}  // namespace zorvik::util
