// A PDF file from outside, walked as the front end's commands walk it: its
// annotations listed, each page's content listed, edited and written back,
// its words found, a page rendered, and the document saved and opened again.
// Every failure must be a host error; a crash, a sanitizer report, a hang or
// runaway memory is a fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "hostapp/pdf/inspect.h"
#include "plugin/host/calls.h"

namespace {

// Enough pages to reach every kind of object a small input holds.
constexpr ASInt32 kPagesWalked = 3;

template <typename Fn>
void Quietly(Fn&& fn) {
    try {
        fn();
    } catch (const sdk::HostError&) {
    }
}

void FindWords(PDDoc doc, ASInt32 pageNum) {
    PDWordFinder finder = PDDocCreateWordFinderUCS(doc, 0, 0);
    Quietly([&] {
        const ASInt32 count = PDWordFinderAcquireWordList(finder, pageNum);
        for (ASInt32 n = 0; n < count; ++n) {
            PDWord word = PDWordFinderGetNthWord(finder, n);
            if (word == nullptr) continue;
            ASUns16 text[64];
            PDWordGetUnicodeText(word, text, 64);
            const ASInt32 bytes = PDWordGetByteCount(word);
            for (ASInt32 b = 0; b < bytes; b += 2) {
                ASInt32 length = 0;
                ASFixedPoint quad[4];
                if (PDWordGetCharAt(word, b, &length)) PDWordGetCharQuad(word, b, quad);
            }
        }
        PDWordFinderReleaseWordList(finder, pageNum);
    });
    PDWordFinderDestroy(finder);
}

// Reads every element's bounds, removes the first, adds a stroked line, and
// writes the content back, as the eraser and the pen do.
void EditContent(PDPage page) {
    PDEContent content = PDPageAcquirePDEContent(page, nullptr);
    Quietly([&] {
        const ASInt32 count = PDEContentGetNumElems(content);
        for (ASInt32 i = 0; i < count; ++i) {
            ASFixedRect box;
            PDEElementGetBBox(PDEContentGetElem(content, i), &box);
        }
        if (count > 0) PDEContentRemoveElem(content, 0);
        PDEElement path = PDEPathCreate();
        const ASInt32 data[] = {kPDEMoveTo, Int32ToFixed(10), Int32ToFixed(10),
                                kPDELineTo, Int32ToFixed(100), Int32ToFixed(50)};
        PDEPathSetData(path, data, sizeof data);
        PDEPathSetPaintOp(path, kPDEStroke);
        PDEContentAddElem(content, kPDEAfterLast, path);
        PDERelease(path);
        PDPageSetPDEContent(page, nullptr);
    });
    PDPageReleasePDEContent(page, nullptr);
}

void WalkOpenDocument(PDDoc doc, const std::filesystem::path& saved) {
    const ASInt32 pages = PDDocGetNumPages(doc);
    for (ASInt32 p = 0; p < pages && p < kPagesWalked; ++p) {
        Quietly([&] { FindWords(doc, p); });
        PDPage page = PDDocAcquirePage(doc, p);
        Quietly([&] {
            const ASInt32 annots = PDPageGetNumAnnots(page);
            for (ASInt32 a = 0; a < annots; ++a) PDPageGetAnnot(page, a);
            EditContent(page);
        });
        PDPageRelease(page);
    }
    PDDocSave(doc, saved.c_str());
}

void ReadOnlyCommands(const std::filesystem::path& file) {
    Quietly([&] { hostapp::pdf::DescribeAnnotations(file, -1, true); });
    for (int p = 0; p < kPagesWalked; ++p) {
        bool more = true;
        try {
            hostapp::pdf::DescribeContent(file, p);
        } catch (const sdk::HostError&) {
            more = false;   // past the last page, or not a PDF at all
        }
        if (!more) break;
    }
    // A low resolution keeps rendering cheap; the interpreter does the same work.
    Quietly([&] { hostapp::pdf::RenderPageToPng(file, 0, 9, scribova::fuzz::Scratch() / "page.png"); });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    scribova::fuzz::BindHostTables();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path file = scribova::fuzz::WriteInput("in.pdf", data, size);
    ReadOnlyCommands(file);
    const std::filesystem::path saved = scribova::fuzz::Scratch() / "saved.pdf";
    std::error_code ec;
    std::filesystem::remove(saved, ec);
    PDDoc doc = nullptr;
    Quietly([&] { doc = PDDocOpen(file.c_str(), nullptr); });
    if (doc == nullptr) return 0;
    Quietly([&] { WalkOpenDocument(doc, saved); });
    Quietly([&] { PDDocClose(doc); });
    // What was saved must open again.
    Quietly([&] {
        PDDoc again = PDDocOpen(saved.c_str(), nullptr);
        PDDocClose(again);
    });
    return 0;
}
