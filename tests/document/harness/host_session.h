// Runs plug-in document code against the real host library in this process:
// the host's function tables are granted as the host grants them to a
// plug-in and bound into the plug-in's call layer; documents are real files
// opened, edited and saved through those tables, then read back.
#pragma once

#include <filesystem>
#include <string>

#include "plugin/host/calls.h"
#include "qpdf_check.h"
#include "run_host.h"

namespace scribova::test {

class HostSession {
public:
    HostSession();
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    // Copies a fixture into the scratch folder and opens the copy.
    PDDoc OpenFixtureCopy(const std::string& fixture);
    // Saves the open document to name in the scratch folder and closes it.
    std::filesystem::path SaveAndClose(const std::string& name);
    // Opens a saved file again, for reading back.
    PDDoc Reopen(const std::filesystem::path& path);
    PDDoc doc() const { return doc_; }
    const ScratchDir& scratch() const { return scratch_; }

private:
    void CloseOpen();

    ScratchDir scratch_;
    PDDoc doc_ = nullptr;
};

// The file rewritten by qpdf with uncompressed, unpacked objects, as text.
std::string QpdfUncompressedText(const std::filesystem::path& pdf);

// Raw string bytes of a dictionary entry; empty when missing.
std::string StringEntry(CosObj dict, const char* key);
std::string NameEntry(CosObj dict, const char* key);

}  // namespace scribova::test
