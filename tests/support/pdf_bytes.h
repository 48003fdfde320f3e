// Small PDF files built in memory for tests that need a structure no fixture
// has (a page listed thousands of times, a hand-made annotation).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace scribova::test {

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

// A stream object holding data; extra goes into its dictionary.
inline std::string StreamObject(const std::string& data, const std::string& extra = {}) {
    return "<</Length " + std::to_string(data.size()) + extra + ">>stream\n" + data + "\nendstream";
}

}  // namespace scribova::test
