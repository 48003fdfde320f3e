/*
 * Binds the host's function tables for a plug-in test process, keeps at most one open document and
 * provides helpers for reading saved files back. Constructing a HostSession binds every SDK table
 * before any document call is made. Each open, save-and-close or reopen first closes whatever
 * document doc_ holds, so the session never owns two documents. Fixtures are copied into the
 * scratch folder before they are opened, so edits and saves never touch the fixture itself. Free
 * helpers return a saved file as uncompressed text through qpdf and read string or name entries
 * from Cos dictionaries.
 */
#include "host_session.h"

#include <array>
#include <cstdio>
#include <memory>

#include "hostapp/core/atoms.h"
#include "hostapp/core/options.h"
#include "hostapp/core/table_server.h"

namespace scribova::test {

namespace {

void BindAllTables() {
    hostapp::ConfigureTables(hostapp::HostOptions{});
// SDK_TABLES expands this macro once per table id. Each table is granted by the host under its
// interned name and version, and stored in the call layer together with that version.
#define SCRIBOVA_BIND_TABLE(Id, name, version) \
    host::Bound(sdk::TableId::Id) = {hostapp::GrantTable(hostapp::InternAtom(name), version), version};
    SDK_TABLES(SCRIBOVA_BIND_TABLE)
#undef SCRIBOVA_BIND_TABLE
}

std::string RunCapture(const std::string& command) {
    std::string out;
    // pclose is the deleter, so the pipe is closed on every return. If popen fails, the result is
    // simply empty.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return out;
    std::array<char, 4096> buffer;
    std::size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) out.append(buffer.data(), n);
    return out;
}

}  // namespace

HostSession::HostSession() { BindAllTables(); }

HostSession::~HostSession() { CloseOpen(); }

void HostSession::CloseOpen() {
    if (doc_ == nullptr) return;
    PDDoc doc = doc_;
    // doc_ is cleared before the close call, so a throwing close cannot leave a stale handle to be
    // closed again. HostError is swallowed because the destructor also runs this.
    doc_ = nullptr;
    try {
        PDDocClose(doc);
    } catch (const sdk::HostError&) {
    }
}

PDDoc HostSession::OpenFixtureCopy(const std::string& fixture) {
    CloseOpen();
    const std::filesystem::path copy = scratch_ / ("in-" + fixture);
    std::filesystem::copy_file(FixturePath(fixture), copy, std::filesystem::copy_options::overwrite_existing);
    // Adding owner write keeps the copy writable even when the fixture file itself is not.
    std::filesystem::permissions(copy, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    doc_ = PDDocOpen(copy.c_str(), nullptr);
    return doc_;
}

std::filesystem::path HostSession::SaveAndClose(const std::string& name) {
    const std::filesystem::path out = scratch_ / name;
    PDDocSave(doc_, out.c_str());
    CloseOpen();
    return out;
}

PDDoc HostSession::Reopen(const std::filesystem::path& path) {
    CloseOpen();
    doc_ = PDDocOpen(path.c_str(), nullptr);
    return doc_;
}

std::string QpdfUncompressedText(const std::filesystem::path& pdf) {
    // The path is single-quoted for the shell. --qdf with object streams disabled leaves content
    // streams and objects as readable text for regex checks. Stderr is discarded, so only the
    // rewritten file on standard output is captured.
    return RunCapture("qpdf --qdf --object-streams=disable '" + pdf.string() + "' - 2>/dev/null");
}

std::string StringEntry(CosObj dict, const char* key) {
    CosObj value = CosDictGet(dict, ASAtomFromString(key));
    if (value == nullptr || CosObjGetType(value) != CosString) return {};
    ASInt32 length = 0;
    const char* bytes = CosStringValue(value, &length);
    // The explicit length keeps embedded zero bytes, as found in UTF-16 text strings.
    return std::string(bytes, static_cast<std::size_t>(length));
}

std::string NameEntry(CosObj dict, const char* key) {
    CosObj value = CosDictGet(dict, ASAtomFromString(key));
    if (value == nullptr || CosObjGetType(value) != CosName) return {};
    return ASAtomGetString(CosNameValue(value));
}

}  // namespace scribova::test
