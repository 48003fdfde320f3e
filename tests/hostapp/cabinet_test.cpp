// Cabinets and the file system, through the host's own entries: what a
// plug-in writes to a settings file it reads back, and a damaged file is
// refused with an error.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "hostapp/core/atoms.h"
#include "hostapp/tables/impl.h"
#include "platform/win/system.h"
#include "run_host.h"

using namespace hostimpl;
using scribova::test::ReadFile;
using scribova::test::ScratchDir;
using scribova::test::WriteFile;

namespace {

// Builds a path on the default file system from a plain C string, using the "Cstring" path type;
// every caller releases it with ASFileSysReleasePath.
ASPathName Path(const std::string& p) {
    return ASFileSysCreatePathName(ASGetDefaultFileSys(), hostapp::InternAtom("Cstring"), p.c_str(), nullptr);
}

// ASSERT_EQ here returns only from this helper, not from the test. The stream is closed before the
// file, because the file's close is what puts the written bytes in place (see
// AWriteLeavesTheOldFileUntilItIsClosed).
void WriteCab(ASCab cab, const std::string& file) {
    ASPathName path = Path(file);
    ASFile f = nullptr;
    ASSERT_EQ(ASFileSysOpenFile(ASGetDefaultFileSys(), path, ASFILE_WRITE | ASFILE_CREATE, &f), 0);
    ASStm stm = ASFileStmWrOpen(f, 0);
    ASCabWriteToStream(cab, stm);
    ASStmClose(stm);
    EXPECT_EQ(ASFileClose(f), 0);
    ASFileSysReleasePath(ASGetDefaultFileSys(), path);
}

// The cabinet read from file, or the host error it raised.
ASCab ReadCab(const std::string& file, ASErrorCode* error = nullptr) {
    ASPathName path = Path(file);
    ASFile f = nullptr;
    ASCab cab = nullptr;
    const ASErrorCode open = ASFileSysOpenFile(ASGetDefaultFileSys(), path, ASFILE_READ, &f);
    // error first takes the open result, so a missing file reports fileErrNotFound and skips the
    // read; a read that raises later overwrites it with the raised code.
    if (error) *error = open;
    if (open == 0) {
        ASStm stm = ASFileStmRdOpen(f, 0);
        // The read is guarded so that a raised error leaves cab null while the stream and file
        // below are still closed.
        DURING
            cab = ASCabReadFromStream(stm);
        HANDLER
            if (error) *error = ERRORCODE;
        END_HANDLER
        ASStmClose(stm);
        ASFileClose(f);
    }
    ASFileSysReleasePath(ASGetDefaultFileSys(), path);
    return cab;
}

// One entry of each kind: bool, negative int, double, script text with byte 0xE9, a cabinet nested
// two deep ending in UTF-16 text, and an empty cabinet. That makes six entries at the top level.
ASCab SampleCab() {
    ASCab cab = ASCabNew();
    ASCabPutBool(cab, "Flag", true);
    ASCabPutInt(cab, "Negative", -123456);
    ASCabPutDouble(cab, "Opacity", 0.25);
    ASCabPutText(cab, "Factoid", ASTextFromScriptText("caf\xe9 DEFAULT", 0));
    ASCab inner = ASCabNew();
    ASCabPutInt(inner, "NumItems", 2);
    ASCab deeper = ASCabNew();
    // Length -1 has the text measured up to its terminator; U+1F600 lies outside the BMP, so it
    // takes two UTF-16 code units.
    ASCabPutText(deeper, "0", ASTextFromUnicode(reinterpret_cast<const ASUns16*>(u"\u4e2d\U0001F600"), -1));
    // Putting a cabinet into another hands it over: from here on the outer cabinet owns it, as
    // OwnershipMistakesRaiseInsteadOfCorrupting checks.
    ASCabPutCab(inner, "Deeper", deeper);
    ASCabPutCab(cab, "Inking", inner);
    ASCabPutCab(cab, "Empty", ASCabNew());
    return cab;
}

}  // namespace

TEST(Cabinets, EveryTypeSurvivesAFile) {
    ScratchDir dir;
    const std::string file = (dir / "settings.cfs").string();
    ASCab written = SampleCab();
    WriteCab(written, file);
    // The written cabinet is destroyed before reading, so everything checked below comes from the
    // file alone.
    ASCabDestroy(written);

    ASCab cab = ReadCab(file);
    ASSERT_NE(cab, nullptr);
    // Six entries: Flag, Negative, Opacity, Factoid, Inking and Empty.
    EXPECT_EQ(ASCabNumEntries(cab), 6);
    EXPECT_TRUE(ASCabGetBool(cab, "Flag", false));
    EXPECT_EQ(ASCabGetInt(cab, "Negative", 0), -123456);
    // Exact equality holds because 0.25 is exactly representable as a double.
    EXPECT_EQ(ASCabGetDouble(cab, "Opacity", 1.0), 0.25);
    EXPECT_STREQ(ASTextGetScriptText(ASCabGetText(cab, "Factoid"), 0), "caf\xe9 DEFAULT");
    ASCab inner = ASCabGetCab(cab, "Inking");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(ASCabGetInt(inner, "NumItems", 0), 2);
    ASCab deeper = ASCabGetCab(inner, "Deeper");
    ASSERT_NE(deeper, nullptr);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(ASTextGetUnicode(ASCabGetText(deeper, "0")))),
              u"\u4e2d\U0001F600");
    EXPECT_EQ(ASCabNumEntries(ASCabGetCab(cab, "Empty")), 0);
    ASCabDestroy(cab);
}

TEST(Cabinets, TypesAndDefaults) {
    ASCab cab = SampleCab();
    EXPECT_EQ(ASCabGetType(cab, "Flag"), kASValueBool);
    EXPECT_EQ(ASCabGetType(cab, "Inking"), kASValueCabinet);
    EXPECT_EQ(ASCabGetType(cab, "Missing"), kASValueUnknown);
    // An int asked for under a bool key gives back the supplied default 7, not a conversion of
    // true.
    EXPECT_EQ(ASCabGetInt(cab, "Flag", 7), 7);           // another type gives the default
    EXPECT_EQ(ASCabGetText(cab, "Negative"), nullptr);
    EXPECT_EQ(ASCabGetCab(cab, "Factoid"), nullptr);
    ASCabPutInt(cab, "Flag", 3);                          // replacing changes the type
    EXPECT_EQ(ASCabGetInt(cab, "Flag", 0), 3);
    ASCabRemove(cab, "Inking");
    EXPECT_FALSE(ASCabKnown(cab, "Inking"));
    ASCabDestroy(cab);
}

TEST(Cabinets, OwnershipMistakesRaiseInsteadOfCorrupting) {
    ASCab cab = ASCabNew();
    ASCab inner = ASCabNew();
    ASCabPutCab(cab, "Inner", inner);
    auto raised = [](auto fn) {
        ASErrorCode code = 0;
        DURING
            fn();
        HANDLER
            code = ERRORCODE;
        END_HANDLER
        return code;
    };
    // inner now belongs to cab, so destroying it directly, putting it in a second time, and
    // putting cab into itself are each refused with genErrBadParm.
    EXPECT_EQ(raised([&] { ASCabDestroy(inner); }), genErrBadParm);          // owned by cab
    EXPECT_EQ(raised([&] { ASCabPutCab(cab, "Again", inner); }), genErrBadParm);
    EXPECT_EQ(raised([&] { ASCabPutCab(cab, "Self", cab); }), genErrBadParm);
    ASText text = ASTextNew();
    ASCabPutText(cab, "Text", text);
    // Text put into a cabinet is owned by it too, so destroying it directly is refused.
    EXPECT_EQ(raised([&] { ASTextDestroy(text); }), genErrBadParm);
    ASCabDestroy(cab);
    // Destroying cab took inner and text with it; the stale cab handle now raises.
    EXPECT_EQ(raised([&] { ASCabNumEntries(cab); }), genErrBadParm);          // gone
}

TEST(Cabinets, DamagedFilesAreRefused) {
    ScratchDir dir;
    const std::string good = (dir / "good.cfs").string();
    ASCab cab = SampleCab();
    WriteCab(cab, good);
    ASCabDestroy(cab);
    const std::string bytes = ReadFile(good);
    ASSERT_GT(bytes.size(), 40u);

    // Every truncation, a flipped byte anywhere, foreign text, bytes added.
    std::vector<std::pair<std::string, std::string>> cases;
    // Every prefix from the empty file up to one byte short, so each truncation point in the
    // format is tried.
    for (size_t n = 0; n < bytes.size(); ++n) cases.push_back({"cut at " + std::to_string(n), bytes.substr(0, n)});
    // Every third byte is XORed with 0x5A; the test expects each such change to be noticed and the
    // file refused.
    for (size_t i = 0; i < bytes.size(); i += 3) {
        std::string flipped = bytes;
        flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
        cases.push_back({"flipped at " + std::to_string(i), flipped});
    }
    cases.push_back({"text file", "[Inking]\nFontSize=12\n"});
    // One extra byte after a complete cabinet must also be refused, so leftover data counts as
    // damage.
    cases.push_back({"trailing bytes", bytes + "x"});
    const std::string damaged = (dir / "damaged.cfs").string();
    for (const auto& [what, content] : cases) {
        WriteFile(damaged, content);
        ASErrorCode error = 0;
        ASCab read = ReadCab(damaged, &error);
        EXPECT_EQ(read, nullptr) << what;
        // Each case must fail with fileErrBadFormat specifically, not merely fail; the empty file
        // from "cut at 0" is included.
        EXPECT_EQ(error, fileErrBadFormat) << what;
    }
}

TEST(Files, MissingFileAndFolders) {
    ScratchDir dir;
    ASErrorCode error = 0;
    // The open step in ReadCab fails, so error holds fileErrNotFound and no read is attempted.
    EXPECT_EQ(ReadCab((dir / "none.cfs").string(), &error), nullptr);
    EXPECT_EQ(error, fileErrNotFound);

    // Windows-style separators are folders too; the parent of a file is its folder.
    ASPathName file = Path(dir.path().string() + "\\Tovrin\\Vellumix\\Vellumix.cfs");
    ASPathName parent = ASFileSysAcquireParentPath(ASGetDefaultFileSys(), file);
    ASSERT_NE(parent, nullptr);
    // Tovrin did not exist either; with true, the missing intermediate folder is created as well.
    EXPECT_EQ(ASFileSysCreateFolder(ASGetDefaultFileSys(), parent, true), 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "Tovrin" / "Vellumix"));
    // Creating a folder that already exists still returns 0.
    EXPECT_EQ(ASFileSysCreateFolder(ASGetDefaultFileSys(), parent, true), 0);   // already there
    ASFileSysReleasePath(ASGetDefaultFileSys(), parent);
    ASFileSysReleasePath(ASGetDefaultFileSys(), file);
}

TEST(Files, UnicodePathsNameTheFileInUtf8) {
    ScratchDir dir;
    // The scratch folder's path is converted from UTF-8 to UTF-16 and the name café.cfs is
    // appended.
    const std::u16string name = win::ToUtf16(dir.path().string(), win::CP_UTF8) + u"/caf\u00e9.cfs";
    ASText text = ASTextFromUnicode(reinterpret_cast<const ASUns16*>(name.c_str()), -1);
    ASPathName path = ASFileSysCreatePathName(ASGetDefaultUnicodeFileSys(), hostapp::InternAtom("ASTextPath"), text, nullptr);
    ASFile f = nullptr;
    ASSERT_EQ(ASFileSysOpenFile(ASGetDefaultUnicodeFileSys(), path, ASFILE_WRITE | ASFILE_CREATE, &f), 0);
    ASStm stm = ASFileStmWrOpen(f, 0);
    // Element size 1 and count 3; the return value is the count written.
    EXPECT_EQ(ASStmWrite("abc", 1, 3, stm), 3);
    ASStmClose(stm);
    EXPECT_EQ(ASFileClose(f), 0);
    // On disk the name is é in UTF-8, the bytes C3 A9.
    EXPECT_EQ(ReadFile(dir / "caf\xc3\xa9.cfs"), "abc");
    ASFileSysReleasePath(ASGetDefaultUnicodeFileSys(), path);
    ASTextDestroy(text);
}

TEST(Files, AWriteLeavesTheOldFileUntilItIsClosed) {
    ScratchDir dir;
    const std::string file = (dir / "settings.cfs").string();
    WriteFile(file, "old");
    ASPathName path = Path(file);
    ASFile f = nullptr;
    ASSERT_EQ(ASFileSysOpenFile(ASGetDefaultFileSys(), path, ASFILE_WRITE, &f), 0);
    ASStm stm = ASFileStmWrOpen(f, 0);
    ASStmWrite("new content", 1, 11, stm);
    ASStmClose(stm);
    // Until ASFileClose the old content stays in place; the close is what replaces it.
    EXPECT_EQ(ReadFile(file), "old");
    EXPECT_EQ(ASFileClose(f), 0);
    EXPECT_EQ(ReadFile(file), "new content");
    size_t entries = 0;
    // After the close the folder holds only settings.cfs, so nothing written beforehand remains
    // beside it.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1u);   // no temporary left beside it
    ASFileSysReleasePath(ASGetDefaultFileSys(), path);
}

TEST(Files, WritingWithoutCreateNeedsAnExistingFile) {
    ScratchDir dir;
    ASPathName path = Path((dir / "absent").string());
    ASFile f = nullptr;
    // Without ASFILE_CREATE a missing file gives fileErrNotFound, and f stays null.
    EXPECT_EQ(ASFileSysOpenFile(ASGetDefaultFileSys(), path, ASFILE_WRITE, &f), fileErrNotFound);
    EXPECT_EQ(f, nullptr);
    ASFileSysReleasePath(ASGetDefaultFileSys(), path);
}
