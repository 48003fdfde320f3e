// Damaged and hostile PDF input through the real host: files MuPDF repairs
// (at once or at the first read of a bad object) keep every stroke drawn on
// them and save as complete files; page trees that lie about their size or
// loop, and page content nested past what readers follow, end with a clear
// error or complete, never hang; a container keeps its own properties.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <regex>

#include "hostapp/pdf/content.h"
#include "pdf_support.h"

using namespace scribova::test;
namespace fs = std::filesystem;

namespace {

HostRun Host(const ScratchDir& dir, const std::vector<std::string>& args, const std::string& input = {}) {
    std::vector<std::string> all = {"--data-dir", (dir / "data").string()};
    all.insert(all.end(), args.begin(), args.end());
    return RunHost(all, input);
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// startxref, moved by delta bytes.
std::string MovedStartXref(std::string text, long delta) {
    const size_t at = text.rfind("startxref\n");
    const size_t from = at + 10, to = text.find('\n', from);
    const long old = std::stol(text.substr(from, to - from));
    return text.replace(from, to - from, std::to_string(old + delta));
}

// Adds three to the offsets of objects first..last of a classic table.
std::string ShiftedEntries(std::string text, int first, int last) {
    const size_t table = text.rfind("xref\n0 ");
    size_t line = text.find('\n', text.find('\n', table) + 1) + 1;   // entry 0
    for (int num = 0; num <= last; ++num, line += 20) {
        if (num < first) continue;
        const long offset = std::stol(text.substr(line, 10));
        char field[24];
        std::snprintf(field, sizeof field, "%010ld", offset + 3);
        text.replace(line, 10, field);
    }
    return text;
}

// Damaged variants of one real file (poster2.pdf: three pages, a classic
// cross-reference table), as truncated downloads and odd producers make them.
struct Damage {
    const char* name;
    std::string bytes;
};

std::vector<Damage> DamagedPosters() {
    const std::string good = ReadFile(FixturePath("poster2.pdf"));
    const size_t xref = good.rfind("xref\n0 ");
    const size_t font = good.find("8 0 obj");
    return {
        // MuPDF finds these wrong only when it first reads an object past object 7.
        {"offsets of later objects wrong", ShiftedEntries(good, 7, 22)},
        {"table cut off", good.substr(0, xref + 200)},
        {"no startxref", good.substr(0, good.size() - 25)},
        // MuPDF reads such a stream as its /Length says, without repairing it.
        {"stream /Length wrong", Replaced(good, "/Length 977", "/Length 999")},
        {"every object moved", MovedStartXref(good.substr(0, 15) + std::string(50, ' ') + good.substr(15), 50)},
        {"objects after the fonts moved",
         MovedStartXref(good.substr(0, font) + "% padding\n" + good.substr(font), 10)},
    };
}

// Ink annotations on each page of a file (of pages pages), as qpdf reads it.
std::vector<int> InkAnnotsOnPages(const fs::path& pdf, int pages = 3) {
    std::vector<int> counts(static_cast<size_t>(pages), 0);
    for (const QpdfInk& ink : InkReadByQpdf(pdf))
        if (ink.page >= 1 && ink.page <= pages) ++counts[static_cast<size_t>(ink.page - 1)];
    return counts;
}

}  // namespace

TEST(DamagedFiles, InkDrawnOnARepairedFileIsSavedInAFileThatOpens) {
    for (const Damage& d : DamagedPosters()) {
        SCOPED_TRACE(d.name);
        ScratchDir dir;
        const fs::path pdf = dir / "damaged.pdf";
        WriteFile(pdf, d.bytes);
        const HostRun run = Host(dir, {"run", "-"}, InkAndSaveScript(pdf) + InkAndSaveScript(pdf, (dir / "copy.pdf").string()));
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // Saved in place (the user's only copy), then once more to another file.
        for (const fs::path& saved : {pdf, dir / "copy.pdf"}) {
            EXPECT_TRUE(QpdfCheckPasses(saved)) << saved;
            const PageImage page = RenderWithPdftoppm(saved, 1, 72, dir.path());
            EXPECT_GT(page.Count(IsRed), 100) << saved << ": the stroke is not there";
            const HostRun annots = Host(dir, {"annots", saved.string()});
            EXPECT_EQ(annots.exitCode, 0) << annots.err;
            EXPECT_NE(annots.out.find("Ink"), std::string::npos) << annots.out;
        }
        // The copy holds both strokes: the one saved in place and the second.
        const HostRun annots = Host(dir, {"annots", (dir / "copy.pdf").string()});
        EXPECT_EQ(std::count(annots.out.begin(), annots.out.end(), '\n'), 2) << annots.out;
    }
}

// poster2.pdf with its last object (the document information, just before
// the cross-reference table) cut off before its "endobj", as an interrupted
// write leaves a file. Every other reader opens these with three pages.
TEST(DamagedFiles, AFileWithItsLastObjectCutOffOpensRepairedAndSavesWhole) {
    const std::string good = ReadFile(FixturePath("poster2.pdf"));
    const size_t table = good.rfind("xref\n0 ");
    const size_t last = good.rfind("2 0 obj", table);
    const size_t end = good.rfind("endobj", table);
    ASSERT_TRUE(last != std::string::npos && end != std::string::npos && last < end);
    const long dropped = static_cast<long>(end + 6 - (last + 19));
    const Damage cases[] = {
        {"its dictionary cut off, the table after it", good.substr(0, last + 19) + "\n" + good.substr(end + 6)},
        {"its dictionary cut off, the table where it said", MovedStartXref(good.substr(0, last + 19) + "\n" + good.substr(end + 6), -dropped + 1)},
        {"only its endobj gone", MovedStartXref(good.substr(0, end) + good.substr(end + 6), -6)},
        {"only its endobj gone, startxref as it was", good.substr(0, end) + good.substr(end + 6)},
        {"the file ends inside it", good.substr(0, end)},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.name);
        ScratchDir dir;
        const fs::path pdf = dir / "cut.pdf";
        WriteFile(pdf, d.bytes);
        const std::string script = InkAndSaveScript(pdf) + "view page=3\nstroke 100,300 300,300\nsave\n";
        const HostRun run = Host(dir, {"run", "-"}, script);
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        // The user is told, in the host's own words.
        EXPECT_NE(run.out.find("alert: " + pdf.string() + " was damaged and has been repaired"), std::string::npos)
            << run.out;
        // Saved whole: a sound file (no warnings either) with every page and both strokes.
        EXPECT_TRUE(QpdfCheckPasses(pdf));
        EXPECT_EQ(InkAnnotsOnPages(pdf), (std::vector<int>{1, 0, 1}));
        for (int page : {1, 3}) EXPECT_GT(RenderWithPdftoppm(pdf, page, 72, dir.path()).Count(IsRed), 100) << page;
    }

    // Cut inside a string that swallows the rest, it is beyond repair: refused, and never written.
    ScratchDir dir;
    const fs::path pdf = dir / "lost.pdf";
    const std::string lost = good.substr(0, last + 30) + "\n" + good.substr(end + 6);
    ASSERT_NE(lost.substr(last, 30).find('('), std::string::npos);
    WriteFile(pdf, lost);
    const HostRun run = Host(dir, {"run", "-"}, InkAndSaveScript(pdf));
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.err.find(pdf.string() + ": The file is damaged and could not be repaired"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(pdf), lost);
}

TEST(DamagedFiles, PageTreesThatLieOrLoopOpenWithThePagesTheyHold) {
    const std::string content = StreamObject("BT /F1 24 Tf 72 700 Td (hello) Tj ET");
    const std::string page = "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R>>";
    struct Case {
        const char* name;
        std::vector<std::string> objects;
        int pages;
    } cases[] = {
        {"two pages claiming 2147483647",
         {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R 5 0 R]/Count 2147483647>>", page, content, page},
         2},
        {"a node that holds its own parent",
         {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R 5 0 R]/Count 3>>", page, content,
          "<</Type/Pages/Parent 2 0 R/Kids[2 0 R 6 0 R]/Count 2/Rotate 90/MediaBox[0 0 300 400]>>",
          "<</Type/Page/Parent 5 0 R/Contents 4 0 R>>"},
         2},
        {"a node that holds itself",
         {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R 2 0 R]/Count 2>>", page, content}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const fs::path pdf = dir / "tree.pdf";
        WriteFile(pdf, MakePdf(c.objects));
        WriteFile(dir / "terms.txt", "hello\n");
        const HostRun highlight = Host(dir, {"highlight", pdf.string(), "--terms", (dir / "terms.txt").string(), "-o",
                                             (dir / "highlighted.pdf").string()});
        EXPECT_EQ(highlight.exitCode, 0) << highlight.err;
        EXPECT_TRUE(QpdfCheckPasses(dir / "highlighted.pdf"));
        const HostRun run = Host(dir, {"run", "-"}, InkAndSaveScript(pdf, (dir / "inked.pdf").string()));
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find(std::to_string(c.pages) + " page(s)"), std::string::npos) << run.out;
        EXPECT_TRUE(QpdfCheckPasses(dir / "inked.pdf"));
        EXPECT_GT(RenderWithPdftoppm(dir / "inked.pdf", 1, 72, dir.path()).Count(IsRed), 100);
        for (int p = 1; p <= c.pages; ++p) {
            const HostRun listed = Host(dir, {"content", (dir / "inked.pdf").string(), "--page", std::to_string(p)});
            EXPECT_EQ(listed.exitCode, 0) << "page " << p << ": " << listed.err;
        }
    }
    // A page moved out of a node keeps what it inherited there (rotation, size).
    ScratchDir dir;
    WriteFile(dir / "tree.pdf", MakePdf(cases[1].objects));
    ASSERT_EQ(Host(dir, {"run", "-"}, "open " + (dir / "tree.pdf").string() + "\nsave " + (dir / "out.pdf").string() + "\n").exitCode, 0);
    const PageImage second = RenderWithPdftoppm(dir / "out.pdf", 2, 72, dir.path());
    EXPECT_EQ(second.width, 400);
    EXPECT_EQ(second.height, 300);
}

TEST(HostileContent, NestingPastTheLimitsIsAClearErrorAndFastEnough) {
    ScratchDir dir;
    auto repeat = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    const std::string stroke = "1 0 0 RG 100 300 m 300 300 l S\n";
    struct Case {
        const char* name;
        std::string content;
        const char* error;   // empty: the listing completes
    } cases[] = {
        {"30 000 nested marked-content sequences", repeat("/A BMC ", 30000) + stroke + repeat("EMC ", 30000), "nest deeper"},
        {"3 000 nested marked-content sequences", repeat("/A BMC ", 3000) + stroke + repeat("EMC ", 3000), "nest deeper"},
        {"an array nested 5 000 deep", "BT " + repeat("[", 5000) + "(x)" + repeat("]", 5000) + " TJ ET\n" + stroke,
         "arrays nest deeper"},
        {"200 nested marked-content sequences", repeat("/A BMC ", 200) + stroke + repeat("EMC ", 200), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path pdf = dir / "nested.pdf";
        WriteFile(pdf, OnePagePdf(c.content));
        const HostRun listed = Host(dir, {"content", pdf.string(), "--page", "1"});
        if (*c.error == '\0') {
            EXPECT_EQ(listed.exitCode, 0) << listed.err;
            EXPECT_NE(listed.out.find("0 container tag=A"), std::string::npos) << listed.out;
        } else {
            EXPECT_EQ(listed.exitCode, 1);
            EXPECT_NE(listed.err.find("page 1 of " + pdf.string()), std::string::npos) << listed.err;
            EXPECT_NE(listed.err.find(c.error), std::string::npos) << listed.err;
        }
    }
}

TEST(HostileContent, AGigabyteOfOperatorsIsRefusedWithoutReadingItAll) {
    ScratchDir dir;
    // 1 GiB of path operators, compressed twice so the file is 8 KB
    // (tests/fixtures/make_huge_content.py wrote it).
    const fs::path pdf = FixturePath("gigabyte_of_operators.pdf");
    const HostRun listed = Host(dir, {"content", pdf.string(), "--page", "1"});
    EXPECT_EQ(listed.exitCode, 1);
    EXPECT_NE(listed.err.find("larger than 16 MB"), std::string::npos) << listed.err;
    // Ink as an annotation still goes on the page.
    const HostRun run = Host(dir, {"run", "-"}, InkAndSaveScript(pdf, (dir / "inked.pdf").string()));
    EXPECT_EQ(run.exitCode, 0) << run.err;
}

TEST(HostileContent, PenInkThatCannotBeWrittenIntoThePageFailsTheSave) {
    ScratchDir dir;
    // Pen ink written as line graphics in the page content.
    const fs::path cab = dir / "data" / "Tovrin" / "Vellumix";
    fs::create_directories(cab);
    auto le = [](std::string& out, unsigned value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    std::string inking;
    le(inking, 1, 4);
    le(inking, 15, 2);
    inking += "SaveLinesAsPath";
    inking += std::string("\x01\x01", 2);
    std::string body;
    le(body, 1, 2);
    le(body, 1, 4);
    le(body, 6, 2);
    body += "Inking";
    body.push_back(5);
    body += inking;
    unsigned crc = 0xFFFFFFFFu;
    for (unsigned char b : body) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    std::string file = "SCRBCAB\n" + body;
    le(file, crc ^ 0xFFFFFFFFu, 4);
    WriteFile(cab / "Vellumix.cfs", file);

    std::string deep;
    for (int i = 0; i < 5000; ++i) deep += "[";
    deep += "(x)";
    for (int i = 0; i < 5000; ++i) deep += "]";
    const fs::path pdf = dir / "deep.pdf";
    WriteFile(pdf, OnePagePdf("BT /F1 12 Tf 72 700 Td " + deep + " TJ ET\n"));
    const std::string original = ReadFile(pdf);
    const HostRun run = Host(dir, {"run", "-"}, InkAndSaveScript(pdf));
    EXPECT_EQ(run.exitCode, 1) << run.out;
    EXPECT_NE(run.err.find("cannot save " + pdf.string()), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("page 1"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(pdf), original);

    // The same pen on a page it can read writes its ink there.
    const fs::path plain = dir / "plain.pdf";
    WriteFile(plain, OnePagePdf("BT /F1 12 Tf 72 700 Td (x) Tj ET\n"));
    const HostRun good = Host(dir, {"run", "-"}, InkAndSaveScript(plain));
    EXPECT_EQ(good.exitCode, 0) << good.err;
    EXPECT_GT(RenderWithPdftoppm(plain, 1, 72, dir.path()).Count(IsRed), 100);
}

TEST(HostileContent, EachContainerKeepsItsOwnPropertiesAtEveryDepth) {
    ScratchDir dir;
    const fs::path pdf = dir / "nested.pdf";
    WriteFile(pdf, OnePagePdf("/TOVR:PenInking <</Tag 3>> BDC\n"
                              "q 1 0 0 RG 4 w 100 300 m 300 300 l S Q\n"
                              "/Inner <</MCID 9>> BDC q 0 0 1 RG 4 w 100 200 m 300 200 l S Q EMC\n"
                              "EMC\n"));
    const HostRun before = Host(dir, {"content", pdf.string(), "--page", "1"});
    ASSERT_EQ(before.exitCode, 0) << before.err;
    EXPECT_NE(before.out.find("0 container tag=TOVR:PenInking Tag=3 bounds"), std::string::npos) << before.out;

    // Remove the red path inside the outer container, as erasing does, and save.
    {
        OpenDoc doc(pdf);
        PDPage page = hostimpl::PDDocAcquirePage(doc, 0);
        PDEContent content = hostimpl::PDPageAcquirePDEContent(page, nullptr);
        PDEElement outer = hostimpl::PDEContentGetElem(content, 0);
        PDEContent inside = hostimpl::PDEContainerGetContent(outer);
        ASSERT_EQ(hostimpl::PDEContentGetNumElems(inside), 2);
        PDEElement inner = hostimpl::PDEContentGetElem(inside, 1);
        ASSERT_EQ(hostimpl::PDEObjectGetType(inner), kPDEContainer);
        CosObj dict = nullptr;
        ASBool isInline = false;
        ASSERT_TRUE(hostimpl::PDEContainerGetDict(inner, &dict, &isInline));
        EXPECT_EQ(hostimpl::CosIntegerValue(hostimpl::CosDictGet(dict, Atom("MCID"))), 9);
        hostimpl::PDEContentRemoveElem(inside, 0);
        hostimpl::PDEContainerSetContent(outer, inside);
        hostimpl::PDPageSetPDEContent(page, nullptr);
        hostimpl::PDPageReleasePDEContent(page, nullptr);
        hostimpl::PDPageRelease(page);
        hostimpl::PDDocSave(doc, (dir / "erased.pdf").c_str());
    }
    EXPECT_TRUE(QpdfCheckPasses(dir / "erased.pdf"));
    const HostRun after = Host(dir, {"content", (dir / "erased.pdf").string(), "--page", "1"});
    EXPECT_NE(after.out.find("0 container tag=TOVR:PenInking Tag=3 bounds"), std::string::npos) << after.out;
    // Read by qpdf: each marked-content sequence with its own property list.
    Shell("qpdf --qdf --object-streams=disable '" + (dir / "erased.pdf").string() + "' '" + (dir / "erased.qdf").string() + "'");
    const std::string text = ReadFile(dir / "erased.qdf");
    EXPECT_TRUE(std::regex_search(text, std::regex("/TOVR:PenInking <<\\s*/Tag 3\\s*>> BDC"))) << text;
    EXPECT_TRUE(std::regex_search(text, std::regex("/Inner <<\\s*/MCID 9\\s*>> BDC"))) << text;
    EXPECT_EQ(text.find("1 0 0 RG"), std::string::npos) << "the red path is gone";
    const PageImage page = RenderWithPdftoppm(dir / "erased.pdf", 1, 72, dir.path());
    EXPECT_GT(page.CountIn(100, 195, 300, 205, IsDark), 100) << "the blue path stays";
}
