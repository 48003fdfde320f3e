// Parsed objects let go while a document is open: what came from the file
// unchanged is read again from it; changes, handles, undo and saving are
// unaffected.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "hostapp/pdf/history.h"
#include "hostapp/pdf/model.h"
#include "pdf_support.h"

using namespace scribova::test;
namespace fs = std::filesystem;

namespace {

constexpr int kPages = 3;
constexpr int kInksPerPage = 2;

// Ink annotation number i (from 0): its one path, x y pairs.
std::vector<double> InkPath(int i) { return {100.0 + i, 200, 150.0 + i, 260, 210.0 + i, 230}; }

std::string Numbers(const std::vector<double>& values) {
    std::string out;
    for (double v : values) out += (out.empty() ? "" : " ") + std::to_string(static_cast<int>(v));
    return out;
}

// kPages pages, each with kInksPerPage Ink annotations whose /InkList is a
// direct array inside the annotation (as other programs write them).
std::string InkedPdf() {
    std::vector<std::string> objects = {"<</Type/Catalog/Pages 2 0 R>>", ""};
    std::string kids;
    const int firstAnnot = 3 + kPages;
    for (int p = 0; p < kPages; ++p) {
        kids += std::to_string(3 + p) + " 0 R ";
        std::string annots;
        for (int k = 0; k < kInksPerPage; ++k) annots += std::to_string(firstAnnot + p * kInksPerPage + k) + " 0 R ";
        objects.push_back("<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Annots[" + annots + "]>>");
    }
    objects[1] = "<</Type/Pages/Kids[" + kids + "]/Count " + std::to_string(kPages) + ">>";
    for (int i = 0; i < kPages * kInksPerPage; ++i)
        objects.push_back("<</Type/Annot/Subtype/Ink/Rect[90 190 230 270]/F 4/Contents(ink " + std::to_string(i) +
                          ")/InkList[[" + Numbers(InkPath(i)) + "]]>>");
    return MakePdf(objects);
}

CosObj AnnotDict(PDDoc doc, int page, int index) {
    PDPage p = hostimpl::PDDocAcquirePage(doc, page);
    CosObj dict = hostimpl::PDAnnotGetCosObj(hostimpl::PDPageGetAnnot(p, index));
    hostimpl::PDPageRelease(p);
    return dict;
}

CosObj FirstPath(CosObj annotDict) {
    return hostimpl::CosArrayGet(hostimpl::CosDictGet(annotDict, Atom("InkList")), 0);
}

std::vector<double> Values(CosObj array) {
    std::vector<double> out;
    for (ASInt32 i = 0, n = hostimpl::CosArrayLength(array); i < n; ++i)
        out.push_back(FixedToFloat(hostimpl::CosFixedValue(hostimpl::CosArrayGet(array, i))));
    return out;
}

std::string Contents(CosObj annotDict) {
    ASInt32 n = 0;
    const char* s = hostimpl::CosStringValue(hostimpl::CosDictGet(annotDict, Atom("Contents")), &n);
    return std::string(s, static_cast<size_t>(n));
}

void SetContents(CosObj annotDict, const std::string& text) {
    CosDoc cos = hostimpl::CosObjGetDoc(annotDict);
    hostimpl::CosDictPut(annotDict, Atom("Contents"), hostimpl::CosNewString(cos, false, text.data(), static_cast<ASInt32>(text.size())));
}

struct FileKind {
    const char* name;
    const char* qpdfOptions;   // how the fixture is rewritten; null: as made
};

void PrintTo(const FileKind& kind, std::ostream* out) { *out << kind.name; }

class ParsedObjects : public ::testing::TestWithParam<FileKind> {};

// Handles read before the release keep reading (and writing) the document's
// objects; a change not yet saved survives releases; undo and redo work
// across them; the saved file is sound and holds exactly the changes.
TEST_P(ParsedObjects, LetGoAndReadAgainKeepHandlesChangesUndoAndSave) {
    ScratchDir dir;
    const fs::path made = dir / "made.pdf";
    WriteFile(made, InkedPdf());
    fs::path input = made;
    if (GetParam().qpdfOptions != nullptr) {
        input = dir / "input.pdf";
        ASSERT_EQ(Shell(std::string("qpdf ") + GetParam().qpdfOptions + " " + made.string() + " " + input.string()), 0);
    }
    // The first save appends to the file; the second writes it whole.
    const std::vector<fs::path> saves = {dir / "saved.pdf", dir / "saved_whole.pdf"};
    {
        OpenDoc doc(input);
        PDDocRec_& rec = *doc.get();
        std::vector<CosObj> dicts, paths;
        for (int p = 0; p < kPages; ++p)
            for (int k = 0; k < kInksPerPage; ++k) {
                dicts.push_back(AnnotDict(doc, p, k));
                paths.push_back(FirstPath(dicts.back()));
            }
        for (size_t i = 0; i < paths.size(); ++i) ASSERT_EQ(Values(paths[i]), InkPath(int(i))) << i;

        // Handles into the annotations do not keep them parsed.
        EXPECT_GE(hostapp::pdf::ReleaseParsedObjects(rec), kPages * kInksPerPage);
        for (size_t i = 0; i < paths.size(); ++i) {
            EXPECT_EQ(Values(paths[i]), InkPath(int(i))) << i;
            EXPECT_TRUE(hostimpl::CosObjEqual(paths[i], FirstPath(AnnotDict(doc, int(i) / kInksPerPage, int(i) % kInksPerPage))));
            EXPECT_EQ(Contents(dicts[i]), "ink " + std::to_string(i));
        }

        // Changed through a handle that was let go, and through a fresh one: not saved yet.
        hostapp::pdf::ReleaseParsedObjects(rec);
        hostapp::pdf::BeginSteps({"Change", hostapp::pdf::StepKind::Command, hostapp::pdf::NewActionId()});
        hostimpl::CosArrayPut(paths[1], 0, hostimpl::CosNewFixed(hostimpl::CosObjGetDoc(paths[1]), false, FloatToFixed(333)));
        SetContents(AnnotDict(doc, 2, 1), "changed");
        hostapp::pdf::EndSteps();
        for (int round = 0; round < 2; ++round) {
            hostapp::pdf::ReleaseParsedObjects(rec);
            EXPECT_EQ(Values(FirstPath(AnnotDict(doc, 0, 1)))[0], 333);
            EXPECT_EQ(Values(paths[1])[0], 333);
            EXPECT_EQ(Contents(AnnotDict(doc, 2, 1)), "changed");
            EXPECT_EQ(Values(paths[0]), InkPath(0));
        }

        // Undone and redone across releases.
        std::string step;
        ASSERT_EQ(hostapp::pdf::Undo(rec, step), hostapp::pdf::MoveResult::Moved);
        hostapp::pdf::ReleaseParsedObjects(rec);
        EXPECT_EQ(Values(FirstPath(AnnotDict(doc, 0, 1))), InkPath(1));
        EXPECT_EQ(Contents(AnnotDict(doc, 2, 1)), "ink 5");
        ASSERT_EQ(hostapp::pdf::Redo(rec, step), hostapp::pdf::MoveResult::Moved);
        hostapp::pdf::ReleaseParsedObjects(rec);
        EXPECT_EQ(Values(FirstPath(AnnotDict(doc, 0, 1)))[0], 333);
        EXPECT_EQ(Contents(AnnotDict(doc, 2, 1)), "changed");

        for (const fs::path& saved : saves) {
            hostapp::pdf::ReleaseParsedObjects(rec);
            hostimpl::PDDocSave(doc, saved.c_str());
            hostapp::pdf::ReleaseParsedObjects(rec);
            EXPECT_EQ(Contents(dicts[5]), "changed");
            EXPECT_EQ(Values(paths[3]), InkPath(3));
        }
    }
    for (const fs::path& saved : saves) {
        SCOPED_TRACE(saved.filename().string());
        EXPECT_TRUE(QpdfCheckPasses(saved));
        const std::vector<QpdfInk> inks = InkReadByQpdf(saved);
        ASSERT_EQ(inks.size(), size_t(kPages * kInksPerPage));
        for (size_t i = 0; i < inks.size(); ++i) {
            std::vector<double> expected = InkPath(int(i));
            if (i == 1) expected[0] = 333;
            EXPECT_EQ(inks[i].page, int(i) / kInksPerPage + 1);
            ASSERT_EQ(inks[i].paths.size(), 1u) << i;
            EXPECT_EQ(inks[i].paths[0], expected) << i;
        }
        const HostRun run = RunHost({"annots", saved.string(), "--page", "3", "--json"});
        EXPECT_NE(run.out.find("changed"), std::string::npos) << run.out;
    }
}

// A handle let go finds its object where it was: once the object is taken
// out of its place it reads as null, and once undo puts it back it reads
// as before.
TEST(ParsedObjectsHandles, AnObjectTakenOutReadsAsNullUntilUndoPutsItBack) {
    ScratchDir dir;
    WriteFile(dir / "made.pdf", InkedPdf());
    OpenDoc doc(dir / "made.pdf");
    PDDocRec_& rec = *doc.get();
    const CosObj inkList = hostimpl::CosDictGet(AnnotDict(doc, 1, 0), Atom("InkList"));
    ASSERT_EQ(hostimpl::CosObjGetType(inkList), CosArray);
    ASSERT_GT(hostapp::pdf::ReleaseParsedObjects(rec), 0);

    hostapp::pdf::BeginSteps({"Remove", hostapp::pdf::StepKind::Command, hostapp::pdf::NewActionId()});
    hostimpl::CosDictRemove(AnnotDict(doc, 1, 0), Atom("InkList"));
    hostapp::pdf::EndSteps();
    hostapp::pdf::ReleaseParsedObjects(rec);
    EXPECT_EQ(hostimpl::CosObjGetType(inkList), CosNull);

    std::string step;
    ASSERT_EQ(hostapp::pdf::Undo(rec, step), hostapp::pdf::MoveResult::Moved);
    hostapp::pdf::ReleaseParsedObjects(rec);
    ASSERT_EQ(hostimpl::CosObjGetType(inkList), CosArray);
    EXPECT_EQ(Values(hostimpl::CosArrayGet(inkList, 0)), InkPath(kInksPerPage));
    EXPECT_TRUE(hostimpl::CosObjEqual(inkList, hostimpl::CosDictGet(AnnotDict(doc, 1, 0), Atom("InkList"))));
}

INSTANTIATE_TEST_SUITE_P(Files, ParsedObjects,
                         ::testing::Values(FileKind{"plain", nullptr},
                                           FileKind{"objectStreams", "--object-streams=generate"},
                                           FileKind{"encrypted", "--allow-weak-crypto --encrypt '' owner 128 --use-aes=n --"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
