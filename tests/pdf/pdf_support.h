// Helpers for the host PDF tests: documents opened through the host's own
// entries, closed at scope end; external checks with qpdf and pdftoppm.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hostapp/core/atoms.h"
#include "hostapp/tables/impl.h"
#include "run_host.h"

namespace scribova::test {

class OpenDoc {
public:
    explicit OpenDoc(const std::filesystem::path& file, const char* password = nullptr)
        : doc_(hostimpl::PDDocOpen(file.c_str(), password)) {}
    ~OpenDoc() {
        try {
            hostimpl::PDDocClose(doc_);
        } catch (...) {
        }
    }
    OpenDoc(const OpenDoc&) = delete;
    OpenDoc& operator=(const OpenDoc&) = delete;
    PDDoc get() const { return doc_; }
    operator PDDoc() const { return doc_; }

private:
    PDDoc doc_;
};

inline ASAtom Atom(const char* s) { return hostimpl::ASAtomFromString(s); }

inline int Shell(const std::string& command) { return std::system(command.c_str()); }

// qpdf --check passes; on failure its report goes to the test log.
inline ::testing::AssertionResult QpdfCheckPasses(const std::filesystem::path& file, const char* password = nullptr) {
    const std::string log = file.string() + ".qpdf.txt";
    const std::string pw = password != nullptr ? std::string("--password=") + password + " " : "";
    const int rc = Shell("qpdf " + pw + "--check '" + file.string() + "' > '" + log + "' 2>&1");
    if (rc == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "qpdf --check " << file << ":\n" << ReadFile(log);
}

inline ASFixedRect FixedRect(double left, double top, double right, double bottom) {
    return ASFixedRect{FloatToFixed(left), FloatToFixed(top), FloatToFixed(right), FloatToFixed(bottom)};
}

// Renders a page with pdftoppm into a PPM (P6) and answers its pixels.
struct Pixels {
    int width = 0, height = 0;
    std::string rgb;
    // Non-white pixels inside a rectangle given in points from the page's top-left.
    int DarkIn(double x0, double y0, double x1, double y1, double dpi) const {
        int count = 0;
        const double s = dpi / 72.0;
        for (int y = std::max(0, int(y0 * s)); y < std::min(height, int(y1 * s)); ++y)
            for (int x = std::max(0, int(x0 * s)); x < std::min(width, int(x1 * s)); ++x) {
                const size_t i = (size_t(y) * width + x) * 3;
                if ((unsigned char)rgb[i] < 200 || (unsigned char)rgb[i + 1] < 200 || (unsigned char)rgb[i + 2] < 200) ++count;
            }
        return count;
    }
};

inline Pixels RenderWithPdftoppm(const std::filesystem::path& file, int page1, int dpi, const std::filesystem::path& dir) {
    const std::filesystem::path stem = dir / ("render-" + std::to_string(page1));
    Shell("pdftoppm -r " + std::to_string(dpi) + " -f " + std::to_string(page1) + " -l " + std::to_string(page1) +
          " -singlefile '" + file.string() + "' '" + stem.string() + "' 2>/dev/null");
    Pixels p;
    const std::string data = ReadFile(stem.string() + ".ppm");
    int maxval = 0, consumed = 0;
    if (std::sscanf(data.c_str(), "P6 %d %d %d%n", &p.width, &p.height, &maxval, &consumed) != 3) return p;
    p.rgb = data.substr(size_t(consumed) + 1);
    return p;
}

// A PDF file of the given objects (numbered from 1; object 1 the catalog),
// with a correct cross-reference table.
inline std::string MakePdf(const std::vector<std::string>& objects) {
    std::string out = "%PDF-1.7\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    char entry[32];
    for (size_t offset : offsets) {
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        out += entry;
    }
    out += "trailer\n<</Size " + std::to_string(objects.size() + 1) + "/Root 1 0 R>>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

inline std::string StreamObject(const std::string& data, const std::string& extra = {}) {
    return "<</Length " + std::to_string(data.size()) + extra + ">>stream\n" + data + "\nendstream";
}

// One US-letter page (object 3) drawing content (object 4).
inline std::string OnePagePdf(const std::string& content) {
    return MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
                    "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R>>", StreamObject(content)});
}

// Pixels of a pdftoppm render that are clearly red (the red pen's ink).
inline int RedPixels(const Pixels& p) {
    int count = 0;
    for (size_t i = 0; i + 2 < p.rgb.size(); i += 3)
        if ((unsigned char)p.rgb[i] > 180 && (unsigned char)p.rgb[i + 1] < 100 && (unsigned char)p.rgb[i + 2] < 100) ++count;
    return count;
}

// A script that draws one red pen stroke on page 1 and saves, in place or to target.
inline std::string InkAndSaveScript(const std::filesystem::path& pdf, const std::string& target = {}) {
    return "open " + pdf.string() + "\nview page=1 zoom=1 layout=single size=700x900\npress TOVR:VellumixRedInk\n" +
           "stroke 100,300 300,300\nsave" + (target.empty() ? "" : " " + target) + "\n";
}

}  // namespace scribova::test
