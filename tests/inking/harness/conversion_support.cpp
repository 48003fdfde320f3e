/*
 * Sets up and inspects host runs for the inking tests: WriteInkingSettings writes a binary
 * settings file with a checksum trailer under a data directory, RunScript feeds script lines to
 * the host, and the readers reopen a saved PDF in a separate HostSession to read back annotations,
 * pen-ink containers or the media-box height. RenderPage and PixelAt turn a page into a PPM with
 * pdftoppm and sample it. Readers return an empty result, or 0, when the page cannot be acquired,
 * so a failed read surfaces as a mismatch in the test; page indices are zero-based.
 */
#include "conversion_support.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <sstream>

#include "plugin/document/acrobat_doc.h"
#include "plugin/document/acrobat_page.h"
#include "plugin/inking/path_objects.h"
#include "rendered_page.h"

namespace scribova::test {

namespace {

// Table-driven byte-at-a-time CRC: the table is rebuilt on each call, the register starts at all
// ones, each byte indexes the table with the register's low byte, and the result is inverted.
std::uint32_t Crc32(const std::string& bytes) {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Appends the low `bytes` bytes of value, least significant first: 0x0102 with bytes 2 appends
// 0x02 then 0x01.
void PutLE(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void PutKey(std::string& out, const std::string& key) {
    PutLE(out, static_cast<std::uint32_t>(key.size()), 2);
    out += key;
}

constexpr char kBool = 1, kCabinet = 5;

ASAtom A(const char* name) { return ASAtomFromString(name); }

// Null or a non-array gives an empty vector, so a missing entry reads as empty; values pass
// through the fixed-point form.
std::vector<double> Numbers(CosObj array) {
    std::vector<double> out;
    if (array == nullptr || CosObjGetType(array) != CosArray) return out;
    for (ASInt32 i = 0; i < CosArrayLength(array); ++i) out.push_back(FixedToFloat(CosFixedValue(CosArrayGet(array, i))));
    return out;
}

// An odd last value is dropped: five values give two points.
std::vector<CPoint2D> Pairs(const std::vector<double>& values) {
    std::vector<CPoint2D> out;
    for (std::size_t i = 0; i + 1 < values.size(); i += 2) out.push_back({values[i], values[i + 1]});
    return out;
}

// Absent entries leave the SavedAnnot defaults; hasUndoTag and hasAppearance record only presence.
SavedAnnot ReadAnnot(PDAnnot annot) {
    SavedAnnot a;
    CosObj dict = PDAnnotGetCosObj(annot);
    a.subtype = ASAtomGetString(PDAnnotGetSubtype(annot));
    a.title = StringEntry(dict, "T");
    a.colour = Numbers(CosDictGet(dict, A("C")));
    a.rect = Numbers(CosDictGet(dict, A("Rect")));
    a.quadPoints = Numbers(CosDictGet(dict, A("QuadPoints")));
    CosObj inkList = CosDictGet(dict, A("InkList"));
    if (inkList != nullptr && CosObjGetType(inkList) == CosArray)
        for (ASInt32 i = 0; i < CosArrayLength(inkList); ++i) a.inkList.push_back(Pairs(Numbers(CosArrayGet(inkList, i))));
    CosObj undo = CosDictGet(dict, A("UndoTag"));
    a.hasUndoTag = undo != nullptr;
    if (a.hasUndoTag) a.undoTag = CosIntegerValue(undo);
    CosObj ca = CosDictGet(dict, A("CA"));
    if (ca != nullptr) a.opacity = FixedToFloat(CosFixedValue(ca));
    CosObj bs = CosDictGet(dict, A("BS"));
    if (bs != nullptr && CosDictGet(bs, A("W")) != nullptr) a.borderWidth = CosIntegerValue(CosDictGet(bs, A("W")));
    a.hasAppearance = CosDictGet(dict, A("AP")) != nullptr;
    return a;
}

}  // namespace

// The checksum covers the body only, not the header line, and follows it; std::map's key order
// makes the bytes repeatable for the same settings.
void WriteInkingSettings(const std::filesystem::path& dataDir, const std::map<std::string, bool>& settings) {
    std::string inking;
    PutLE(inking, static_cast<std::uint32_t>(settings.size()), 4);
    for (const auto& [key, value] : settings) {
        PutKey(inking, key);
        inking.push_back(kBool);
        inking.push_back(value ? 1 : 0);
    }
    std::string body;
    PutLE(body, 1, 2);   // version
    PutLE(body, 1, 4);   // one entry: the "Inking" cabinet
    PutKey(body, "Inking");
    body.push_back(kCabinet);
    body += inking;
    std::string file = "SCRBCAB\n" + body;
    PutLE(file, Crc32(body), 4);
    const std::filesystem::path path = dataDir / "Tovrin" / "Vellumix" / "Vellumix.cfs";
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << file;
}

HostRun RunScript(const std::filesystem::path& dataDir, const std::vector<std::string>& lines) {
    std::string script;
    for (const std::string& line : lines) script += line + "\n";
    return RunHost({"--data-dir", dataDir.string(), "run", "-"}, script);
}

std::vector<SavedAnnot> ReadAnnots(HostSession& session, const std::filesystem::path& pdf, int pageIndex) {
    std::vector<SavedAnnot> out;
    CAcrobatDoc doc(session.Reopen(pdf));
    CAcrobatPage page;
    if (!doc.AcquirePage(page, pageIndex)) return out;
    for (ASInt32 i = 0; i < page.GetAnnotCount(); ++i) out.push_back(ReadAnnot(page.GetAnnot(i)));
    return out;
}

std::vector<SavedContainer> ReadPenContainers(HostSession& session, const std::filesystem::path& pdf, int pageIndex) {
    std::vector<SavedContainer> out;
    CAcrobatDoc doc(session.Reopen(pdf));
    CAcrobatPage page;
    if (!doc.AcquirePage(page, pageIndex) || !page.AcquireContent()) return out;
    // Only top-level elements are scanned; a matching container keeps only those direct path
    // elements that ReadPath accepts, as point lists that include control points, and is listed
    // even when none are accepted.
    for (ASInt32 i = 0; i < PDEContentGetNumElems(page.Content()); ++i) {
        PDEElement e = PDEContentGetElem(page.Content(), i);
        if (PDEObjectGetType(e) != kPDEContainer || PDEContainerGetMCTag(e) != A(kPenInkTag)) continue;
        SavedContainer c;
        CosObj properties = nullptr;
        ASBool isInline = false;
        if (PDEContainerGetDict(e, &properties, &isInline) && properties != nullptr &&
            CosDictGet(properties, A("Tag")) != nullptr)
            c.tag = CosIntegerValue(CosDictGet(properties, A("Tag")));
        PDEContent inner = PDEContainerGetContent(e);
        for (ASInt32 j = 0; inner != nullptr && j < PDEContentGetNumElems(inner); ++j) {
            std::vector<CPathElement> segments;
            ColorValue colour;
            if (PDEObjectGetType(PDEContentGetElem(inner, j)) == kPDEPath &&
                ReadPath(PDEContentGetElem(inner, j), segments, colour))
                c.paths.push_back(PathPoints(segments));
        }
        out.push_back(c);
    }
    return out;
}

double PageHeight(HostSession& session, const std::filesystem::path& pdf, int pageIndex) {
    CAcrobatDoc doc(session.Reopen(pdf));
    CAcrobatPage page;
    ASFixedRect box;
    if (!doc.AcquirePage(page, pageIndex) || !page.GetMediaBox(box)) return 0;
    return FixedToFloat(box.top) - FixedToFloat(box.bottom);
}

bool RenderPage(const std::filesystem::path& pdf, int pageIndex, const std::filesystem::path& ppm) {
    // At 72 pixels per inch one pixel is one page unit; -singlefile appends .ppm to the output
    // root, so the root is the ppm path without its extension.
    const std::string n = std::to_string(pageIndex + 1);
    const std::string command = "pdftoppm -r 72 -f " + n + " -l " + n + " -singlefile '" + pdf.string() + "' '" +
                                (ppm.parent_path() / ppm.stem()).string() + "' 2>/dev/null";
    return std::system(command.c_str()) == 0 && std::filesystem::exists(ppm);
}

Rgb PixelAt(const std::filesystem::path& ppm, double x, double y, double pageHeight) {
    // Rows count down from the media box's top, whose height the caller knows.
    const PageImage image = ReadPpm(ppm);
    // Coordinates are truncated to whole pixels: y = 500 on a page 792 high is row 292; outside
    // the image a default Rgb comes back.
    const unsigned char* p = image.Pixel(static_cast<int>(x), static_cast<int>(pageHeight - y));
    if (p == nullptr) return {};
    return {p[0], p[1], p[2]};
}

}  // namespace scribova::test
