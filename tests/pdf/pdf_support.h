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
#include "rendered_page.h"
#include "pdf_bytes.h"
#include "qpdf_check.h"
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

inline ASFixedRect FixedRect(double left, double top, double right, double bottom) {
    return ASFixedRect{FloatToFixed(left), FloatToFixed(top), FloatToFixed(right), FloatToFixed(bottom)};
}

// One US-letter page (object 3) drawing content (object 4).
inline std::string OnePagePdf(const std::string& content) {
    return MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
                    "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R>>", StreamObject(content)});
}

// A script that draws one red pen stroke on page 1 and saves, in place or to target.
inline std::string InkAndSaveScript(const std::filesystem::path& pdf, const std::string& target = {}) {
    return "open " + pdf.string() + "\nview page=1 zoom=1 layout=single size=700x900\npress TOVR:VellumixRedInk\n" +
           "stroke 100,300 300,300\nsave" + (target.empty() ? "" : " " + target) + "\n";
}

}  // namespace scribova::test
