/*
 * Checks files with the qpdf tool and reads their Ink annotations back through a Python script,
 * turning each tool's text output into assertions or plain structs. QpdfCheckPasses runs qpdf
 * through the shell and attaches qpdf's saved report to the failure. InkReadByQpdf parses the
 * script's output one line at a time with the two helpers below.
 */
#include "qpdf_check.h"

#include <cstdlib>
#include <sstream>
#include <string>

#include "run_host.h"

namespace scribova::test {

::testing::AssertionResult QpdfCheckPasses(const std::filesystem::path& file, const char* password) {
    const std::string log = file.string() + ".qpdf.txt";
    const std::string pw = password != nullptr ? std::string("'--password=") + password + "' " : "";
    // qpdf's report is written to a file beside the checked one, and that file is read only when
    // the check fails.
    const int rc = std::system(("qpdf " + pw + "--check '" + file.string() + "' > '" + log + "' 2>&1").c_str());
    if (rc == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "qpdf --check " << file << ":\n" << ReadFile(log);
}

namespace {

std::vector<double> Numbers(const std::string& text) {
    std::vector<double> out;
    std::istringstream in(text);
    // Reading stops at the first word that is not a number, so "0 0 10 10" gives four values.
    for (double v = 0; in >> v;) out.push_back(v);
    return out;
}

std::vector<std::string> Fields(const std::string& line, char separator) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string part; std::getline(in, part, separator);) out.push_back(part);
    // std::getline drops an empty last field. Appending it keeps "ink|1|0 0 10 10|none|" at five
    // fields, so an annotation with no paths is not skipped below.
    if (!line.empty() && line.back() == separator) out.emplace_back();
    return out;
}

}  // namespace

std::vector<QpdfInk> InkReadByQpdf(const std::filesystem::path& file) {
    const std::string script = std::string(SCRIBOVA_SOURCE_DIR) + "/tests/support/ink_paths.py";
    const HostRun run = RunCommand({"/usr/bin/python3", script, file.string()});
    EXPECT_EQ(run.exitCode, 0) << "reading " << file << " back with qpdf failed: " << run.err;
    std::vector<QpdfInk> out;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        const std::vector<std::string> f = Fields(line, '|');
        // Lines with any other shape or tag are ignored, so other output from the script is
        // harmless.
        if (f.size() != 5 || f[0] != "ink") continue;
        QpdfInk ink{std::atoi(f[1].c_str()), Numbers(f[2]), f[3] == "none" ? std::vector<double>{} : Numbers(f[3]), {}};
        if (!f[4].empty())
            for (const std::string& path : Fields(f[4], ';')) ink.paths.push_back(Numbers(path));
        out.push_back(std::move(ink));
    }
    return out;
}

}  // namespace scribova::test
