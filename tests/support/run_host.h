// Runs the real scribova-host executable, with the real plug-in, in a fresh
// scratch folder, and captures what it prints.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace scribova::test {

struct HostRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// A fresh folder below the build tree, removed when the object goes.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

std::filesystem::path HostExecutable();
std::filesystem::path PluginFolder();
std::filesystem::path FixturePath(const std::string& name);

// Runs scribova-host with args; input (if any) goes to its standard input.
HostRun RunHost(const std::vector<std::string>& args, const std::string& input = {});
// The same through a launcher that then runs the host (prlimit, setpriv, ...):
// the launcher's words come first, found on the PATH.
HostRun RunHostVia(const std::vector<std::string>& launcher, const std::vector<std::string>& args,
                   const std::string& input = {});
// Runs another program (argv[0], found on the PATH) the same way: the
// readers and renderers a test checks a saved file with.
HostRun RunCommand(const std::vector<std::string>& argv, const std::string& input = {});

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& text);

}  // namespace scribova::test
