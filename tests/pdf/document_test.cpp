// Opening, saving and permissions of documents through the host's entries.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "pdf_support.h"

using namespace scribova::test;
namespace fs = std::filesystem;

namespace {

// Opens the file and returns the host error code it raised, or genErrNoError if the open worked.
// OpenDoc closes the document when the try block ends, so only the result of opening is tested.
ASErrorCode OpenError(const fs::path& file, const char* password = nullptr) {
    try {
        OpenDoc doc(file, password);
        return genErrNoError;
    } catch (const sdk::HostError& e) {
        return e.code;
    }
}

// Keeps the first fraction of the source bytes and writes them to the target. The size_t
// conversion rounds the length down, so 0.02 of a 100000-byte file keeps 2000 bytes, and a
// fraction of 0 writes an empty file.
void Truncate(const fs::path& from, const fs::path& to, double fraction) {
    const std::string bytes = ReadFile(from);
    WriteFile(to, bytes.substr(0, size_t(bytes.size() * fraction)));
}

}  // namespace

// Every unreadable input must fail with its own single code. A missing file gives fileErrNotFound,
// not pdErrBadDoc. An encrypted fixture opened with no password gives pdErrNeedPassword.
TEST(DocumentOpen, RefusesWhatCannotBeReadWithOneClearError) {
    ScratchDir dir;
    WriteFile(dir / "text.pdf", "This is not a PDF file at all.\n");
    WriteFile(dir / "empty.pdf", "");
    WriteFile(dir / "header-only.pdf", "%PDF-1.4\n%%EOF\n");
    Truncate(FixturePath("poster2.pdf"), dir / "stub.pdf", 0.02);
    // This file parses as a whole document, with a catalog, a page tree and a trailer. Its page
    // tree has Count 0 and empty Kids, and it is still expected to be refused as pdErrBadDoc.
    WriteFile(dir / "no-pages.pdf",
              "%PDF-1.4\n1 0 obj <</Type/Catalog/Pages 2 0 R>> endobj\n2 0 obj <</Type/Pages/Kids[]/Count 0>> endobj\n"
              "trailer <</Root 1 0 R>>\n%%EOF\n");
    struct Case {
        fs::path file;
        ASErrorCode expected;
    } cases[] = {
        {dir / "missing.pdf", fileErrNotFound},
        {dir / "text.pdf", pdErrBadDoc},
        {dir / "empty.pdf", pdErrBadDoc},
        {dir / "header-only.pdf", pdErrBadDoc},
        {dir / "stub.pdf", pdErrBadDoc},
        {dir / "no-pages.pdf", pdErrBadDoc},
        {FixturePath("a-text-pass-peanuts.pdf"), pdErrNeedPassword},
    };
    // The path is streamed into the failure message, so a failing case names its file.
    for (const Case& c : cases) EXPECT_EQ(OpenError(c.file), c.expected) << c.file;
}

TEST(DocumentOpen, RepairsATruncatedFileAndSavesItInFull) {
    ScratchDir dir;
    // Cut off the end of the file: startxref is gone, the objects are all there.
    const std::string bytes = ReadFile(FixturePath("elstest-5p.pdf"));
    // The open must succeed through repair. It must leave at least one page and set the
    // PDDocWasRepaired bit, and a full save to a new path must then pass qpdf.
    WriteFile(dir / "cut.pdf", bytes.substr(0, bytes.size() - 40));
    OpenDoc doc(dir / "cut.pdf");
    EXPECT_GT(hostimpl::PDDocGetNumPages(doc), 0);
    EXPECT_TRUE(hostimpl::PDDocGetFlags(doc) & PDDocWasRepaired);
    hostimpl::PDDocSave(doc, (dir / "repaired.pdf").c_str());
    EXPECT_TRUE(QpdfCheckPasses(dir / "repaired.pdf"));
}

TEST(DocumentOpen, OpensAnEncryptedFileWithItsUserPassword) {
    OpenDoc doc(FixturePath("a-text-pass-peanuts.pdf"), "peanuts");
    EXPECT_EQ(hostimpl::PDDocGetNumPages(doc), 2);
    EXPECT_TRUE(hostimpl::PDDocGetFlags(doc) & PDDocIsEncrypted);
    // A wrong password gives the same pdErrNeedPassword as no password at all, so the code alone
    // does not tell the two apart.
    EXPECT_EQ(OpenError(FixturePath("a-text-pass-peanuts.pdf"), "walnuts"), pdErrNeedPassword);
}

TEST(DocumentOpen, CommandLineReportsBadFilesWithoutCrashing) {
    ScratchDir dir;
    // 5000 copies of one control byte, with no PDF header at all.
    WriteFile(dir / "junk.pdf", std::string(5000, '\x07'));
    Truncate(FixturePath("poster2.pdf"), dir / "stub.pdf", 0.02);
    for (const fs::path& file : {dir / "junk.pdf", dir / "stub.pdf", FixturePath("a-text-pass-peanuts.pdf")}) {
        // Each bad file must end the annots command with exit code 1 and exactly one line on
        // stderr, not a crash or a trace.
        const HostRun run = RunHost({"annots", file.string()});
        EXPECT_EQ(run.exitCode, 1) << file;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        // rfind with start 0 returns 0 only when the text begins with the prefix, so this checks
        // how the line starts.
        EXPECT_EQ(run.err.rfind("scribova-host: ", 0), 0u) << run.err;
    }
}

TEST(DocumentSave, SavesInPlaceAndAsACopyAtomically) {
    ScratchDir dir;
    fs::copy_file(FixturePath("elstest-5p.pdf"), dir / "paper.pdf");
    const std::string original = ReadFile(dir / "paper.pdf");
    // Holds the page's annotation count before the test adds any, so the final counts do not
    // assume the fixture has none.
    ASInt32 existing = 0;
    {
        OpenDoc doc(dir / "paper.pdf");
        PDPage page = hostimpl::PDDocAcquirePage(doc, 0);
        existing = hostimpl::PDPageGetNumAnnots(page);
        const ASFixedRect rect = FixedRect(100, 700, 200, 650);
        PDAnnot annot = hostimpl::PDPageCreateAnnot(page, Atom("Square"), &rect);
        hostimpl::PDPageAddAnnot(page, PDAfterLastAnnot, annot);
        EXPECT_TRUE(hostimpl::PDDocGetFlags(doc) & PDDocNeedsSave);

        // A null target saves over the file the document was opened from.
        hostimpl::PDDocSave(doc, nullptr);
        EXPECT_FALSE(hostimpl::PDDocGetFlags(doc) & PDDocNeedsSave);
        // The first save of an undamaged file appends to it.
        const std::string saved = ReadFile(dir / "paper.pdf");
        // The comparison is 0 only if the original bytes are an unchanged prefix of the saved
        // file, which means the save appended.
        EXPECT_EQ(saved.compare(0, original.size(), original), 0) << "saved incrementally";
        EXPECT_GT(saved.size(), original.size());

        const ASFixedRect second = FixedRect(300, 700, 400, 650);
        hostimpl::PDPageAddAnnot(page, PDAfterLastAnnot, hostimpl::PDPageCreateAnnot(page, Atom("Circle"), &second));
        // A save to another path leaves paper.pdf as it was. The needs-save bit stays set because
        // the document's own file still lacks the Circle.
        hostimpl::PDDocSave(doc, (dir / "copy.pdf").c_str());
        EXPECT_EQ(ReadFile(dir / "paper.pdf"), saved) << "a copy leaves the file alone";
        EXPECT_TRUE(hostimpl::PDDocGetFlags(doc) & PDDocNeedsSave);
        hostimpl::PDPageRelease(page);
    }
    // paper.pdf gained only the Square; copy.pdf gained both the Square and the Circle.
    for (auto [name, annots] : {std::pair{"paper.pdf", 1}, std::pair{"copy.pdf", 2}}) {
        EXPECT_TRUE(QpdfCheckPasses(dir / name)) << name;
        OpenDoc back(dir / name);
        PDPage page = hostimpl::PDDocAcquirePage(back, 0);
        EXPECT_EQ(hostimpl::PDPageGetNumAnnots(page), existing + annots) << name;
    }
    // Any name in the scratch folder that contains ".saving" counts as a temporary left behind.
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".saving"), std::string::npos) << "no temporary left";
}

TEST(DocumentSave, AFailedSaveLeavesTheTargetIntact) {
    ScratchDir dir;
    fs::copy_file(FixturePath("poster2.pdf"), dir / "poster.pdf");
    fs::create_directory(dir / "locked");
    WriteFile(dir / "locked" / "target.pdf", "precious");
    OpenDoc doc(dir / "poster.pdf");
    // The folder is locked only after the document is open, so only creating or writing the target
    // can fail.
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    ASErrorCode code = genErrNoError;
    try {
        hostimpl::PDDocSave(doc, (dir / "locked" / "target.pdf").c_str());
    } catch (const sdk::HostError& e) {
        code = e.code;
    }
    // Write permission is restored before any expectation, so the scratch folder can still be
    // removed if an expectation fails.
    fs::permissions(dir / "locked", fs::perms::owner_all);
    if (::geteuid() != 0) {   // root writes anywhere
        EXPECT_EQ(code, pdErrSaveFailed);
    }
    // Whenever the save did fail, the target must still hold its old bytes.
    if (code != genErrNoError) {
        EXPECT_EQ(ReadFile(dir / "locked" / "target.pdf"), "precious");
    }
    try {
        // If the call returns normally, ADD_FAILURE records a non-fatal failure and the test goes
        // on.
        hostimpl::PDDocSave(doc, (dir / "no-such-folder" / "x.pdf").c_str());
        ADD_FAILURE() << "saved into a missing folder";
    } catch (const sdk::HostError& e) {
        EXPECT_EQ(e.code, pdErrSaveFailed);
    }
}

TEST(DocumentPermissions, FollowTheSecuritySettings) {
    ScratchDir dir;
    const fs::path in = FixturePath("field.pdf");
    // The user password is empty, so OpenDoc can open both copies without one. ASSERT stops the
    // test before any case runs against a file qpdf did not make.
    ASSERT_EQ(Shell("qpdf --encrypt '' owner 256 --annotate=n --modify=none -- '" + in.string() + "' '" +
                    (dir / "no-annots.pdf").string() + "'"), 0);
    ASSERT_EQ(Shell("qpdf --encrypt '' owner 256 --modify=none --form=y -- '" + in.string() + "' '" +
                    (dir / "fill-only.pdf").string() + "'"), 0);
    struct Case {
        fs::path file;
        ASInt32 object, operation;
        ASInt32 expected;
    } cases[] = {
        {in, PDPermReqObjAnnot, PDPermReqOprCreate, PDPermReqGranted},
        {in, PDPermReqObjForm, PDPermReqOprModify, PDPermReqGranted},
        {dir / "no-annots.pdf", PDPermReqObjAnnot, PDPermReqOprCreate, PDPermReqDenied},
        {dir / "no-annots.pdf", PDPermReqObjAnnot, PDPermReqOprDelete, PDPermReqDenied},
        {dir / "no-annots.pdf", PDPermReqObjForm, PDPermReqOprModify, PDPermReqDenied},
        {dir / "no-annots.pdf", PDPermReqObjForm, PDPermReqOprFillIn, PDPermReqDenied},
        {dir / "fill-only.pdf", PDPermReqObjForm, PDPermReqOprFillIn, PDPermReqGranted},
        {dir / "fill-only.pdf", PDPermReqObjForm, PDPermReqOprModify, PDPermReqDenied},
        {dir / "fill-only.pdf", PDPermReqObjAnnot, PDPermReqOprCreate, PDPermReqDenied},
        {in, 99, PDPermReqOprCreate, PDPermReqUnknownObject},
    };
    // Each case reopens its file, so no result depends on an earlier request. Object 99 lies
    // outside the objects the request knows, so it is expected to give PDPermReqUnknownObject.
    for (const Case& c : cases) {
        OpenDoc doc(c.file);
        EXPECT_EQ(hostimpl::PDDocPermRequest(doc, c.object, c.operation), c.expected)
            << c.file.filename() << " object " << c.object << " operation " << c.operation;
    }
}

TEST(DocumentPages, AcquiringPastTheEndRaisesAndCreatedPagesLandAfterTheirNeighbour) {
    ScratchDir dir;
    OpenDoc doc(FixturePath("coollist.pdf"));
    const ASInt32 count = hostimpl::PDDocGetNumPages(doc);
    // Valid indices are 0 to count minus 1, so -1, count and count plus 5 must all raise
    // pdErrBadPageNumber.
    for (ASInt32 bad : {-1, count, count + 5}) {
        try {
            hostimpl::PDDocAcquirePage(doc, bad);
            ADD_FAILURE() << "page " << bad;
        } catch (const sdk::HostError& e) {
            EXPECT_EQ(e.code, pdErrBadPageNumber);
        }
    }
    // A page asked for its number before and after pages are added ahead of it.
    PDPage fourth = hostimpl::PDDocAcquirePage(doc, 3);
    EXPECT_EQ(hostimpl::PDPageGetNumber(fourth), 3);
    // FixedRect takes left, top, right, bottom, so this is a 300 by 500 box at the origin.
    const ASFixedRect media = FixedRect(0, 500, 300, 0);
    // The new page goes after index 2 and becomes index 3. A page handle acquired earlier reports
    // its current number, so fourth moves from 3 to 4.
    PDPage made = hostimpl::PDDocCreatePage(doc, 2, &media);
    EXPECT_EQ(hostimpl::PDPageGetNumber(made), 3);
    EXPECT_EQ(hostimpl::PDPageGetNumber(fourth), 4);
    // With -1 the page is put ahead of both handles, as each number rising by one shows. The
    // handle is released at once.
    hostimpl::PDPageRelease(hostimpl::PDDocCreatePage(doc, -1, &media));
    EXPECT_EQ(hostimpl::PDPageGetNumber(fourth), 5);
    EXPECT_EQ(hostimpl::PDPageGetNumber(made), 4);
    hostimpl::PDPageRelease(fourth);
    // The document now has its original pages plus the two that were created.
    EXPECT_EQ(hostimpl::PDDocGetNumPages(doc), count + 2);
    ASFixedRect box;
    hostimpl::PDPageGetMediaBox(made, &box);
    EXPECT_EQ(box.right, Int32ToFixed(300));
    EXPECT_EQ(box.top, Int32ToFixed(500));
    const ASFixedRect crop = FixedRect(10, 400, 200, 20);
    hostimpl::PDPageSetCropBox(made, &crop);
    hostimpl::PDPageGetCropBox(made, &box);
    EXPECT_EQ(box.left, Int32ToFixed(10));
    EXPECT_EQ(box.bottom, Int32ToFixed(20));
    hostimpl::PDPageRelease(made);
    // Rotation as the file says: coollist mixes 0 and 90.
    bool sawRotated = false;
    // The loop covers the first count indices, which now include the two created pages.
    for (ASInt32 i = 0; i < count; ++i) {
        PDPage p = hostimpl::PDDocAcquirePage(doc, i);
        sawRotated = sawRotated || hostimpl::PDPageGetRotate(p) == 90;
        hostimpl::PDPageRelease(p);
    }
    EXPECT_TRUE(sawRotated);
    // The added pages and the new crop box must save as a file that qpdf accepts.
    hostimpl::PDDocSave(doc, (dir / "more.pdf").c_str());
    EXPECT_TRUE(QpdfCheckPasses(dir / "more.pdf"));
}
