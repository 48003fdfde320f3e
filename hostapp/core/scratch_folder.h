// A folder of the process's own under the system's temporary folder, for
// the files it makes while it runs: private (0700), locked (flock) while the
// process lives, removed when it ends. A process that is killed leaves its
// folder behind, but the kernel drops its lock: the next process that makes
// a folder of the same kind removes such leftovers.
#pragma once

#include <filesystem>
#include <string>

namespace hostapp {

class ScratchFolder {
public:
    // A new folder named prefix + six random characters in parent; throws
    // std::runtime_error when it cannot make one.
    explicit ScratchFolder(const std::string& prefix,
                           const std::filesystem::path& parent = std::filesystem::temp_directory_path());
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

    // Removes the folders named prefix... in parent that belong to this
    // user and that no process holds locked. Symbolic links, files and
    // other users' folders are left alone; no link is followed.
    static void RemoveLeftovers(const std::string& prefix,
                                const std::filesystem::path& parent = std::filesystem::temp_directory_path());

private:
    std::filesystem::path path_;
    int lock_ = -1;   // the folder itself, opened and locked
};

}  // namespace hostapp
