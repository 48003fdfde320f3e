// Helpers for the host PDF tests: documents opened through the host's own
// entries, closed at scope end; external checks with qpdf and pdftoppm.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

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

}  // namespace scribova::test
