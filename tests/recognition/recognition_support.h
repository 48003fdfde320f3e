// Helpers of the handwriting-recognition tests: scripts that write with the
// pen and convert, run in the real host on copies of fixtures, and the saved
// file read back with PyMuPDF (readback.py) and poppler.
#pragma once

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qpdf_check.h"
#include "run_host.h"

namespace scribova::test {

inline HostRun RunScript(const ScratchDir& dir, const std::string& script) {
    return RunHost({"--data-dir", (dir / "data").string(), "run", "-"}, script);
}

// What a checking program printed; a program that fails (or cannot be
// started) fails the test, with what it said, rather than answer nothing.
inline std::string Capture(const std::vector<std::string>& argv) {
    HostRun run;
    try {
        run = RunCommand(argv);
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
        return {};
    }
    if (run.exitCode != 0) ADD_FAILURE() << argv[0] << " failed (exit " << run.exitCode << "):\n" << run.err;
    return run.out;
}

inline std::vector<std::string> Split(const std::string& line, char sep) {
    std::vector<std::string> parts;
    std::stringstream in(line);
    for (std::string part; std::getline(in, part, sep);) parts.push_back(part);
    return parts;
}

// Records of readback.py whose first field is kind ("span", "annot", "field").
inline std::vector<std::vector<std::string>> Readback(const std::filesystem::path& file, const std::string& kind) {
    const std::string script = std::string(SCRIBOVA_SOURCE_DIR) + "/tests/recognition/readback.py";
    std::vector<std::vector<std::string>> records;
    std::stringstream lines(Capture({"/usr/bin/python3", script, file.string()}));
    for (std::string line; std::getline(lines, line);) {
        auto parts = Split(line, '|');
        if (!parts.empty() && parts[0] == kind) records.push_back(parts);
    }
    return records;
}

// What poppler's pdftotext extracts from page (from 1), blanks collapsed.
inline std::string PopplerText(const std::filesystem::path& file, int page) {
    const std::string raw =
        Capture({"pdftotext", "-f", std::to_string(page), "-l", std::to_string(page), file.string(), "-"});
    std::string out;
    for (char c : raw) {
        const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f';
        if (blank) {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// What poppler says about a file while drawing its first page (its warnings
// about malformed objects); empty for a file it takes as it is.
inline std::string PopplerComplaints(const std::filesystem::path& file) {
    HostRun run;
    try {
        run = RunCommand({"pdftoppm", "-r", "10", "-f", "1", "-l", "1", file.string()});
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
        return "pdftoppm could not be run";
    }
    if (run.exitCode != 0) return "pdftoppm failed (exit " + std::to_string(run.exitCode) + "): " + run.err;
    return run.err;
}

// A script that opens a fixture on page, runs the setup lines, writes each
// text with the pen in hand and then presses the command.
struct InkScript {
    std::string fixture = "blank_pages.pdf";
    int page = 1;
    std::vector<std::string> setup;       // settings, view changes
    std::string pen = "TOVR:VellumixBlackInk";
    struct Line {
        std::string text;
        double x, y, size;
        std::string hand = "print";
    };
    std::vector<Line> lines;
    std::vector<std::string> afterWriting;  // between the writing and the command
    std::string command = "TOVR:VellumixInk2Text";

    std::string Build(const std::filesystem::path& saved) const {
        std::ostringstream s;
        s << "open " << FixturePath(fixture).string() << "\n"
          << "view page=" << page << " size=1400x1400 zoom=1\n";
        for (const std::string& line : setup) s << line << "\n";
        s << "press " << pen << "\n";
        for (const Line& l : lines)
            s << "write \"" << l.text << "\" at " << l.x << "," << l.y << " size " << l.size << " hand " << l.hand << "\n";
        for (const std::string& line : afterWriting) s << line << "\n";
        if (!command.empty()) s << "press " << command << "\n";
        s << "save " << saved.string() << "\n";
        return s.str();
    }
};

}  // namespace scribova::test
