// Replacing a file without ever losing it. The new content is written to a
// temporary file beside the target, under a name no other writer can take;
// only when it is complete and on disk is it renamed over the target, so the
// rename is the one step that touches the target: a failed, interrupted or
// concurrent write leaves either the old file or one complete new file.
//
// The target is the real file: symbolic links are followed (the link stays,
// the file it names gets the new content); a target that exists and is not a
// regular file (a folder, a device) is refused. The new file keeps the old
// one's permissions, and its owner where the process may set it. A hard link
// to the target keeps the old content: replacing by rename is what keeps the
// target safe, and writing in place could not be.
//
// Temporaries are named ".NAME.saving-PID-XXXXXX". Leftovers of writers that
// were killed (their process is gone) are removed when the target is next
// written.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>

namespace hostapp {

// What a file on disk is, as far as telling that another program replaced
// or rewrote it goes: which file (device and inode), its size and time of
// last change, and a hash of its first and last mebibyte (the whole of a
// small file), which catches a rewrite that keeps the size within the
// time's resolution.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    std::uint64_t hash = 0;
};

// The identity of the file path leads to (symbolic links followed); one
// that does not exist when there is none or it cannot be read.
FileIdentity IdentifyFile(const std::filesystem::path& path);
// The identity of an open file.
FileIdentity IdentifyOpenFile(int fd);
// Whether both name the same file with the same content, as far as the
// identity tells.
bool SameFileAndContent(const FileIdentity& a, const FileIdentity& b);

// Whether the file path leads to exists and may not be written: no write
// permission for this process, or none for anyone (mode 0444 stops even an
// administrator, as desktop programs do), or a read-only file system.
bool IsReadOnlyFile(const std::filesystem::path& path);

class ReplacementFile {
public:
    ReplacementFile() = default;
    ~ReplacementFile();   // removes the temporary unless it was committed
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Resolves the target and creates the temporary. False with the reason
    // ("cannot save PATH: ...") in error.
    bool Begin(const std::filesystem::path& target, std::string& error);
    // Syncs the temporary, gives it the target's permissions and owner and
    // renames it over the target. False with the reason in error; the target
    // is then as it was.
    bool Commit(std::string& error);

    const std::filesystem::path& Target() const { return target_; }   // the real file
    // After Commit: the identity of the file written (now the target).
    const FileIdentity& Written() const { return written_; }
    const std::filesystem::path& Temp() const { return temp_; }
    int Descriptor() const { return fd_; }   // open for reading and writing on the temporary

private:
    void Discard();
    std::filesystem::path target_, temp_;
    int fd_ = -1;
    FileIdentity written_;
};

// Where writing to path really goes: symbolic links followed, however many.
std::filesystem::path ResolveWriteTarget(const std::filesystem::path& path);
// "cannot save PATH: REASON".
std::string SaveErrorText(const std::filesystem::path& path, const std::string& reason);

}  // namespace hostapp
