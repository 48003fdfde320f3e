// The settings file as the plug-in reads it at start-up and writes it at
// unload, checked by running the real host and reading the file it leaves.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <variant>

#include "hostapp/core/cabinet.h"
#include "hostapp/core/host_text.h"
#include "platform/ui/json.h"
#include "sdk/except.h"
#include "run_host.h"

using namespace scribova::test;

namespace {

// ---- Cabinets, built and read with the host library's own cabinet code ----

struct CabDeleter {
    // Frees a cabinet through the host library so Cab can own a top-level cabinet; sub-cabinets
    // passed to PutCab belong to their parent instead.
    void operator()(ASCabRec_* cab) const { hostapp::DestroyCab(cab); }
};
using Cab = std::unique_ptr<ASCabRec_, CabDeleter>;

Cab NewCab() { return Cab(hostapp::NewCab()); }

// Each Put helper fills an ASCabValue_ of one type and stores it under key, in the same layout the
// plug-in's file uses.
void PutInt(ASCab cab, const char* key, ASInt32 value) {
    ASCabValue_ v;
    v.type = kASValueInteger;
    v.i = value;
    hostapp::PutValue(cab, key, v);
}
void PutBool(ASCab cab, const char* key, bool value) {
    ASCabValue_ v;
    v.type = kASValueBool;
    v.b = value;
    hostapp::PutValue(cab, key, v);
}
void PutDouble(ASCab cab, const char* key, double value) {
    ASCabValue_ v;
    v.type = kASValueDouble;
    v.d = value;
    hostapp::PutValue(cab, key, v);
}
void PutText(ASCab cab, const char* key, const std::u16string& value) {
    ASCabValue_ v;
    v.type = kASValueText;
    v.text = hostapp::NewText(value);
    hostapp::PutValue(cab, key, v);
}
// Moves sub into cab under key.
ASCab PutCab(ASCab cab, const char* key, Cab sub) {
    ASCabValue_ v;
    v.type = kASValueCabinet;
    // release hands ownership to the parent, so the returned pointer is valid only while the
    // parent lives; each test keeps its top-level Cab alive for that reason.
    v.cab = sub.release();
    hostapp::PutValue(cab, key, v);
    return v.cab;
}

void WriteCabFile(const std::filesystem::path& path, ASCab cab) {
    // The settings file sits several folders deep in a fresh scratch directory, so the folders are
    // made first.
    std::filesystem::create_directories(path.parent_path());
    // Bytes come from the host's own serialiser, so the file is in the format the plug-in reads.
    const std::vector<std::uint8_t> bytes = hostapp::SerializeCab(cab);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Cab ReadCabFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file the host cannot parse yields an empty Cab instead of an exception, which
    // RunAndReadInking turns into a test failure.
    try {
        return Cab(hostapp::DeserializeCab(bytes));
    } catch (const sdk::HostError&) {
        return Cab();
    }
}

const ASCabValue_* Value(ASCab cab, const std::string& key) { return hostapp::FindValue(cab, key.c_str()); }

ASInt32 IntOf(ASCab cab, const std::string& key) {
    // The Of helpers record a non-fatal failure naming the key when it is missing or of another
    // type, and return an impossible value (-999999, false, -999.0, "<missing>" or nullptr), so
    // the test goes on and reports every mismatch.
    const ASCabValue_* v = Value(cab, key);
    EXPECT_TRUE(v != nullptr && v->type == kASValueInteger) << key;
    return v != nullptr ? v->i : -999999;
}
bool BoolOf(ASCab cab, const std::string& key) {
    const ASCabValue_* v = Value(cab, key);
    EXPECT_TRUE(v != nullptr && v->type == kASValueBool) << key;
    return v != nullptr && v->b;
}
double DoubleOf(ASCab cab, const std::string& key) {
    const ASCabValue_* v = Value(cab, key);
    EXPECT_TRUE(v != nullptr && v->type == kASValueDouble) << key;
    return v != nullptr ? v->d : -999.0;
}
std::string TextOf(ASCab cab, const std::string& key) {
    const ASCabValue_* v = Value(cab, key);
    EXPECT_TRUE(v != nullptr && v->type == kASValueText) << key;
    return v != nullptr ? hostapp::TextToUtf8(v->text) : "<missing>";
}
ASCab CabOf(ASCab cab, const std::string& key) {
    const ASCabValue_* v = Value(cab, key);
    EXPECT_TRUE(v != nullptr && v->type == kASValueCabinet) << key;
    return v != nullptr ? v->cab : nullptr;
}

// ---- Running the host --------------------------------------------------------

std::filesystem::path SettingsFile(const ScratchDir& dir) {
    // Where the plug-in keeps its settings under the data folder given to the host; tests use it
    // both to plant a file and to read the saved one.
    return dir / "data" / "Tovrin" / "Vellumix" / "Vellumix.cfs";
}

HostRun StartAndQuit(const ScratchDir& dir, const std::string& registry = {}) {
    // The registry file is written only for a non-empty text, but its path is always passed to the
    // host.
    if (!registry.empty()) WriteFile(dir / "registry.txt", registry);
    return RunHost({"--data-dir", (dir / "data").string(), "--registry", (dir / "registry.txt").string(), "ui"});
}

// Runs the host once and returns the "Inking" cabinet it saved (kept alive
// by file).
ASCab RunAndReadInking(const ScratchDir& dir, Cab& file, const std::string& registry = {}) {
    const HostRun run = StartAndQuit(dir, registry);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Checks that the plug-in was loaded, so an initial or missing file is not taken for its work.
    EXPECT_TRUE(run.out.find("plug-in TOVR:Scribova") != std::string::npos) << run.out << run.err;
    file = ReadCabFile(SettingsFile(dir));
    if (!file) {
        ADD_FAILURE() << "no readable settings file after the run";
        // nullptr lets each test stop at its own ASSERT_NE.
        return nullptr;
    }
    return CabOf(file.get(), "Inking");
}

// Mirrors the keys of one pen sub-cabinet; color is the Windows value with red in the low byte,
// held as a signed integer.
struct PenValues {
    ASInt32 id;
    ASInt32 color;
    bool highlighter, eraser;
    ASInt32 width;
    double opacity;
    ASInt32 mode;
};

void ExpectPen(ASCab inking, int position, const PenValues& pen) {
    SCOPED_TRACE("Pen" + std::to_string(position));
    // The sub-cabinet is chosen by its key position, while PenName inside it holds the pen id; in
    // the file the plug-in writes, the two agree.
    ASCab cab = CabOf(inking, "Pen" + std::to_string(position));
    // ASSERT_NE returns from this helper only; the calling test goes on to the next pen.
    ASSERT_NE(cab, nullptr);
    EXPECT_EQ(IntOf(cab, "PenName"), pen.id);
    EXPECT_EQ(IntOf(cab, "Color"), pen.color);
    EXPECT_EQ(BoolOf(cab, "IsHighlighter"), pen.highlighter);
    EXPECT_EQ(BoolOf(cab, "IsEraser"), pen.eraser);
    EXPECT_EQ(IntOf(cab, "Width"), pen.width);
    EXPECT_EQ(DoubleOf(cab, "Transparency"), pen.opacity);
    EXPECT_EQ(IntOf(cab, "Mode"), pen.mode);
}

// Indexed by pen id; the colours are the pen table's MakeColor values written as integers, red in
// the low byte.
const PenValues kInitialPens[] = {
    {0, 0x080808, false, false, 2, 1.0, 2},   {1, 0x0000FF, false, false, 2, 1.0, 2},
    {2, 0xFF0000, false, false, 2, 1.0, 2},   {3, 0x008000, false, false, 2, 1.0, 2},
    {4, 0x00FFFF, true, false, 20, 0.5, 4},   {5, 0xFF00FF, true, false, 20, 0.5, 4},
    {6, 0x2DFF00, true, false, 20, 0.5, 4},   {7, 0xFFFF00, true, false, 20, 0.5, 4},
    {8, 0xC8C8C8, false, true, 20, 1.0, 4},   {9, 0xFFFFFF, false, false, 2, 1.0, 4},
    {10, 0x0000FF, true, false, 20, 0.5, 4},
};

// Initial values, not load defaults: FontSize 10 and TextCase 3 here, against 12 and 0 when keys
// are missing.
void ExpectInitialScalars(ASCab inking) {
    EXPECT_TRUE(BoolOf(inking, "UseHighlightAnnots"));
    EXPECT_TRUE(BoolOf(inking, "DeleteInk"));
    EXPECT_FALSE(BoolOf(inking, "UseFixedSizeFont"));
    EXPECT_EQ(IntOf(inking, "FontSize"), 10);
    EXPECT_EQ(IntOf(inking, "FontName"), 0);
    EXPECT_EQ(IntOf(inking, "TextGrouping"), 1);
    EXPECT_EQ(IntOf(inking, "TextCase"), 3);
    EXPECT_EQ(TextOf(inking, "Factoid"), "DEFAULT");
    EXPECT_TRUE(BoolOf(inking, "UseInkPooling"));
    EXPECT_FALSE(BoolOf(inking, "SaveLinesAsPath"));
}

// ---- Tests ---------------------------------------------------------------

TEST(SettingsFile, FirstRunStoresTheInitialValues) {
    ScratchDir dir;
    Cab file;
    // No settings file exists before this run, so every value saved is an initial one.
    ASCab inking = RunAndReadInking(dir, file);
    ASSERT_NE(inking, nullptr);
    ExpectInitialScalars(inking);
    EXPECT_EQ(IntOf(CabOf(inking, "WordList"), "NumItems"), 0);
    for (int i = 0; i < 11; ++i) ExpectPen(inking, i, kInitialPens[i]);
    // Exactly eleven pens are written, Pen0 to Pen10.
    EXPECT_EQ(Value(inking, "Pen11"), nullptr);
}

TEST(SettingsFile, AStoredCabinetLackingKeysGivesTheLoadDefaults) {
    ScratchDir dir;
    Cab stored = NewCab();
    // An empty Inking cabinet leaves every key missing, so the load defaults show wherever they
    // differ from the initial values.
    PutCab(stored.get(), "Inking", NewCab());
    WriteCabFile(SettingsFile(dir), stored.get());
    Cab file;
    ASCab inking = RunAndReadInking(dir, file);
    ASSERT_NE(inking, nullptr);
    EXPECT_EQ(IntOf(inking, "FontSize"), 12);
    EXPECT_EQ(IntOf(inking, "TextCase"), 0);
    EXPECT_FALSE(BoolOf(inking, "UseInkPooling"));
    EXPECT_TRUE(BoolOf(inking, "UseHighlightAnnots"));
    EXPECT_TRUE(BoolOf(inking, "DeleteInk"));
    EXPECT_EQ(IntOf(inking, "TextGrouping"), 1);
    EXPECT_EQ(TextOf(inking, "Factoid"), "DEFAULT");
    // No pen sub-cabinets stored: the table stays as it starts.
    for (int i = 0; i < 11; ++i) ExpectPen(inking, i, kInitialPens[i]);
}

TEST(SettingsFile, StoredValuesComeBackUnchanged) {
    ScratchDir dir;
    Cab stored = NewCab();
    ASCab inking = PutCab(stored.get(), "Inking", NewCab());
    PutBool(inking, "UseHighlightAnnots", false);
    PutBool(inking, "DeleteInk", false);
    PutBool(inking, "UseFixedSizeFont", true);
    PutInt(inking, "FontSize", 30);
    PutInt(inking, "FontName", 7);
    PutInt(inking, "TextGrouping", 2);
    PutInt(inking, "TextCase", 1);
    PutText(inking, "Factoid", u"NUMBER");
    PutBool(inking, "UseInkPooling", false);
    PutBool(inking, "SaveLinesAsPath", true);
    ASCab words = PutCab(inking, "WordList", NewCab());
    PutInt(words, "NumItems", 2);
    PutText(words, "0", u"Vellum");
    // A non-ASCII word checks that text comes back as the same characters, read out here as UTF-8.
    PutText(words, "1", u"caf\u00e9");
    ASCab pen = PutCab(inking, "Pen1", NewCab());
    PutInt(pen, "PenName", 1);
    PutInt(pen, "Color", 0x00336699);
    PutInt(pen, "Width", 7);
    PutDouble(pen, "Transparency", 0.75);
    PutInt(pen, "Mode", 3);
    PutBool(pen, "IsHighlighter", false);
    PutBool(pen, "IsEraser", false);
    WriteCabFile(SettingsFile(dir), stored.get());

    Cab file;
    ASCab saved = RunAndReadInking(dir, file);
    ASSERT_NE(saved, nullptr);
    EXPECT_FALSE(BoolOf(saved, "UseHighlightAnnots"));
    EXPECT_FALSE(BoolOf(saved, "DeleteInk"));
    EXPECT_TRUE(BoolOf(saved, "UseFixedSizeFont"));
    EXPECT_EQ(IntOf(saved, "FontSize"), 30);
    EXPECT_EQ(IntOf(saved, "FontName"), 7);
    EXPECT_EQ(IntOf(saved, "TextGrouping"), 2);
    EXPECT_EQ(IntOf(saved, "TextCase"), 1);
    EXPECT_EQ(TextOf(saved, "Factoid"), "NUMBER");
    EXPECT_FALSE(BoolOf(saved, "UseInkPooling"));
    EXPECT_TRUE(BoolOf(saved, "SaveLinesAsPath"));
    ASCab savedWords = CabOf(saved, "WordList");
    ASSERT_NE(savedWords, nullptr);
    EXPECT_EQ(IntOf(savedWords, "NumItems"), 2);
    EXPECT_EQ(TextOf(savedWords, "0"), "Vellum");
    EXPECT_EQ(TextOf(savedWords, "1"), "caf\xc3\xa9");
    ExpectPen(saved, 1, {1, 0x00336699, false, false, 7, 0.75, 3});
    // Pen2 had no stored cabinet and keeps its initial values.
    ExpectPen(saved, 2, kInitialPens[2]);
}

TEST(SettingsFile, APenIsMatchedByItsStoredIdNotByItsKey) {
    ScratchDir dir;
    Cab stored = NewCab();
    ASCab inking = PutCab(stored.get(), "Inking", NewCab());
    // Stored under the key Pen3 but carrying id 5, so it updates pen 5 and is written back as
    // Pen5, while pen 3 keeps its initial values.
    ASCab pen3 = PutCab(inking, "Pen3", NewCab());
    PutInt(pen3, "PenName", 5);
    PutInt(pen3, "Color", 0x00123456);
    PutInt(pen3, "Width", 33);
    PutDouble(pen3, "Transparency", 0.25);
    PutBool(pen3, "IsHighlighter", true);
    // Only an id: every other field takes its load default.
    ASCab pen2 = PutCab(inking, "Pen2", NewCab());
    PutInt(pen2, "PenName", 2);
    // An id no pen has: dropped.
    ASCab pen7 = PutCab(inking, "Pen7", NewCab());
    PutInt(pen7, "PenName", 42);
    PutInt(pen7, "Color", 0x00ABCDEF);
    WriteCabFile(SettingsFile(dir), stored.get());

    Cab file;
    ASCab saved = RunAndReadInking(dir, file);
    ASSERT_NE(saved, nullptr);
    // Mode and IsEraser were not stored for pen 5, so they read 0 and false.
    ExpectPen(saved, 5, {5, 0x00123456, true, false, 33, 0.25, 0});
    ExpectPen(saved, 3, kInitialPens[3]);
    // With only an id, pen 2 reads colour 0, width 1, opacity 1.0 and mode 0; colour 0 is kept as
    // loaded, unlike SetPenColor, which raises it to kNearestToBlack.
    ExpectPen(saved, 2, {2, 0, false, false, 1, 1.0, 0});
    ExpectPen(saved, 7, kInitialPens[7]);
    // No saved pen carries the unknown id 42, under any key.
    for (int i = 0; i < 11; ++i)
        EXPECT_NE(IntOf(CabOf(saved, "Pen" + std::to_string(i)), "PenName"), 42) << i;
}

TEST(SettingsFile, WordListSkipsAMissingIndex) {
    ScratchDir dir;
    Cab stored = NewCab();
    ASCab inking = PutCab(stored.get(), "Inking", NewCab());
    ASCab words = PutCab(inking, "WordList", NewCab());
    // Indexes 0 to NumItems - 1 are looked up; index 1 is missing and skipped, and the saved list
    // is renumbered from 0 with the count of words found.
    PutInt(words, "NumItems", 3);
    PutText(words, "0", u"alpha");
    PutText(words, "2", u"gamma");
    WriteCabFile(SettingsFile(dir), stored.get());

    Cab file;
    ASCab saved = RunAndReadInking(dir, file);
    ASSERT_NE(saved, nullptr);
    ASCab savedWords = CabOf(saved, "WordList");
    ASSERT_NE(savedWords, nullptr);
    EXPECT_EQ(IntOf(savedWords, "NumItems"), 2);
    EXPECT_EQ(TextOf(savedWords, "0"), "alpha");
    EXPECT_EQ(TextOf(savedWords, "1"), "gamma");
    EXPECT_EQ(Value(savedWords, "2"), nullptr);
}

TEST(SettingsFile, AHugeWordCountWithFewItemsLoadsWhatIsThere) {
    ScratchDir dir;
    Cab stored = NewCab();
    ASCab inking = PutCab(stored.get(), "Inking", NewCab());
    ASCab words = PutCab(inking, "WordList", NewCab());
    PutInt(words, "NumItems", 0x7FFFFFFF);
    PutText(words, "0", u"alpha");
    PutText(words, "not an index", u"beta");   // an entry no index reaches: the count alone must not keep the loop going
    WriteCabFile(SettingsFile(dir), stored.get());

    Cab file;
    ASCab saved = RunAndReadInking(dir, file);
    ASSERT_NE(saved, nullptr);
    ASCab savedWords = CabOf(saved, "WordList");
    ASSERT_NE(savedWords, nullptr);
    // The saved count is the number of words loaded, 1, not the stored 0x7FFFFFFF.
    EXPECT_EQ(IntOf(savedWords, "NumItems"), 1);
    EXPECT_EQ(TextOf(savedWords, "0"), "alpha");
}

TEST(SettingsFile, RegistryLockOnTheInkOutputForm) {
    // A registry section in the text form the host reads through --registry; only this
    // machine-wide key is consulted.
    const std::string section = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tovrin\\Scribova\\Settings]\n";
    struct Case {
        const char* name;
        std::string registry;
        bool stored;
        bool expected;
    };
    // Value 1 forces SaveLinesAsPath off and 2 forces it on; other numbers, other value types,
    // another key or the current user's hive leave the stored value.
    const Case cases[] = {
        {"no registry value", "", true, true},
        {"1 forces ink annotations", section + "\"LockOutputInkType\"=dword:00000001\n", true, false},
        {"2 forces line graphics", section + "\"LockOutputInkType\"=dword:00000002\n", false, true},
        {"3 leaves the stored value", section + "\"LockOutputInkType\"=dword:00000003\n", false, false},
        {"3 leaves the stored value (true)", section + "\"LockOutputInkType\"=dword:00000003\n", true, true},
        {"0 leaves the stored value", section + "\"LockOutputInkType\"=dword:00000000\n", true, true},
        {"text is not a DWORD", section + "\"LockOutputInkType\"=\"2\"\n", false, false},
        {"QWORD is not a DWORD", section + "\"LockOutputInkType\"=qword:0000000000000002\n", false, false},
        {"binary is not a DWORD", section + "\"LockOutputInkType\"=hex:02,00,00,00\n", false, false},
        {"another key", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tovrin\\Other]\n\"LockOutputInkType\"=dword:00000002\n",
         false, false},
        {"the current user's hive", "[HKEY_CURRENT_USER\\SOFTWARE\\Tovrin\\Scribova\\Settings]\n"
                                    "\"LockOutputInkType\"=dword:00000002\n",
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        Cab stored = NewCab();
        ASCab inking = PutCab(stored.get(), "Inking", NewCab());
        PutBool(inking, "SaveLinesAsPath", c.stored);
        WriteCabFile(SettingsFile(dir), stored.get());
        Cab file;
        // The first case passes a text that sets no value, so a registry file still exists and
        // nothing is locked.
        ASCab saved = RunAndReadInking(dir, file, c.registry.empty() ? "; empty\n" : c.registry);
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(BoolOf(saved, "SaveLinesAsPath"), c.expected);
    }
}

TEST(SettingsFile, TheLockIsNotAppliedWithoutStoredSettings) {
    ScratchDir dir;
    Cab file;
    ASCab saved = RunAndReadInking(
        dir, file, "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tovrin\\Scribova\\Settings]\n\"LockOutputInkType\"=dword:00000002\n");
    ASSERT_NE(saved, nullptr);
    // The lock is applied only while loading stored settings; with no file, the initial false is
    // kept even under value 2.
    EXPECT_FALSE(BoolOf(saved, "SaveLinesAsPath"));
}

TEST(SettingsFile, ForeignTopLevelEntriesSurvive) {
    ScratchDir dir;
    Cab stored = NewCab();
    ASCab other = PutCab(stored.get(), "OtherPlugin", NewCab());
    PutInt(other, "Answer", 42);
    PutText(other, "Name", u"kept");
    PutDouble(stored.get(), "Zoom", 1.5);
    PutText(stored.get(), "Note", u"top-level text");
    ASCab inking = PutCab(stored.get(), "Inking", NewCab());
    PutInt(inking, "FontSize", 20);
    PutInt(inking, "Obsolete", 1);
    WriteCabFile(SettingsFile(dir), stored.get());

    // The second run reads the file the plug-in itself wrote, so foreign entries must survive its
    // rewrite, not only the first load.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Cab file;
        ASCab saved = RunAndReadInking(dir, file);
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(IntOf(saved, "FontSize"), 20);
        // Our own entry is written anew: keys we do not know are not carried.
        EXPECT_EQ(Value(saved, "Obsolete"), nullptr);
        // Foreign entries are read from the top level of the whole file, beside Inking.
        ASCab keptOther = CabOf(file.get(), "OtherPlugin");
        ASSERT_NE(keptOther, nullptr);
        EXPECT_EQ(IntOf(keptOther, "Answer"), 42);
        EXPECT_EQ(TextOf(keptOther, "Name"), "kept");
        EXPECT_EQ(DoubleOf(file.get(), "Zoom"), 1.5);
        EXPECT_EQ(TextOf(file.get(), "Note"), "top-level text");
    }
}

TEST(SettingsFile, ADamagedFileGivesTheInitialValuesAndIsReplaced) {
    Cab good = NewCab();
    ASCab inking = PutCab(good.get(), "Inking", NewCab());
    PutInt(inking, "FontSize", 44);
    PutInt(inking, "TextCase", 2);
    // The good cabinet holds values unlike the initial ones, so any use of a damaged copy would
    // show as FontSize 44 or TextCase 2.
    const std::vector<std::uint8_t> bytes = hostapp::SerializeCab(good.get());

    std::vector<std::pair<std::string, std::string>> damaged = {
        {"empty", ""},
        {"not a cabinet", "this is not a settings file\n"},
        {"truncated to half", std::string(bytes.begin(), bytes.begin() + bytes.size() / 2)},
        {"last byte missing", std::string(bytes.begin(), bytes.end() - 1)},
        {"trailing garbage", std::string(bytes.begin(), bytes.end()) + "xyz"},
    };
    std::string flipped(bytes.begin(), bytes.end());
    // XOR with 0x5A changes four bits of the middle byte, so that byte always differs from the
    // original.
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x5A);
    damaged.emplace_back("one byte changed", flipped);

    for (const auto& [name, content] : damaged) {
        SCOPED_TRACE(name);
        ScratchDir dir;
        // WriteFile is given the path directly, so the folders are made here first.
        std::filesystem::create_directories(SettingsFile(dir).parent_path());
        WriteFile(SettingsFile(dir), content);
        Cab file;
        ASCab saved = RunAndReadInking(dir, file);
        ASSERT_NE(saved, nullptr);
        // Every damaged form, even one missing last byte or a few bytes added at the end, gives
        // the initial values, and the run leaves a readable file in its place.
        ExpectInitialScalars(saved);
    }
}

TEST(SettingsFile, ValuesOutsideThePreferenceRangesAreBroughtIntoThem) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct PenCase {
        int id;
        ASInt32 width;
        double opacity;
        ASInt32 mode;
        ASInt32 color;
        PenValues expected;
    };
    // NaN opacity and out-of-range modes give the pen's initial value (0.5 for pen 4, mode 2 for
    // pen 0 and 4 for pen 8), infinity is clamped to 1, and the top byte of 0xFF00FFFF is dropped
    // from the colour; loading checks modes although SetPenMode stores any value.
    const PenCase pens[] = {
        // Writing pens take 1 to 25, the others 1 to 100; opacity 0 to 1.
        {1, 500, 1.7, 2, 0x0000FF, {1, 0x0000FF, false, false, 25, 1.0, 2}},
        {0, -3, -0.5, 9, 0x080808, {0, 0x080808, false, false, 1, 0.0, 2}},
        {4, 0x7FFFFFFF, nan, 4, static_cast<ASInt32>(0xFF00FFFF), {4, 0x00FFFF, true, false, 100, 0.5, 4}},
        {8, 0, std::numeric_limits<double>::infinity(), -1, 0xC8C8C8, {8, 0xC8C8C8, false, true, 1, 1.0, 4}},
    };
    ScratchDir dir;
    Cab stored = NewCab();
    ASCab inking = PutCab(stored.get(), "Inking", NewCab());
    PutInt(inking, "FontSize", 5000);
    PutInt(inking, "TextGrouping", 7);
    PutInt(inking, "TextCase", -2);
    PutInt(inking, "FontName", -4);
    for (const PenCase& p : pens) {
        ASCab pen = PutCab(inking, ("Pen" + std::to_string(p.id)).c_str(), NewCab());
        PutInt(pen, "PenName", p.id);
        PutInt(pen, "Color", p.color);
        PutInt(pen, "Width", p.width);
        PutDouble(pen, "Transparency", p.opacity);
        PutInt(pen, "Mode", p.mode);
        PutBool(pen, "IsHighlighter", p.expected.highlighter);
        PutBool(pen, "IsEraser", p.expected.eraser);
    }
    WriteCabFile(SettingsFile(dir), stored.get());

    Cab file;
    ASCab saved = RunAndReadInking(dir, file);
    ASSERT_NE(saved, nullptr);
    // FontSize 5000 is clamped to 200, while TextGrouping 7, TextCase -2 and FontName -4 are out
    // of range and fall back to 1, 0 and 0.
    EXPECT_EQ(IntOf(saved, "FontSize"), 200);
    EXPECT_EQ(IntOf(saved, "TextGrouping"), 1);
    EXPECT_EQ(IntOf(saved, "TextCase"), 0);
    EXPECT_EQ(IntOf(saved, "FontName"), 0);
    for (const PenCase& p : pens) ExpectPen(saved, p.id, p.expected);
}

TEST(SettingsFile, AWidthOrOpacityOutOfRangeNeverReachesTheInk) {
    // A red pen stored 500 pixels wide and 1.7 opaque draws as the widest
    // and most opaque pen the preferences allow.
    ScratchDir dir;
    Cab stored = NewCab();
    ASCab inking = PutCab(stored.get(), "Inking", NewCab());
    ASCab pen = PutCab(inking, "Pen1", NewCab());
    PutInt(pen, "PenName", 1);
    PutInt(pen, "Color", 0x0000FF);
    PutInt(pen, "Width", 500);
    PutDouble(pen, "Transparency", 1.7);
    PutInt(pen, "Mode", 2);
    WriteCabFile(SettingsFile(dir), stored.get());

    const auto pdf = dir / "ink.pdf";
    std::filesystem::copy_file(FixturePath("coollist.pdf"), pdf);
    // The host runs a script read from standard input: open the copy, run the command
    // TOVR:VellumixRedInk, draw a stroke along y = 300 from x = 100 to 300, and save.
    const HostRun run = RunHost({"--data-dir", (dir / "data").string(), "run", "-"},
                                "open " + pdf.string() + "\npress TOVR:VellumixRedInk\nstroke 100,300 300,300\nsave\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The annotations are listed as JSON; a CA above 1 would mean the stored 1.7 reached the ink.
    const HostRun listed = RunHost({"annots", pdf.string(), "--json"});
    int inks = 0;
    for (const ui::Json& annot : ui::Json::parse(listed.out)) {
        if (annot.value("subtype", "") != "Ink") continue;
        ++inks;
        // No CA, or one no higher than 1 (opaque).
        EXPECT_TRUE(annot["CA"].is_null() || annot["CA"].get<double>() <= 1.0) << annot;
    }
    EXPECT_GT(inks, 0) << listed.out;

    // Rendered, the stroke is as thick as the widest writing pen, not 500 pixels.
    const std::string stem = (dir / "page").string();
    // Rendering at 72 dpi makes one pixel one point, so pixel counts read as points; pdftoppm must
    // be on the path.
    ASSERT_EQ(std::system(("pdftoppm -r 72 -f 1 -l 1 -singlefile '" + pdf.string() + "' '" + stem + "' 2>/dev/null").c_str()), 0);
    const std::string ppm = ReadFile(stem + ".ppm");
    int width = 0, height = 0, maxval = 0, consumed = 0;
    // %n records where the header ends; the one whitespace byte after maxval is skipped by the + 1
    // below.
    ASSERT_EQ(std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &width, &height, &maxval, &consumed), 3);
    const std::string rgb = ppm.substr(static_cast<size_t>(consumed) + 1);
    int red = 0;
    for (int y = 0; y < height; ++y) {
        // Byte offset of the pixel in column 200, the middle of the stroke, on row y, three bytes
        // per pixel.
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + 200) * 3;
        const auto r = static_cast<unsigned char>(rgb[i]), g = static_cast<unsigned char>(rgb[i + 1]);
        // A pixel strongly red with little green counts as stroke, so the count down the column is
        // the stroke's thickness in points.
        if (r > 200 && g < 80) ++red;
    }
    EXPECT_GT(red, 5);
    // More than 5 shows a stroke was drawn; at most 30 is near the writing-pen limit of 25 and far
    // below 500.
    EXPECT_LE(red, 30) << "the stroke is " << red << " points thick";
}

TEST(SettingsFile, ADeepDataFolderKeepsTheSettingsAndTheLog) {
    // Far past Windows' 260 characters, well inside what Linux allows.
    ScratchDir dir;
    std::filesystem::path deep = dir.path();
    while (deep.string().size() < 600) deep /= std::string(40, 'd');
    std::filesystem::create_directories(deep);
    // The first run makes the folder; the log starts from the second.
    for (int run = 0; run < 2; ++run) ASSERT_EQ(RunHost({"--data-dir", deep.string(), "ui"}).exitCode, 0);
    // Both files sit in the Tovrin/Vellumix folder that SettingsFile also uses.
    EXPECT_TRUE(std::filesystem::is_regular_file(deep / "Tovrin" / "Vellumix" / "Vellumix.cfs"));
    EXPECT_TRUE(std::filesystem::is_regular_file(deep / "Tovrin" / "Vellumix" / "Vellumix.log"));
}

TEST(SettingsFile, AnUnwritableSettingsPathIsReportedAndFailsTheRun) {
    ScratchDir dir;
    // A folder where the file should be: neither readable as a cabinet nor
    // writable as a file. The run does its work, says what it could not
    // keep, and does not claim success.
    std::filesystem::create_directories(SettingsFile(dir));
    const HostRun run = StartAndQuit(dir);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    // The message names the full path and says it is a folder.
    EXPECT_NE(run.err.find("cannot save " + SettingsFile(dir).string() + ": it is a folder"), std::string::npos) << run.err;
    // The plug-in still loads, so the failure comes only from saving.
    EXPECT_NE(run.out.find("plug-in TOVR:Scribova"), std::string::npos);
    // The folder is left in place, not removed to make room for the file.
    EXPECT_TRUE(std::filesystem::is_directory(SettingsFile(dir)));
}

}  // namespace
