// Reading what scribova-host prints: the text form of "ui" and script output.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "run_host.h"

namespace scribova::test {

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The lines of one block of "ui" output: the line starting with header and
// every following line indented deeper than it.
inline std::vector<std::string> Block(const std::string& text, const std::string& header) {
    std::vector<std::string> block;
    const std::vector<std::string> lines = Lines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        const size_t indent = lines[i].find_first_not_of(' ');
        if (indent == std::string::npos || lines[i].compare(indent, header.size(), header) != 0) continue;
        block.push_back(lines[i]);
        for (size_t j = i + 1; j < lines.size(); ++j) {
            const size_t inner = lines[j].find_first_not_of(' ');
            if (inner == std::string::npos || inner <= indent) break;
            block.push_back(lines[j]);
        }
        break;
    }
    return block;
}

// The entries directly below a block's header (one indentation step deeper).
inline std::vector<std::string> DirectEntries(const std::vector<std::string>& block) {
    std::vector<std::string> entries;
    if (block.empty()) return entries;
    const size_t headerIndent = block[0].find_first_not_of(' ');
    size_t entryIndent = std::string::npos;
    for (size_t i = 1; i < block.size(); ++i) {
        const size_t indent = block[i].find_first_not_of(' ');
        if (entryIndent == std::string::npos && indent > headerIndent) entryIndent = indent;
        if (indent == entryIndent) entries.push_back(block[i].substr(indent));
    }
    return entries;
}

// Runs the host on a data folder with the given extra options and command.
inline HostRun RunIn(const ScratchDir& dir, std::vector<std::string> args) {
    std::vector<std::string> all = {"--data-dir", (dir / "data").string(), "--registry", (dir / "registry.txt").string()};
    all.insert(all.end(), args.begin(), args.end());
    return RunHost(all);
}

inline HostRun RunScriptIn(const ScratchDir& dir, const std::string& script, std::vector<std::string> options = {}) {
    std::vector<std::string> all = {"--data-dir", (dir / "data").string(), "--registry", (dir / "registry.txt").string()};
    all.insert(all.end(), options.begin(), options.end());
    all.push_back("run");
    all.push_back("-");
    return RunHost(all, script);
}

inline std::filesystem::path PluginDataFolder(const ScratchDir& dir) { return dir / "data" / "Tovrin" / "Vellumix"; }

}  // namespace scribova::test
