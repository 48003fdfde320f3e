// The host file system: path names made from "Cstring" (8-bit, the native
// form) or "ASTextPath" (host text) specifications, folders, files and
// streams over them.
//
// Paths use '/' as on Linux; a '\' in a specification is read as a
// separator too, since plug-ins build paths the Windows way.
//
// Writing is atomic: a file opened for writing is written beside its final
// name and renamed over it when it is closed, so a failed or interrupted
// write leaves the old file intact (hostapp/core/safe_write.h). Opening for
// writing starts the content afresh. A write that fails is reported on the
// standard error with the file's path and the reason.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "hostapp/core/safe_write.h"
#include "sdk/types.h"

struct ASFileSysRec_ {
    bool unicode;
};

struct ASPathNameRec_ {
    std::filesystem::path path;
};

struct ASFileRec_ {
    std::filesystem::path path;      // final name
    std::unique_ptr<hostapp::ReplacementFile> replacement;   // where writing goes until close (null for reading)
    std::FILE* fp = nullptr;
    ASFileMode mode = 0;
    bool failed = false;             // a write failed: close must not replace the file
    int writeError = 0;              // errno of the failed write
    int openStreams = 0;
};

struct ASStmRec_ {
    ASFile file = nullptr;           // null once its file has closed
    bool writing = false;
};

namespace hostapp {

ASFileSys DefaultFileSys();
ASFileSys UnicodeFileSys();

// Raises genErrBadParm for a null specification or an unknown type, and
// fileErrPathBad for an empty path.
ASPathName CreatePathName(ASFileSys fileSys, ASAtom pathSpecType, const void* pathSpec);
void ReleasePath(ASPathName path);
ASPathName ParentPath(ASPathName path);              // null for the root
ASErrorCode CreateFolder(ASPathName path, bool recursive);
ASErrorCode OpenFile(ASPathName path, ASFileMode mode, ASFile* file);
ASErrorCode CloseFile(ASFile file);
ASStm OpenStream(ASFile file, bool writing);
void CloseStream(ASStm stream);
// Whole-stream helpers: read what is left (at most limit bytes, else
// fileErrRead), write bytes (fileErrWrite on failure).
std::vector<std::uint8_t> ReadAll(ASStm stream, size_t limit);
void WriteAll(ASStm stream, const std::vector<std::uint8_t>& bytes);
ASInt32 ReadStream(ASStm stream, void* buffer, size_t bytes);
ASInt32 WriteStream(ASStm stream, const void* buffer, size_t bytes);

// Raise genErrBadParm for an unknown handle.
ASPathNameRec_& CheckedPath(ASPathName path);
ASFileRec_& CheckedFile(ASFile file);
ASStmRec_& CheckedStream(ASStm stream);

// Closes every file and stream still open (at quit); unfinished writes are
// dropped, leaving the old files as they were.
void CloseAllFiles();

// How many writes failed (and were reported) since the process started: a
// front end that ends with any ends unsuccessfully, so that a script or a
// caller sees what the user was told (the settings file not written).
int FailedWrites();

}  // namespace hostapp
