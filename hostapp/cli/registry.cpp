#include "hostapp/cli/registry.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>

namespace cli {
namespace {

std::map<std::string, CommandInfo>& CommandMap() {
    static std::map<std::string, CommandInfo> commands;
    return commands;
}

std::map<std::string, ActionInfo>& ActionMap() {
    static std::map<std::string, ActionInfo> actions;
    return actions;
}

}  // namespace

void RegisterCommand(const CommandInfo& info) { CommandMap()[info.name] = info; }
void RegisterAction(const ActionInfo& info) { ActionMap()[info.name] = info; }

const CommandInfo* FindCommand(const std::string& name) {
    auto it = CommandMap().find(name);
    return it == CommandMap().end() ? nullptr : &it->second;
}

const ActionInfo* FindAction(const std::string& name) {
    auto it = ActionMap().find(name);
    return it == ActionMap().end() ? nullptr : &it->second;
}

std::vector<CommandInfo> Commands() {
    std::vector<CommandInfo> out;
    for (const auto& [name, info] : CommandMap()) out.push_back(info);
    return out;
}

std::vector<ActionInfo> Actions() {
    std::vector<ActionInfo> out;
    for (const auto& [name, info] : ActionMap()) out.push_back(info);
    return out;
}

std::vector<std::string> SplitWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                word += line[++i];
            } else if (c == '"') {
                quoted = false;
            } else {
                word += c;
            }
        } else if (c == '"') {
            quoted = true;
            inWord = true;
        } else if (c == '#') {
            break;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted) throw UsageError("unterminated quote");
    if (inWord) words.push_back(word);
    return words;
}

double ParseNumber(const std::string& text, const char* what) {
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || end == nullptr || *end != '\0' || errno != 0 || !std::isfinite(v))
        throw UsageError(std::string("bad ") + what + ": '" + text + "'");
    return v;
}

int ParseInt(const std::string& text, const char* what) {
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 0);
    if (text.empty() || end == nullptr || *end != '\0' || errno != 0 || v < -2147483647L - 1 || v > 2147483647L)
        throw UsageError(std::string("bad ") + what + ": '" + text + "'");
    return static_cast<int>(v);
}

void ParsePair(const std::string& text, double& x, double& y, const char* what) {
    const size_t comma = text.find(',');
    if (comma == std::string::npos) throw UsageError(std::string("bad ") + what + ": '" + text + "' (want x,y)");
    x = ParseNumber(text.substr(0, comma), what);
    y = ParseNumber(text.substr(comma + 1), what);
}

bool SplitKeyValue(const std::string& word, std::string& key, std::string& value) {
    const size_t eq = word.find('=');
    if (eq == std::string::npos) return false;
    key = word.substr(0, eq);
    value = word.substr(eq + 1);
    return true;
}

}  // namespace cli
