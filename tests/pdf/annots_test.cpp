// Annotations and the object store: written through the host's entries,
// saved, read back from the file and rendered by another viewer.
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "hostapp/pdf/model.h"
#include "pdf_support.h"

using namespace scribova::test;
namespace fs = std::filesystem;

namespace {

// Makes a direct fixed-point number from a double; a false flag gives a direct object, as the
// ObjectStore test checks for its array made the same way.
CosObj Fixed(CosDoc cos, double v) { return hostimpl::CosNewFixed(cos, false, FloatToFixed(v)); }

// An Ink annotation as the pen writes it: indirect InkList of one indirect path.
PDAnnot AddInk(PDPage page, const std::vector<double>& xy, const ASFixedRect& rect) {
    // Sets the keys in the pen's order: colour, print flag and a solid border of width 3 first,
    // the rectangle again once the annotation is on the page, then InkList, UndoTag and opacity.
    CosDoc cos = hostimpl::PDDocGetCosDoc(hostimpl::PDPageGetDoc(page));
    PDAnnot annot = hostimpl::PDPageCreateAnnot(page, Atom("Ink"), &rect);
    PDColorValueRec red;
    red.space = PDDeviceRGB;
    red.value[0] = fixedOne;
    hostimpl::PDAnnotSetColor(annot, &red);
    hostimpl::PDAnnotSetFlags(annot, pdAnnotPrint);
    CosObj dict = hostimpl::PDAnnotGetCosObj(annot);
    CosObj bs = hostimpl::CosNewDict(cos, false, 2);
    hostimpl::CosDictPut(bs, Atom("W"), hostimpl::CosNewInteger(cos, false, 3));
    hostimpl::CosDictPut(bs, Atom("S"), hostimpl::CosNewName(cos, false, Atom("S")));
    hostimpl::CosDictPut(dict, Atom("BS"), bs);
    hostimpl::PDPageAddAnnot(page, PDAfterLastAnnot, annot);
    hostimpl::PDAnnotSetRect(annot, &rect);
    // A path is a flat run of x, y pairs; inserting at i for i from 0 keeps the given order, so
    // {100,400,200,500,300,400} is the points (100,400), (200,500) and (300,400).
    CosObj list = hostimpl::CosNewArray(cos, true, 1);
    CosObj path = hostimpl::CosNewArray(cos, true, xy.size());
    for (size_t i = 0; i < xy.size(); ++i) hostimpl::CosArrayInsert(path, i, Fixed(cos, xy[i]));
    hostimpl::CosArrayInsert(list, 0, path);
    hostimpl::CosDictPut(dict, Atom("InkList"), list);
    hostimpl::CosDictPut(dict, Atom("UndoTag"), hostimpl::CosNewInteger(cos, false, 1));
    // Read back as "CA":0.75, straight after "UndoTag":1 in the listing.
    hostimpl::CosDictPut(dict, Atom("CA"), Fixed(cos, 0.75));
    return annot;
}

// Runs the host's annots command on a page counted from 1 and returns its JSON text; a failed run
// is recorded but its output still comes back, so the callers' searches fail with the text shown.
std::string Json(const fs::path& file, int page1) {
    const HostRun run = RunHost({"annots", file.string(), "--page", std::to_string(page1), "--json"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return run.out;
}

}  // namespace

TEST(Annotations, InkWrittenByThePenIsVisibleAndItsRectCoversTheStroke) {
    ScratchDir dir;
    {
        // The inner block ends this OpenDoc before qpdf, the CLI and the renderer read the saved
        // file.
        OpenDoc doc(FixturePath("elstest-5p.pdf"));
        PDPage page = hostimpl::PDDocAcquirePage(doc, 0);
        // This rectangle is the bare points' box, x 100 to 300 and y 400 to 500; the saved
        // rectangle the listing must show is wider, so the host grows it on its own.
        const ASFixedRect rect = FixedRect(100, 500, 300, 400);
        // A caret of two legs, up from (100,400) to (200,500) and down to (300,400); the first leg
        // passes (150,450), where dark pixels are counted below.
        AddInk(page, {100, 400, 200, 500, 300, 400}, rect);
        hostimpl::PDPageRelease(page);
        hostimpl::PDDocSave(doc, (dir / "ink.pdf").c_str());
    }
    ASSERT_TRUE(QpdfCheckPasses(dir / "ink.pdf"));
    // With border width 3 the points' box grows by 1.5 on each side, so the rectangle below reads
    // 100 - 1.5 = 98.5, 400 - 1.5 = 398.5, 300 + 1.5 = 301.5 and 500 + 1.5 = 501.5.
    const std::string json = Json(dir / "ink.pdf", 1);
    // The points' box grown by half the border width (3): viewers fit the
    // appearance into the rectangle, which must hold the whole stroke.
    EXPECT_NE(json.find("\"subtype\":\"Ink\",\"rect\":[98.5,398.5,301.5,501.5]"), std::string::npos) << json;
    // The InkList comes back as one path holding the six numbers as written, printed as integers.
    EXPECT_NE(json.find("\"inkList\":[[100,400,200,500,300,400]]"), std::string::npos) << json;
    EXPECT_NE(json.find("\"UndoTag\":1,\"CA\":0.75"), std::string::npos) << json;
    // Drawn by another viewer, from the appearance stream alone.
    fs::create_directory(dir / "before");
    // The untouched fixture is rendered into its own folder, apart from the saved file's image.
    const PageImage before = RenderWithPdftoppm(FixturePath("elstest-5p.pdf"), 1, 72, dir / "before");
    const PageImage after = RenderWithPdftoppm(dir / "ink.pdf", 1, 72, dir.path());
    // The check below counts dark pixels in the box from x 140 to 160 and y 430 to 470 and needs
    // at least 10 more than the untouched page has there, so dark marks already in the fixture do
    // not count.
    ASSERT_GT(after.width, 0);
    // Around (150, 450), on the stroke's first leg.
    EXPECT_GT(after.CountIn(140, 430, 160, 470, IsDark), before.CountIn(140, 430, 160, 470, IsDark) + 10);
}

// Creates one annotation of each kind without any appearance of its own and checks that the saved
// file gives each a normal appearance stream.
TEST(Annotations, EveryKindThePluginWritesGetsAnAppearance) {
    ScratchDir dir;
    const char* kinds[] = {"Circle", "Highlight", "FreeText", "Text", "Square"};
    {
        OpenDoc doc(FixturePath("coollist.pdf"));
        PDPage page = hostimpl::PDDocAcquirePage(doc, 0);
        CosDoc cos = hostimpl::PDDocGetCosDoc(doc);
        // Each annotation is 40 high and the next starts 60 lower, so the tops are at 700, 640,
        // 580, 520 and 460 and no two overlap.
        double y = 700;
        for (const char* kind : kinds) {
            const ASFixedRect rect = FixedRect(100, y, 220, y - 40);
            PDAnnot annot = hostimpl::PDPageCreateAnnot(page, Atom(kind), &rect);
            PDColorValueRec blue;
            blue.space = PDDeviceRGB;
            blue.value[2] = fixedOne;
            hostimpl::PDAnnotSetColor(annot, &blue);
            CosObj dict = hostimpl::PDAnnotGetCosObj(annot);
            // A highlight is drawn over its QuadPoints: the rectangle's four corners, upper pair
            // first, eight numbers in all.
            if (std::string(kind) == "Highlight") {
                CosObj quads = hostimpl::CosNewArray(cos, false, 8);
                // Putting at the array's current length appends, so the eight numbers keep their
                // order.
                for (double v : {100.0, y, 220.0, y, 100.0, y - 40, 220.0, y - 40}) hostimpl::CosArrayPut(quads, hostimpl::CosArrayLength(quads), Fixed(cos, v));
                hostimpl::CosDictPut(dict, Atom("QuadPoints"), quads);
            }
            // The free text gets five bytes of contents and the typewriter intent through its IT
            // name.
            if (std::string(kind) == "FreeText") {
                const char text[] = "Typed";
                hostimpl::CosDictPut(dict, Atom("Contents"), hostimpl::CosNewString(cos, false, text, 5));
                hostimpl::CosDictPut(dict, Atom("IT"), hostimpl::CosNewName(cos, false, Atom("FreeTextTypeWriter")));
            }
            // Each is added after the last, so these five are the page's last five annotations in
            // the order of kinds; the read-back loop relies on that.
            hostimpl::PDPageAddAnnot(page, PDAfterLastAnnot, annot);
            y -= 60;
        }
        hostimpl::PDPageRelease(page);
        hostimpl::PDDocSave(doc, (dir / "kinds.pdf").c_str());
    }
    ASSERT_TRUE(QpdfCheckPasses(dir / "kinds.pdf"));
    // Every one of them carries a normal appearance.
    OpenDoc back(dir / "kinds.pdf");
    PDPage page = hostimpl::PDDocAcquirePage(back, 0);
    const ASInt32 n = hostimpl::PDPageGetNumAnnots(page);
    // The fixture may hold annotations of its own, so only the last five are checked; i - (n - 5)
    // maps each back to its kind for the failure message.
    ASSERT_GE(n, 5);
    for (ASInt32 i = n - 5; i < n; ++i) {
        CosObj dict = hostimpl::PDAnnotGetCosObj(hostimpl::PDPageGetAnnot(page, i));
        CosObj ap = hostimpl::CosDictGet(dict, Atom("AP"));
        ASSERT_NE(ap, nullptr) << kinds[i - (n - 5)];
        EXPECT_EQ(hostimpl::CosObjGetType(hostimpl::CosDictGet(ap, Atom("N"))), CosStream) << kinds[i - (n - 5)];
    }
}

TEST(Annotations, AnAppearanceThePluginRemovedIsDrawnAnew) {
    ScratchDir dir;
    // The copy keeps the fixture's permissions, and the save below writes back into this file, so
    // it is made owner-writable first.
    fs::copy_file(FixturePath("040_annotation.pdf"), dir / "a.pdf");
    fs::permissions(dir / "a.pdf", fs::perms::owner_read | fs::perms::owner_write);
    {
        OpenDoc doc(dir / "a.pdf");
        PDPage page = hostimpl::PDDocAcquirePage(doc, 1);
        ASSERT_GT(hostimpl::PDPageGetNumAnnots(page), 0);
        for (ASInt32 i = 0; i < hostimpl::PDPageGetNumAnnots(page); ++i) {
            PDAnnot annot = hostimpl::PDPageGetAnnot(page, i);
            if (hostimpl::PDAnnotGetSubtype(annot) != Atom("Highlight")) continue;
            // The removal is bracketed by the host's change notices for the AP key: will-change
            // before, did-change with no error after.
            hostimpl::PDAnnotNotifyWillChange(annot, Atom("AP"));
            hostimpl::CosDictRemove(hostimpl::PDAnnotGetCosObj(annot), Atom("AP"));
            hostimpl::PDAnnotNotifyDidChange(annot, Atom("AP"), genErrNoError);
        }
        // A null path saves to the file the document came from, which is why a.pdf is opened again
        // below.
        hostimpl::PDDocSave(doc, nullptr);
    }
    ASSERT_TRUE(QpdfCheckPasses(dir / "a.pdf"));
    OpenDoc back(dir / "a.pdf");
    PDPage page = hostimpl::PDDocAcquirePage(back, 1);
    int highlights = 0;
    for (ASInt32 i = 0; i < hostimpl::PDPageGetNumAnnots(page); ++i) {
        PDAnnot annot = hostimpl::PDPageGetAnnot(page, i);
        if (hostimpl::PDAnnotGetSubtype(annot) != Atom("Highlight")) continue;
        ++highlights;
        EXPECT_NE(hostimpl::CosDictGet(hostimpl::PDAnnotGetCosObj(annot), Atom("AP")), nullptr);
    }
    EXPECT_GT(highlights, 0);
}

// Checks that removal by index goes by the same annotation array the CLI lists, and that a
// parent's pop-up is not removed with it.
TEST(Annotations, RemovalGoesByThePagesOwnArrayWithPopupsAndWidgetsPresent) {
    ScratchDir dir;
    const std::string before = Json(FixturePath("popups.pdf"), 1);
    OpenDoc doc(FixturePath("popups.pdf"));
    PDPage page = hostimpl::PDDocAcquirePage(doc, 0);
    const ASInt32 n = hostimpl::PDPageGetNumAnnots(page);
    size_t listed = 0;
    // Each listed annotation carries one "index" key, so counting them gives the CLI's count to
    // set beside the host's.
    for (size_t at = before.find("\"index\":"); at != std::string::npos; at = before.find("\"index\":", at + 1)) ++listed;
    ASSERT_EQ(listed, size_t(n)) << "the CLI lists the same array";
    // Find a pop-up and its parent, then remove the parent by its index.
    ASInt32 parentIndex = -1;
    ASInt32 popupNumber = 0;
    // The loop stops at the first annotation with a Popup key; the comma sets both its index and
    // the pop-up's object number.
    for (ASInt32 i = 0; i < n && parentIndex < 0; ++i) {
        CosObj popup = hostimpl::CosDictGet(hostimpl::PDAnnotGetCosObj(hostimpl::PDPageGetAnnot(page, i)), Atom("Popup"));
        if (popup != nullptr) parentIndex = i, popupNumber = hostimpl::CosObjGetID(popup);
    }
    ASSERT_GE(parentIndex, 0);
    ASSERT_GT(popupNumber, 0);
    const ASInt32 parentNumber = hostimpl::CosObjGetID(hostimpl::PDAnnotGetCosObj(hostimpl::PDPageGetAnnot(page, parentIndex)));
    hostimpl::PDPageRemoveAnnot(page, parentIndex);
    EXPECT_EQ(hostimpl::PDPageGetNumAnnots(page), n - 1);
    // After the removal the page holds n - 1 annotations, indices 0 to n - 2, so both -1 and n - 1
    // are out of range and must throw.
    for (ASInt32 bad : {-1, n - 1}) {
        EXPECT_THROW(hostimpl::PDPageRemoveAnnot(page, bad), sdk::HostError);
    }
    hostimpl::PDDocSave(doc, (dir / "removed.pdf").c_str());
    ASSERT_TRUE(QpdfCheckPasses(dir / "removed.pdf"));
    const std::string after = Json(dir / "removed.pdf", 1);
    // The trailing comma keeps, say, object 12 from matching object 120 in the listing.
    EXPECT_EQ(after.find("\"object\":" + std::to_string(parentNumber) + ","), std::string::npos) << after;
    EXPECT_NE(after.find("\"object\":" + std::to_string(popupNumber) + ","), std::string::npos) << "the pop-up stays";
}

// Every kind of value, a direct array edited in place and a removed key go into an indirect
// dictionary, which is saved and read back.
TEST(ObjectStore, ValuesRoundTripThroughASavedFile) {
    ScratchDir dir;
    // "Ω≈ 🖊" in UTF-16BE with its byte-order mark: outside Latin-1 and the BMP.
    const std::string utf16("\xFE\xFF\x03\xA9\x22\x48\x00\x20\xD8\x3D\xDD\x8A", 12);
    {
        OpenDoc doc(FixturePath("poster2.pdf"));
        CosDoc cos = hostimpl::PDDocGetCosDoc(doc);
        CosObj root = hostimpl::CosDocGetRoot(cos);
        CosObj dict = hostimpl::CosNewDict(cos, true, 8);
        hostimpl::CosDictPut(dict, Atom("Int"), hostimpl::CosNewInteger(cos, false, -42));
        hostimpl::CosDictPut(dict, Atom("Fixed"), hostimpl::CosNewFixed(cos, false, FloatToFixed(2.5)));
        hostimpl::CosDictPut(dict, Atom("Bool"), hostimpl::CosNewBoolean(cos, false, true));
        hostimpl::CosDictPut(dict, Atom("Name"), hostimpl::CosNewName(cos, false, Atom("TOVR:PenInking")));
        hostimpl::CosDictPut(dict, Atom("Text"), hostimpl::CosNewString(cos, false, utf16.data(), utf16.size()));
        CosObj array = hostimpl::CosNewArray(cos, false, 3);
        // The edits build the array step by step: [1,3], then 2 inserted at 1 gives [1,2,3], 0
        // inserted at 0 gives [0,1,2,3], and removing entry 0 leaves [1,2,3], which the read-back
        // expects as i + 1.
        for (int v : {1, 3}) hostimpl::CosArrayPut(array, hostimpl::CosArrayLength(array), hostimpl::CosNewInteger(cos, false, v));
        hostimpl::CosArrayInsert(array, 1, hostimpl::CosNewInteger(cos, false, 2));
        hostimpl::CosArrayInsert(array, 0, hostimpl::CosNewInteger(cos, false, 0));
        hostimpl::CosArrayRemoveNth(array, 0);
        hostimpl::CosDictPut(dict, Atom("Array"), array);
        hostimpl::CosDictPut(dict, Atom("Gone"), hostimpl::CosNewInteger(cos, false, 7));
        hostimpl::CosDictRemove(dict, Atom("Gone"));
        // The true flag made the dictionary indirect, with an object number above 0; the array,
        // made with false, is direct and has number 0.
        EXPECT_TRUE(hostimpl::CosObjIsIndirect(dict));
        EXPECT_GT(hostimpl::CosObjGetID(dict), 0);
        EXPECT_FALSE(hostimpl::CosObjIsIndirect(array));
        EXPECT_EQ(hostimpl::CosObjGetID(array), 0);
        // Hung from the catalog under a test key, the dictionary can be found again from the root
        // once the file is read back.
        hostimpl::CosDictPut(root, Atom("ScribovaTest"), dict);
        hostimpl::PDDocSave(doc, (dir / "cos.pdf").c_str());
    }
    ASSERT_TRUE(QpdfCheckPasses(dir / "cos.pdf"));
    OpenDoc back(dir / "cos.pdf");
    CosDoc cos = hostimpl::PDDocGetCosDoc(back);
    CosObj dict = hostimpl::CosDictGet(hostimpl::CosDocGetRoot(cos), Atom("ScribovaTest"));
    ASSERT_EQ(hostimpl::CosObjGetType(dict), CosDict);
    EXPECT_EQ(hostimpl::CosIntegerValue(hostimpl::CosDictGet(dict, Atom("Int"))), -42);
    EXPECT_EQ(hostimpl::CosFixedValue(hostimpl::CosDictGet(dict, Atom("Fixed"))), FloatToFixed(2.5));
    EXPECT_TRUE(hostimpl::CosBooleanValue(hostimpl::CosDictGet(dict, Atom("Bool"))));
    EXPECT_EQ(hostimpl::CosNameValue(hostimpl::CosDictGet(dict, Atom("Name"))), Atom("TOVR:PenInking"));
    ASInt32 length = 0;
    const char* bytes = hostimpl::CosStringValue(hostimpl::CosDictGet(dict, Atom("Text")), &length);
    EXPECT_EQ(std::string(bytes, length), utf16);
    CosObj array = hostimpl::CosDictGet(dict, Atom("Array"));
    ASSERT_EQ(hostimpl::CosArrayLength(array), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(hostimpl::CosIntegerValue(hostimpl::CosArrayGet(array, i)), i + 1);
    // A key put and then removed reads as absent, while a key never written reads as a null
    // object.
    EXPECT_EQ(hostimpl::CosDictGet(dict, Atom("Gone")), nullptr);
    EXPECT_EQ(hostimpl::CosObjGetType(hostimpl::CosDictGet(dict, Atom("Missing"))), CosNull);
    // Misuse throws HostError: an integer read of a name, an array read of a dictionary, and
    // removing index 3 from a three-entry array.
    EXPECT_THROW(hostimpl::CosIntegerValue(hostimpl::CosDictGet(dict, Atom("Name"))), sdk::HostError);
    EXPECT_THROW(hostimpl::CosArrayGet(dict, 0), sdk::HostError);
    EXPECT_THROW(hostimpl::CosArrayRemoveNth(array, 3), sdk::HostError);
}

// The handle outlives its OpenDoc; every call on it afterwards must throw rather than use the
// document.
TEST(ObjectStore, HandlesOfClosedDocumentsAreRefusedNotFollowed) {
    PDDoc gone = nullptr;
    {
        OpenDoc doc(FixturePath("poster2.pdf"));
        gone = doc.get();
    }
    EXPECT_THROW(hostimpl::PDDocGetNumPages(gone), sdk::HostError);
    EXPECT_THROW(hostimpl::PDDocGetCosDoc(gone), sdk::HostError);
}

// Numbers read out of arrays share one handle per value and kind, so reading
// every coordinate of a long document keeps no handle per coordinate; each
// handle still reads as its own value, and a shared one can be put anywhere.
TEST(CosObjects, NumbersReadFromArraysShareAHandlePerValueAndKind) {
    OpenDoc doc(FixturePath("elstest-5p.pdf"));
    CosDoc cos = hostimpl::PDDocGetCosDoc(doc);
    CosObj array = hostimpl::CosNewArray(cos, false, 8);
    struct Entry {
        CosObj value;
        double expected;
        CosType type;
    } entries[] = {
        {hostimpl::CosNewInteger(cos, false, 7), 7, CosInteger},
        {hostimpl::CosNewInteger(cos, false, 7), 7, CosInteger},
        {hostimpl::CosNewFixed(cos, false, FloatToFixed(7)), 7, CosFixed},
        {hostimpl::CosNewFixed(cos, false, FloatToFixed(2.5)), 2.5, CosFixed},
        {hostimpl::CosNewFixed(cos, false, FloatToFixed(2.5)), 2.5, CosFixed},
        {hostimpl::CosNewInteger(cos, false, -7), -7, CosInteger},
    };
    // Six entries are appended; the store's size is taken after the values exist, so only handles
    // made by the reads below are counted.
    for (const Entry& e : entries) hostimpl::CosArrayPut(array, hostimpl::CosArrayLength(array), e.value);
    const size_t handlesBefore = doc.get()->objectStore.size();
    // Three rounds read 18 entries; read[0] to read[5] are the first round and match entries one
    // for one.
    std::vector<CosObj> read;
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < hostimpl::CosArrayLength(array); ++i) read.push_back(hostimpl::CosArrayGet(array, i));
    // 7, 7.0, 2.5 and -7: four values, however often they are read.
    EXPECT_EQ(doc.get()->objectStore.size(), handlesBefore + 4);
    const size_t n = std::size(entries);
    for (size_t i = 0; i < n; ++i) {
        EXPECT_EQ(hostimpl::CosObjGetType(read[i]), entries[i].type) << i;
        EXPECT_DOUBLE_EQ(hostimpl::CosDoubleValue(read[i]), entries[i].expected) << i;
        EXPECT_TRUE(hostimpl::CosObjEqual(read[i], entries[i].value)) << i;
    }
    // Equal values of one kind share a handle, as both 7s and both 2.5s do; the integer 7 and the
    // real 7 do not, nor do 7 and -7.
    EXPECT_EQ(read[0], read[1]);
    EXPECT_NE(read[0], read[2]);   // an integer and a real stay apart
    EXPECT_EQ(read[3], read[4]);
    EXPECT_NE(read[0], read[5]);
    // A shared handle put elsewhere is a plain copy of its value.
    hostimpl::CosArrayPut(array, 0, read[3]);
    // The shared 2.5 handle put at index 0 changes only that entry: index 1 still reads as the
    // integer 7.
    EXPECT_DOUBLE_EQ(hostimpl::CosDoubleValue(hostimpl::CosArrayGet(array, 0)), 2.5);
    EXPECT_EQ(hostimpl::CosIntegerValue(hostimpl::CosArrayGet(array, 1)), 7);
}
