/*
 * Moves the settings record and pen table to and from a cabinet file. Everything lives in an
 * "Inking" sub-cabinet, with each pen in its own sub-cabinet, "Pen0" to "Pen10", by table
 * position. Loading reads the file, fills copies of both structures, applies the machine-wide
 * output-type lock from the registry, validates, and then replaces the values in force in one
 * step. Saving rereads the file so that its other entries survive, replaces only "Inking" and
 * writes the file back. Host errors are caught at each public entry point, and small owner classes
 * release cabinets, texts, paths, files and streams however a function is left.
 */
#include "plugin/settings/settings_file.h"

#include <cstdio>
#include <memory>

#include "platform/win/registry_file.h"
#include "platform/win/system.h"
#include "plugin/host/app_paths.h"
#include "plugin/host/calls.h"
#include "plugin/settings/settings.h"

namespace scribova {
namespace {

// Host text is converted to and from 8-bit strings in one fixed encoding,
// that of script 0.
constexpr ASScript kTextScript = 0;
constexpr const char* kInkingKey = "Inking";
constexpr const char* kNumItemsKey = "NumItems";
constexpr const char* kLockKey = "SOFTWARE\\Tovrin\\Scribova\\Settings";
constexpr const char* kLockValue = "LockOutputInkType";
// Registry values the lock recognises; any other value means no lock.
constexpr ASInt32 kLockInkAnnotations = 1;
constexpr ASInt32 kLockLineGraphics = 2;

// ---- Owners of host objects. Release calls run during unwinding too, so they
// must not let a host error escape.

template <typename Fn>
void ReleaseQuietly(Fn release) {
    // The empty handler swallows the host error, so a release never raises.
    DURING
        release();
    HANDLER
    END_HANDLER
}

struct CabDeleter {
    void operator()(ASCabRec_* cab) const {
        ReleaseQuietly([cab] { ASCabDestroy(cab); });
    }
};
using CabOwner = std::unique_ptr<ASCabRec_, CabDeleter>;

struct TextDeleter {
    void operator()(ASTextRec_* text) const {
        ReleaseQuietly([text] { ASTextDestroy(text); });
    }
};
using TextOwner = std::unique_ptr<ASTextRec_, TextDeleter>;

// A null path, as when creating the path name failed, is not released.
class PathOwner {
public:
    PathOwner(ASFileSys fileSys, ASPathName path) : fileSys_(fileSys), path_(path) {}
    ~PathOwner() {
        if (path_ != nullptr) ReleaseQuietly([this] { ASFileSysReleasePath(fileSys_, path_); });
    }
    PathOwner(const PathOwner&) = delete;
    PathOwner& operator=(const PathOwner&) = delete;
    ASPathName get() const { return path_; }

private:
    ASFileSys fileSys_;
    ASPathName path_;
};

class FileOwner {
public:
    FileOwner() = default;
    ~FileOwner() { Close(); }
    FileOwner(const FileOwner&) = delete;
    FileOwner& operator=(const FileOwner&) = delete;
    // Gives ASFileSysOpenFile the member to fill.
    ASFile* slot() { return &file_; }
    ASFile get() const { return file_; }
    // True when the file closed cleanly (a write is only complete then).
    bool Close() {
        if (file_ == nullptr) return true;
        ASFile file = file_;
        // Cleared before the close, so the destructor's later Close finds nothing left to close.
        file_ = nullptr;
        // Starts as failure, so a close that raises reports an unclean close.
        ASErrorCode result = genErrGeneral;
        ReleaseQuietly([&] { result = ASFileClose(file); });
        return result == genErrNoError;
    }

private:
    ASFile file_ = nullptr;
};

class StreamOwner {
public:
    explicit StreamOwner(ASStm stream) : stream_(stream) {}
    ~StreamOwner() { Close(); }
    StreamOwner(const StreamOwner&) = delete;
    StreamOwner& operator=(const StreamOwner&) = delete;
    ASStm get() const { return stream_; }
    void Close() {
        if (stream_ == nullptr) return;
        ASStm stream = stream_;
        stream_ = nullptr;
        ReleaseQuietly([stream] { ASStmClose(stream); });
    }

private:
    ASStm stream_;
};

// Position 3 gives "Pen3".
std::string PenKey(int position) { return "Pen" + std::to_string(position); }

// ---- Loading --------------------------------------------------------------

void LoadScalars(ASCab inking, InkingSettings& s) {
    // A missing key takes the load default, not the initial value: a cabinet without FontSize
    // yields 12, not 10, and one without TextCase yields as-recognised.
    s.useHighlightAnnots = ASCabGetBool(inking, "UseHighlightAnnots", load_default::kUseHighlightAnnots);
    s.deleteInk = ASCabGetBool(inking, "DeleteInk", load_default::kDeleteInk);
    s.useFixedSizeFont = ASCabGetBool(inking, "UseFixedSizeFont", load_default::kUseFixedSizeFont);
    s.fontSize = ASCabGetInt(inking, "FontSize", load_default::kFontSize);
    s.fontName = ASCabGetInt(inking, "FontName", load_default::kFontName);
    s.textGrouping = ASCabGetInt(inking, "TextGrouping", load_default::kTextGrouping);
    s.textCase = ASCabGetInt(inking, "TextCase", load_default::kTextCase);
    s.factoid = LoadText(inking, "Factoid", load_default::kFactoid);
    s.useInkPooling = ASCabGetBool(inking, "UseInkPooling", load_default::kUseInkPooling);
    s.saveLinesAsPath = ASCabGetBool(inking, "SaveLinesAsPath", load_default::kSaveLinesAsPath);
}

void ApplyOutputTypeLock(InkingSettings& s) {
    // Cleared first, so a lock read earlier and since removed no longer holds for these values.
    s.outputTypeLocked = false;
    const ASInt32 lock = ReadOutputTypeLock();
    if (lock != kLockInkAnnotations && lock != kLockLineGraphics) return;
    // Lock value 2 turns saving lines as paths on and value 1 turns it off, whatever the file
    // said.
    s.saveLinesAsPath = lock == kLockLineGraphics;
    s.outputTypeLocked = true;
}

PenRecord ReadPen(ASCab pen) {
    PenRecord record;
    // A pen without a PenName carries id 0 and so replaces the black pen's row. A missing Width
    // gives 1 and a missing Transparency gives opaque.
    record.penId = ASCabGetInt(pen, "PenName", 0);
    record.color = static_cast<ASUns32>(ASCabGetInt(pen, "Color", 0));
    record.mode = ASCabGetInt(pen, "Mode", 0);
    record.width = ASCabGetInt(pen, "Width", 1);
    record.opacity = ASCabGetDouble(pen, "Transparency", 1.0);
    record.isEraser = ASCabGetBool(pen, "IsEraser", false);
    record.isHighlighter = ASCabGetBool(pen, "IsHighlighter", false);
    return record;
}

// A stored pen replaces the first row with its id, whatever position its
// key names; an id no row has is dropped.
void LoadPens(ASCab inking, PenTable& pens) {
    for (int position = 0; position < kPenCount; ++position) {
        ASCab pen = ASCabGetCab(inking, PenKey(position).c_str());
        if (pen == nullptr) continue;
        const PenRecord record = ReadPen(pen);
        for (PenRecord& row : pens)
            if (row.penId == record.penId) {
                row = record;
                break;
            }
    }
}

// ---- Saving ---------------------------------------------------------------

void SavePen(ASCab inking, int position, const PenRecord& pen) {
    // Until it is handed to inking, the new cabinet is destroyed by its owner if the function is
    // left early.
    CabOwner cab(ASCabNew());
    ASCabPutInt(cab.get(), "PenName", pen.penId);
    ASCabPutInt(cab.get(), "Color", static_cast<ASInt32>(pen.color));
    ASCabPutBool(cab.get(), "IsHighlighter", pen.isHighlighter);
    ASCabPutBool(cab.get(), "IsEraser", pen.isEraser);
    ASCabPutInt(cab.get(), "Width", pen.width);
    ASCabPutDouble(cab.get(), "Transparency", pen.opacity);
    ASCabPutInt(cab.get(), "Mode", pen.mode);
    ASCabPutCab(inking, PenKey(position).c_str(), cab.get());
    (void)cab.release();  // the cabinet owns it now
}

// ---- Files ----------------------------------------------------------------

ASFileSys DefaultFileSys() { return ASGetDefaultFileSys(); }

ASPathName CstringPath(ASFileSys fileSys, const std::string& path) {
    // Builds paths in the plain C-string form of the default file system, used for reading and for
    // the folder; writing goes through the Unicode file system.
    return ASFileSysCreatePathName(fileSys, ASAtomFromString("Cstring"), path.c_str(), nullptr);
}

ASCab ReadCabinetFile(const std::string& path) {
    ASFileSys fileSys = DefaultFileSys();
    PathOwner pathName(fileSys, CstringPath(fileSys, path));
    FileOwner file;
    // A missing or unopenable file yields null rather than an error.
    if (ASFileSysOpenFile(fileSys, pathName.get(), ASFILE_READ, file.slot()) != genErrNoError || file.get() == nullptr)
        return nullptr;
    StreamOwner stream(ASFileStmRdOpen(file.get(), 0));
    CabOwner cab(ASCabReadFromStream(stream.get()));
    // The stream reads from the file, so the stream is closed first. The caller owns the returned
    // cabinet.
    stream.Close();
    file.Close();
    return cab.release();
}

// File names are UTF-8 on Linux, so the path goes to host text as UTF-8
// (the ANSI code page would garble any non-ASCII folder name). There is no
// short-name form to fall back on for long paths; the path is used as is.
ASText PathAsText(const std::string& path) {
    const std::u16string utf16 = win::ToUtf16(path, win::CP_UTF8);
    return ASTextFromUnicode(reinterpret_cast<const ASUns16*>(utf16.c_str()), static_cast<ASInt32>(utf16.size()));
}

bool WriteCabinetFile(const std::string& path, ASCab cabinet) {
    if (path.empty()) return false;
    ASFileSys fileSys = ASGetDefaultUnicodeFileSys();
    TextOwner text(PathAsText(path));
    PathOwner pathName(fileSys, ASFileSysCreatePathName(fileSys, ASAtomFromString("ASTextPath"), text.get(), nullptr));
    FileOwner file;
    // The file is created when absent.
    if (ASFileSysOpenFile(fileSys, pathName.get(), ASFILE_WRITE | ASFILE_CREATE, file.slot()) != genErrNoError ||
        file.get() == nullptr)
        return false;
    StreamOwner stream(ASFileStmWrOpen(file.get(), 0));
    ASCabWriteToStream(cabinet, stream.get());
    stream.Close();
    // Only a clean close counts as written.
    return file.Close();
}

}  // namespace

std::string LoadText(ASCab cab, const char* key, const std::string& defaultValue) {
    // The cabinet keeps the text. A missing key, or a text with no script-0 form, gives the
    // default.
    ASText text = ASCabGetText(cab, key);
    if (text == nullptr) return defaultValue;
    const char* value = ASTextGetScriptText(text, kTextScript);
    return value != nullptr ? value : defaultValue;
}

void SaveText(ASCab cab, const char* key, const std::string& value) {
    TextOwner text(ASTextFromScriptText(value.c_str(), kTextScript));
    ASCabPutText(cab, key, text.get());
    (void)text.release();  // the cabinet owns it now
}

void LoadStringList(ASCab cab, const char* key, std::vector<std::string>& list) {
    list.clear();
    ASCab items = ASCabGetCab(cab, key);
    if (items == nullptr) return;
    const ASInt32 count = ASCabGetInt(items, kNumItemsKey, 0);
    // Every item is an entry beside "NumItems": once that many are found, a
    // damaged count cannot keep the loop going. Nor can entries with other
    // names: past as many missing indexes as there are entries, no item
    // can follow that a sound file would hold.
    const ASInt32 stored = ASCabNumEntries(items) - 1;
    // With NumItems damaged to 1000000 and items "0", "1" and "2", stored is 3 and the loop stops
    // after the third item. With no items but three other entries, it stops once index reaches 4.
    // Without NumItems the count is 0 and nothing is read.
    for (ASInt32 index = 0; index < count && static_cast<ASInt32>(list.size()) < stored &&
                            index - static_cast<ASInt32>(list.size()) <= stored;
         ++index) {
        ASText text = ASCabGetText(items, std::to_string(index).c_str());
        if (text == nullptr) continue;
        const char* value = ASTextGetScriptText(text, kTextScript);
        // An item with no script-0 form is kept as an empty string, so later items keep their
        // places.
        list.push_back(value != nullptr ? value : "");
    }
}

void SaveStringList(ASCab cab, const char* key, const std::vector<std::string>& list) {
    CabOwner items(ASCabNew());
    // Items are written as "0", "1", ... after their count, which is the layout LoadStringList
    // reads back. An empty list writes only NumItems 0.
    ASCabPutInt(items.get(), kNumItemsKey, static_cast<ASInt32>(list.size()));
    for (size_t index = 0; index < list.size(); ++index)
        SaveText(items.get(), std::to_string(index).c_str(), list[index]);
    ASCabPutCab(cab, key, items.get());
    (void)items.release();
}

ASInt32 ReadOutputTypeLock() {
    win::HKEY key = nullptr;
    // KEY_WOW64_64KEY reads the 64-bit view of the registry.
    if (win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, kLockKey, 0, win::KEY_READ | win::KEY_WOW64_64KEY, &key) !=
        win::ERROR_SUCCESS)
        return 0;
    win::DWORD type = 0;
    win::DWORD value = 0;
    win::DWORD size = sizeof value;
    const win::LONG result =
        win::RegQueryValueEx(key, kLockValue, nullptr, &type, reinterpret_cast<win::BYTE*>(&value), &size);
    // The key is closed before the result is judged, so every path after a successful open
    // releases it.
    win::RegCloseKey(key);
    // A value of the wrong type or size counts as no lock, as does any number other than 1 and 2.
    if (result != win::ERROR_SUCCESS || type != win::REG_DWORD || size != sizeof value) return 0;
    return value == kLockInkAnnotations || value == kLockLineGraphics ? static_cast<ASInt32>(value) : 0;
}

bool LoadSettings(ASCab inking) {
    // A null cabinet, as when the file has no "Inking" entry, changes nothing.
    if (inking == nullptr) return false;
    // Read into copies, so that a host error part-way leaves the values in
    // force untouched.
    InkingSettings settings = Settings();
    PenTable pens = Pens();
    LoadScalars(inking, settings);
    LoadStringList(inking, "WordList", settings.wordList);
    // Runs after LoadScalars, so the lock overrides a stored SaveLinesAsPath.
    ApplyOutputTypeLock(settings);
    LoadPens(inking, pens);
    // Validation runs on the copies, so out-of-range stored values never reach the settings in
    // force.
    ValidateSettings(settings);
    for (PenRecord& pen : pens) pen = ValidatedPen(pen);
    Settings() = std::move(settings);
    Pens() = pens;
    return true;
}

bool SaveSettings(ASCab inking) {
    if (inking == nullptr) return false;
    // outputTypeLocked is not written.
    const InkingSettings& s = Settings();
    ASCabPutBool(inking, "UseHighlightAnnots", s.useHighlightAnnots);
    ASCabPutBool(inking, "DeleteInk", s.deleteInk);
    ASCabPutBool(inking, "UseFixedSizeFont", s.useFixedSizeFont);
    ASCabPutInt(inking, "FontSize", s.fontSize);
    ASCabPutInt(inking, "FontName", s.fontName);
    ASCabPutInt(inking, "TextCase", s.textCase);
    ASCabPutInt(inking, "TextGrouping", s.textGrouping);
    ASCabPutBool(inking, "UseInkPooling", s.useInkPooling);
    SaveText(inking, "Factoid", s.factoid);
    SaveStringList(inking, "WordList", s.wordList);
    ASCabPutBool(inking, "SaveLinesAsPath", s.saveLinesAsPath);
    const PenTable& pens = Pens();
    // Pens are saved by position but LoadPens matches them by id, so a change in row order does
    // not misplace a pen.
    for (int position = 0; position < kPenCount; ++position) SavePen(inking, position, pens[position]);
    return true;
}

// Any host error while reading gives null, the same as a missing file.
ASCab ReadSettingsFile(const std::string& path) {
    ASCab cab = nullptr;
    DURING
        cab = ReadCabinetFile(path);
    HANDLER
        cab = nullptr;
    END_HANDLER
    return cab;
}

bool WriteSettingsFile(const std::string& path, ASCab cabinet) {
    bool written = false;
    DURING
        written = WriteCabinetFile(path, cabinet);
    HANDLER
        written = false;
    END_HANDLER
    return written;
}

void EnsureDataFolder(const std::string& path) {
    // Creates the settings file's parent folder, with any missing ancestors, so a later write can
    // create the file; failures are ignored.
    DURING
        ASFileSys fileSys = DefaultFileSys();
        PathOwner file(fileSys, CstringPath(fileSys, path));
        PathOwner folder(fileSys, ASFileSysAcquireParentPath(fileSys, file.get()));
        if (folder.get() != nullptr) ASFileSysCreateFolder(fileSys, folder.get(), true);
    HANDLER
    END_HANDLER
}

void LoadSettingsAtStartup() {
    const std::string& path = AppPaths().settingsPath;
    if (path.empty()) return;
    EnsureDataFolder(path);
    // A missing or unreadable file leaves the initial values in force.
    CabOwner file(ReadSettingsFile(path));
    if (!file) return;
    DURING
        LoadSettings(ASCabGetCab(file.get(), kInkingKey));
    HANDLER
        // The values in force stay.
    END_HANDLER
}

void SaveSettingsAtUnload() {
    const std::string& path = AppPaths().settingsPath;
    if (path.empty()) return;
    EnsureDataFolder(path);
    DURING
        CabOwner file(ReadSettingsFile(path));
        if (!file) file.reset(ASCabNew());
        if (!file) return;
        CabOwner inking(ASCabNew());
        SaveSettings(inking.get());
        ASCabPutCab(file.get(), kInkingKey, inking.get());
        (void)inking.release();
        // The result is not reported.
        WriteSettingsFile(path, file.get());
    HANDLER
        // An unwritable settings file loses this run's changes; nothing is shown.
    END_HANDLER
}

}  // namespace scribova
