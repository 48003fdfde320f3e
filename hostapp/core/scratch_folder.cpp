#include "hostapp/core/scratch_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace hostapp {
namespace fs = std::filesystem;

namespace {

constexpr int kMakeAttempts = 8;

// The folder at path itself, never what a link there names.
int OpenFolder(const fs::path& path) { return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); }

// Whether path still names the folder open as fd (it was not removed or
// replaced in between).
bool StillNames(const fs::path& path, int fd) {
    struct stat held {}, named {};
    return fstat(fd, &held) == 0 && held.st_nlink > 0 && lstat(path.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace

ScratchFolder::ScratchFolder(const std::string& prefix, const fs::path& parent) {
    // Another process clearing leftovers may take a folder between its
    // making and its locking: then it is made again.
    for (int attempt = 0; attempt < kMakeAttempts; ++attempt) {
        std::string pattern = (parent / (prefix + "XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a scratch folder in " + parent.string() + ": " +
                                     std::generic_category().message(errno));
        const int fd = OpenFolder(pattern);
        if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNames(pattern, fd)) {
            path_ = pattern;
            lock_ = fd;
            return;
        }
        if (fd >= 0) close(fd);
    }
    throw std::runtime_error("cannot make a scratch folder in " + parent.string());
}

ScratchFolder::~ScratchFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
    close(lock_);
}

void ScratchFolder::RemoveLeftovers(const std::string& prefix, const fs::path& parent) {
    std::error_code ec;
    for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path path = it->path();
        if (path.filename().string().rfind(prefix, 0) != 0) continue;
        const int fd = OpenFolder(path);
        if (fd < 0) continue;   // a link, a file, or gone
        struct stat info {};
        // Only this user's private folders, and only those whose process has
        // ended: a live one holds its lock. The lock is held while the folder
        // goes, and the folder removed is the one checked. Into a private
        // folder nobody else can place anything, and remove_all removes
        // links, never what they name.
        const bool ours = fstat(fd, &info) == 0 && info.st_uid == geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
        if (ours && flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNames(path, fd)) {
            std::error_code removing;
            fs::remove_all(path, removing);
        }
        close(fd);
    }
}

}  // namespace hostapp
