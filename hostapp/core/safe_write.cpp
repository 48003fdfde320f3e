#include "hostapp/core/safe_write.h"

#include <fcntl.h>
#include <signal.h>   // kill(pid, 0)
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <random>
#include <string_view>

namespace hostapp {
namespace fs = std::filesystem;

namespace {

constexpr int kMaxLinks = 40;   // as the kernel allows when it follows links itself

std::string TempPrefix(const fs::path& target) { return "." + target.filename().string() + ".saving-"; }

// The process that wrote a temporary, from its name; 0 when the name holds none.
long WriterOf(const std::string& name, const std::string& prefix) {
    long pid = 0;
    for (size_t i = prefix.size(); i < name.size() && name[i] != '-'; ++i) {
        if (name[i] < '0' || name[i] > '9' || pid > 100000000) return 0;
        pid = pid * 10 + (name[i] - '0');
    }
    return pid;
}

bool ProcessIsGone(long pid) { return pid <= 1 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH); }

// Temporaries that writers killed before they finished left beside target.
void RemoveLeftovers(const fs::path& target) {
    const std::string prefix = TempPrefix(target);
    std::error_code ec;
    fs::directory_iterator it(target.parent_path(), ec);
    if (ec) return;
    for (const fs::directory_entry& entry : it) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const long pid = WriterOf(name, prefix);
        if (pid == ::getpid() || !ProcessIsGone(pid)) continue;
        std::error_code ignored;
        if (entry.is_regular_file(ignored)) fs::remove(entry.path(), ignored);
    }
}

std::string RandomSuffix() {
    static std::mt19937_64 random{std::random_device{}() ^ static_cast<std::uint64_t>(::getpid())};
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string out;
    for (int i = 0; i < 8; ++i) out += letters[random() % (sizeof letters - 1)];
    return out;
}

mode_t CurrentUmask() {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

void SyncFolder(const fs::path& folder) {
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    (void)::fsync(dir);
    ::close(dir);
}

// The part of a file hashed: its first and last bytes, this many of each.
constexpr off_t kHashedEnd = 1 << 20;

// Reads count bytes at offset into out; false when it cannot.
bool ReadAt(int fd, off_t offset, size_t count, std::string& out) {
    out.resize(count);
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd, out.data() + done, count - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// A hash of the first and last kHashedEnd bytes of an open file of size
// bytes (all of it when it is smaller than both together).
bool HashEnds(int fd, off_t size, std::uint64_t& hash) {
    std::string bytes;
    if (size <= 2 * kHashedEnd) {
        if (!ReadAt(fd, 0, static_cast<size_t>(size), bytes)) return false;
    } else {
        std::string tail;
        if (!ReadAt(fd, 0, kHashedEnd, bytes) || !ReadAt(fd, size - kHashedEnd, kHashedEnd, tail)) return false;
        bytes += tail;
    }
    hash = std::hash<std::string_view>{}(bytes);
    return true;
}

}  // namespace

FileIdentity IdentifyOpenFile(int fd) {
    FileIdentity id;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return id;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    id.modified = st.st_mtim;
    id.exists = HashEnds(fd, st.st_size, id.hash);
    return id;
}

FileIdentity IdentifyFile(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    const FileIdentity id = IdentifyOpenFile(fd);
    ::close(fd);
    return id;
}

bool SameFileAndContent(const FileIdentity& a, const FileIdentity& b) {
    return a.exists == b.exists && a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec && a.hash == b.hash;
}

bool IsReadOnlyFile(const fs::path& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
    return ::access(path.c_str(), W_OK) != 0 && (errno == EACCES || errno == EPERM || errno == EROFS);
}

std::string SaveErrorText(const fs::path& path, const std::string& reason) {
    return "cannot save " + path.string() + ": " + reason;
}

fs::path ResolveWriteTarget(const fs::path& path) {
    fs::path p = path;
    std::error_code ec;
    for (int i = 0; i < kMaxLinks && fs::is_symlink(p, ec); ++i) {
        const fs::path link = fs::read_symlink(p, ec);
        if (ec) break;
        p = link.is_absolute() ? link : p.parent_path() / link;
    }
    return p.lexically_normal();
}

ReplacementFile::~ReplacementFile() { Discard(); }

void ReplacementFile::Discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) {
        std::error_code ec;
        fs::remove(temp_, ec);
        temp_.clear();
    }
}

bool ReplacementFile::Begin(const fs::path& requested, std::string& error) {
    Discard();
    target_ = ResolveWriteTarget(requested);
    if (!target_.has_filename()) {
        error = SaveErrorText(requested, "not a file name");
        return false;
    }
    struct stat st{};
    if (::stat(target_.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            error = SaveErrorText(requested, S_ISDIR(st.st_mode) ? "it is a folder, not a file"
                                                                  : "it is not a regular file");
            errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
            return false;
        }
    } else if (errno == ELOOP) {
        error = SaveErrorText(requested, std::strerror(errno));
        return false;
    }
    const fs::path folder = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
    target_ = folder / target_.filename();
    RemoveLeftovers(target_);
    const std::string stem = TempPrefix(target_) + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = folder / (stem + RandomSuffix());
        const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            fd_ = fd;
            temp_ = candidate;
            return true;
        }
        if (errno != EEXIST) {
            error = SaveErrorText(requested, std::strerror(errno));
            return false;
        }
    }
    error = SaveErrorText(requested, "no free name for a temporary file beside it");
    return false;
}

bool ReplacementFile::Commit(std::string& error) {
    if (fd_ < 0 || temp_.empty()) {
        error = SaveErrorText(target_, "nothing was written");
        return false;
    }
    // A writer given the temporary's name may have replaced it with a file
    // of its own (MuPDF's full save does): permissions, sync and identity
    // go to the file that will be renamed, not to the one first created.
    const int current = ::open(temp_.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (current < 0) {
        error = SaveErrorText(target_, std::strerror(errno));
        Discard();
        return false;
    }
    ::close(fd_);
    fd_ = current;
    struct stat st{};
    if (::stat(target_.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {   // became something else while we wrote
            error = SaveErrorText(target_, "it is not a regular file");
            Discard();
            return false;
        }
        // The owner first: changing it may clear the set-id bits the mode then restores.
        if (::fchown(fd_, st.st_uid, st.st_gid) != 0) (void)::fchown(fd_, static_cast<uid_t>(-1), st.st_gid);
        (void)::fchmod(fd_, st.st_mode & 07777);
    } else {
        (void)::fchmod(fd_, 0666 & ~CurrentUmask());
    }
    if (::fsync(fd_) != 0) {
        error = SaveErrorText(target_, std::strerror(errno));
        Discard();
        return false;
    }
    // What the target will be once renamed: taken from the file written, so
    // that a program replacing the target right after the rename is noticed.
    written_ = IdentifyOpenFile(fd_);
    ::close(fd_);
    fd_ = -1;
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        error = SaveErrorText(target_, std::strerror(errno));
        Discard();
        return false;
    }
    temp_.clear();
    SyncFolder(target_.parent_path().empty() ? fs::path(".") : target_.parent_path());
    return true;
}

}  // namespace hostapp
