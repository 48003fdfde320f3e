/*
 * Keeps every path name, open file and stream the host hands out as a heap record owned by a
 * registry keyed by the record's own address, so each handle passed back in is looked up and
 * rejected with genErrBadParm when it is unknown or already released. Path names come from a
 * "Cstring" or UTF-16 "ASTextPath" specification, with '\' read as '/' and the result lexically
 * normalized. Opening for writing creates a ReplacementFile temporary whose descriptor is
 * duplicated into a stdio stream; streams read or write through their file's FILE*, and CloseFile
 * commits the temporary over the final name only when no write, flush or close failed. The
 * expected order is open file, open stream, read or write, close stream, close file; closing a
 * file first leaves its streams detached rather than destroyed.
 */
#include "hostapp/core/files.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "hostapp/core/atoms.h"
#include "hostapp/core/host_text.h"
#include "platform/win/system.h"
#include "sdk/except.h"

namespace hostapp {
namespace {

// The only file-system records CreatePathName accepts, besides null; the flag fills the record's
// unicode field.
ASFileSysRec_ gDefault{false};
ASFileSysRec_ gUnicode{true};

// The handle given out is the record's own address, so a lookup in live proves the handle is still
// registered; erasing an entry destroys its record through the unique_ptr.
template <typename Rec>
struct Registry {
    std::unordered_map<Rec*, std::unique_ptr<Rec>> live;
    Rec* Add(std::unique_ptr<Rec> rec) {
        Rec* h = rec.get();
        live.emplace(h, std::move(rec));
        return h;
    }
    // Raises genErrBadParm for null and for any pointer not in live, such as a path already
    // released or a file already closed.
    Rec& Checked(Rec* h) {
        auto it = live.find(h);
        if (h == nullptr || it == live.end()) ASRaise(genErrBadParm);
        return *it->second;
    }
};

Registry<ASPathNameRec_>& Paths() {
    static auto* r = new Registry<ASPathNameRec_>;  // never destroyed: plug-in code may call in during exit
    return *r;
}
Registry<ASFileRec_>& Files() {
    static auto* r = new Registry<ASFileRec_>;  // never destroyed: plug-in code may call in during exit
    return *r;
}
Registry<ASStmRec_>& Streams() {
    static auto* r = new Registry<ASStmRec_>;  // never destroyed: plug-in code may call in during exit
    return *r;
}

// No file-system access: "a\b\..\c.pdf" becomes "a/b/../c.pdf" and then "a/c.pdf", without
// following links.
std::filesystem::path FromSpec(std::string spec) {
    std::replace(spec.begin(), spec.end(), '\\', '/');
    return std::filesystem::path(spec).lexically_normal();
}

ASPathName NewPath(std::filesystem::path p) {
    auto rec = std::make_unique<ASPathNameRec_>();
    rec->path = std::move(p);
    return Paths().Add(std::move(rec));
}

// A missing file or missing folder on the way gives fileErrNotFound, and a permission or read-only
// file-system error gives fileErrOpenFailed; every other errno gives the caller's fallback.
ASErrorCode ErrnoToError(int err, ASErrorCode fallback) {
    switch (err) {
        case ENOENT:
        case ENOTDIR: return fileErrNotFound;
        case EACCES:
        case EPERM:
        case EROFS: return fileErrOpenFailed;
        default: return fallback;
    }
}

// Resetting runs the ReplacementFile destructor, which discards its temporary; after a successful
// Commit no temporary is left to remove.
void DropTemp(ASFileRec_& f) { f.replacement.reset(); }

// A function-local static, so the count is zero before the first failure is counted.
int& FailedWriteCount() {
    static int count = 0;
    return count;
}

void ReportWriteFailure(const std::string& error) {
    ++FailedWriteCount();
    std::fprintf(stderr, "scribova-host: %s (the file there is unchanged)\n", error.c_str());
}

}  // namespace

int FailedWrites() { return FailedWriteCount(); }

ASFileSys DefaultFileSys() { return &gDefault; }
ASFileSys UnicodeFileSys() { return &gUnicode; }

ASPathNameRec_& CheckedPath(ASPathName path) { return Paths().Checked(path); }
ASFileRec_& CheckedFile(ASFile file) { return Files().Checked(file); }
ASStmRec_& CheckedStream(ASStm stream) { return Streams().Checked(stream); }

ASPathName CreatePathName(ASFileSys fileSys, ASAtom pathSpecType, const void* pathSpec) {
    // Null is taken as the default file system.
    if (fileSys != &gDefault && fileSys != &gUnicode && fileSys != nullptr) ASRaise(genErrBadParm);
    const char* type = AtomString(pathSpecType);
    if (type == nullptr || pathSpec == nullptr) ASRaise(genErrBadParm);
    std::string spec;
    if (std::strcmp(type, "Cstring") == 0) {
        spec = static_cast<const char*>(pathSpec);
    } else if (std::strcmp(type, "ASTextPath") == 0) {
        // Host text is Unicode; Linux file names are UTF-8.
        spec = win::FromUtf16(CheckedText(static_cast<ASText>(const_cast<void*>(pathSpec))).text, win::CP_UTF8);
    } else {
        ASRaise(genErrBadParm);
    }
    // An empty Cstring, or text that converts to nothing, raises fileErrPathBad.
    if (spec.empty()) ASRaise(fileErrPathBad);
    return NewPath(FromSpec(spec));
}

// Null is ignored, and an unknown handle raises through CheckedPath before anything is erased; the
// erase destroys the record, so the handle must not be used again.
void ReleasePath(ASPathName path) {
    if (path == nullptr) return;
    CheckedPath(path);
    Paths().live.erase(path);
}

// "/a/b" gives "/a"; "/a/b/" has no filename, so two steps give "/a" as well. The root "/" is its
// own parent and a bare "a" has an empty parent, and both give null.
ASPathName ParentPath(ASPathName path) {
    const std::filesystem::path& p = CheckedPath(path).path;
    std::filesystem::path parent = p.has_filename() ? p.parent_path() : p.parent_path().parent_path();
    if (parent.empty() || parent == p) return nullptr;
    return NewPath(parent);
}

// A folder that already exists counts as success. ENOENT, for example a missing parent when
// recursive is false, gives fileErrNotFound; any other failure gives fileErrWrite.
ASErrorCode CreateFolder(ASPathName path, bool recursive) {
    const std::filesystem::path& p = CheckedPath(path).path;
    std::error_code ec;
    if (std::filesystem::is_directory(p, ec)) return genErrNoError;
    if (recursive) std::filesystem::create_directories(p, ec);
    else std::filesystem::create_directory(p, ec);
    if (ec) return ec.value() == ENOENT ? fileErrNotFound : fileErrWrite;
    return genErrNoError;
}

ASErrorCode OpenFile(ASPathName path, ASFileMode mode, ASFile* file) {
    if (file == nullptr) return genErrBadParm;
    *file = nullptr;
    const std::filesystem::path& p = CheckedPath(path).path;
    auto rec = std::make_unique<ASFileRec_>();
    rec->path = p;
    rec->mode = mode;
    std::error_code ec;
    // When both mode bits are set, writing wins. The temporary starts empty, so the old content is
    // never read back.
    if (mode & ASFILE_WRITE) {
        const bool exists = std::filesystem::exists(p, ec);
        if (!exists && !(mode & ASFILE_CREATE)) return fileErrNotFound;
        auto replacement = std::make_unique<ReplacementFile>();
        std::string error;
        if (!replacement->Begin(p, error)) {
            // Saved before ReportWriteFailure, whose fprintf may change errno.
            const int err = errno;
            ReportWriteFailure(error);
            return ErrnoToError(err, fileErrOpenFailed);
        }
        // The FILE* gets its own copy of the descriptor, so fclose closes only the copy and the
        // ReplacementFile keeps and closes its own.
        const int fd = dup(replacement->Descriptor());
        rec->fp = fd >= 0 ? fdopen(fd, "w+b") : nullptr;
        if (rec->fp == nullptr) {
            ReportWriteFailure(SaveErrorText(p, std::strerror(errno)));
            // On this path the replacement is destroyed on return, which discards its temporary.
            if (fd >= 0) close(fd);
            return fileErrOpenFailed;
        }
        rec->replacement = std::move(replacement);
    } else if (mode & ASFILE_READ) {
        // A folder is refused before fopen is tried.
        if (std::filesystem::is_directory(p, ec)) return fileErrOpenFailed;
        rec->fp = std::fopen(p.c_str(), "rb");
        if (rec->fp == nullptr) return ErrnoToError(errno, fileErrOpenFailed);
    } else {
        return genErrBadParm;
    }
    *file = Files().Add(std::move(rec));
    return genErrNoError;
}

ASErrorCode CloseFile(ASFile file) {
    ASFileRec_& f = CheckedFile(file);
    // Streams of this file are detached, not destroyed: reads and writes on them then raise, and
    // CloseStream only erases them.
    for (auto& [handle, stream] : Streams().live)
        if (stream->file == file) stream->file = nullptr;
    ASErrorCode result = genErrNoError;
    if (f.replacement != nullptr) {
        // Durable before visible: the replacement syncs, then renames over the old file.
        const bool flushed = std::fflush(f.fp) == 0;
        // Taken before fclose, which may overwrite errno.
        const int flushError = errno;
        const bool closed = std::fclose(f.fp) == 0;
        std::string error;
        // A failure a stream recorded earlier comes first and supplies its errno; for example, a
        // failed write with ENOSPC is reported with that reason even if the final flush succeeded.
        if (f.failed || !flushed || !closed) {
            const int err = f.writeError != 0 ? f.writeError : flushError;
            error = SaveErrorText(f.path, err != 0 ? std::strerror(err) : "the file could not be written");
        } else if (f.replacement->Commit(error)) {
            error.clear();
        }
        if (!error.empty()) {
            result = fileErrWrite;
            ReportWriteFailure(error);
        }
        // After a commit nothing is left to remove; otherwise the temporary is deleted and the old
        // file stays as it was.
        DropTemp(f);
    } else if (std::fclose(f.fp) != 0) {
        result = fileErrGeneral;
    }
    Files().live.erase(file);
    return result;
}

ASStm OpenStream(ASFile file, bool writing) {
    ASFileRec_& f = CheckedFile(file);
    // A writing stream needs a file opened for writing and a reading stream a file opened for
    // reading; a mismatch raises fileErrOpenFailed.
    if (writing != (f.replacement != nullptr)) ASRaise(fileErrOpenFailed);   // a stream matches its file's mode
    auto rec = std::make_unique<ASStmRec_>();
    rec->file = file;
    rec->writing = writing;
    ++f.openStreams;
    return Streams().Add(std::move(rec));
}

void CloseStream(ASStm stream) {
    if (stream == nullptr) return;
    ASStmRec_& s = CheckedStream(stream);
    if (s.file != nullptr) {
        ASFileRec_& f = CheckedFile(s.file);
        // Buffered data is flushed when the stream closes, so a late write error still marks the
        // file failed and CloseFile skips the commit.
        if (s.writing && std::fflush(f.fp) != 0) {
            f.failed = true;
            f.writeError = errno;
        }
        --f.openStreams;
    }
    Streams().live.erase(stream);
}

// Returns the count read, which is 0 at end of file. The request is capped at 0x7FFFFFFF so the
// count fits an ASInt32; a short read raises only when the stream reports an error.
ASInt32 ReadStream(ASStm stream, void* buffer, size_t bytes) {
    ASStmRec_& s = CheckedStream(stream);
    if (s.writing || s.file == nullptr || buffer == nullptr) ASRaise(fileErrRead);
    ASFileRec_& f = CheckedFile(s.file);
    const size_t n = std::fread(buffer, 1, std::min<size_t>(bytes, 0x7FFFFFFF), f.fp);
    if (n < bytes && std::ferror(f.fp)) ASRaise(fileErrRead);
    return static_cast<ASInt32>(n);
}

// A short write marks the file failed with its errno, so CloseFile will not replace the target;
// for example, 60 bytes written of 100 asked raises fileErrWrite. A null buffer is allowed only
// for zero bytes.
ASInt32 WriteStream(ASStm stream, const void* buffer, size_t bytes) {
    ASStmRec_& s = CheckedStream(stream);
    if (!s.writing || s.file == nullptr || (buffer == nullptr && bytes != 0)) ASRaise(fileErrWrite);
    ASFileRec_& f = CheckedFile(s.file);
    const size_t n = bytes == 0 ? 0 : std::fwrite(buffer, 1, std::min<size_t>(bytes, 0x7FFFFFFF), f.fp);
    if (n != bytes) {
        f.failed = true;
        f.writeError = errno;
        ASRaise(fileErrWrite);
    }
    return static_cast<ASInt32>(n);
}

// Reads 64 KiB chunks until a read returns 0. With a limit of 100000, a 70000-byte file passes
// with 65536 and then 4464 bytes, but a 140000-byte file raises on the second chunk (131072 >
// 100000).
std::vector<std::uint8_t> ReadAll(ASStm stream, size_t limit) {
    std::vector<std::uint8_t> out;
    std::uint8_t buffer[65536];
    for (;;) {
        const ASInt32 n = ReadStream(stream, buffer, sizeof buffer);
        if (n <= 0) break;
        if (out.size() + static_cast<size_t>(n) > limit) ASRaise(fileErrRead);
        out.insert(out.end(), buffer, buffer + n);
    }
    return out;
}

// One WriteStream call; any shortfall raises inside it.
void WriteAll(ASStm stream, const std::vector<std::uint8_t>& bytes) { WriteStream(stream, bytes.data(), bytes.size()); }

// Streams are erased first, then each FILE* is closed and its replacement dropped without a
// commit, so unfinished writes leave the old files untouched; paths are erased last.
void CloseAllFiles() {
    Streams().live.clear();
    for (auto& [handle, f] : Files().live) {
        if (f->fp != nullptr) std::fclose(f->fp);
        DropTemp(*f);
    }
    Files().live.clear();
    Paths().live.clear();
}

}  // namespace hostapp
