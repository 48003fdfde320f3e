#include "plugin/shell/log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>

#include "plugin/host/host_info.h"

namespace scribova {
namespace {

// The build the closing block names.
constexpr const char* kSoftwareBuildDate = "Jan  7 2022";

struct LogState {
    int fd = -1;
    std::string path;
    int nextLine = 1;         // never reset while the library is loaded
    int closingBlock = 1;     // 1: write the closing block at StopLog
};

LogState& Log() {
    static LogState state;
    return state;
}

void WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return;  // write errors are not reported
        done += static_cast<size_t>(n);
    }
}

// Opens for reading and writing, shutting out other writers: an exclusive
// lock is taken before the old content is cut, so a log that another process
// holds is left alone.
int OpenExclusive(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void WriteClosingBlock(const char* pluginPath) {
    if (pluginPath != nullptr) WriteLogField("Plugin", pluginPath);
    const HostInfo host = QueryHostInfo();
    WriteLogField("Acrobat viewer host application", host.name);
    WriteLogField("Language", host.language);
    char line[160];
    if (host.known)
        std::snprintf(line, sizeof line, "Software build date: %s, Adobe Acrobat version: %d.%d ", kSoftwareBuildDate,
                      host.major, host.minor);
    else
        std::snprintf(line, sizeof line, "Software build date: %s, Adobe Acrobat version: %s ", kSoftwareBuildDate,
                      kUnknownHostValue);
    WriteLogLine(line);
}

}  // namespace

bool StartLog(const std::string& path) {
    LogState& log = Log();
    if (log.fd >= 0) StopLog(nullptr);
    log.fd = OpenExclusive(path);
    if (log.fd < 0) return false;
    log.path = path;
    // Unbuffered writes: the opening line is in the file as soon as it is written.
    WriteLogLine(FormatLogStamp("LOG STARTED", CurrentLogTimestamp()));
    return true;
}

bool StopLog(const char* pluginPath) {
    LogState& log = Log();
    if (log.fd < 0) return true;
    WriteLogLine(FormatLogStamp("LOG STOPPED", CurrentLogTimestamp()));
    if (log.closingBlock == 1) WriteClosingBlock(pluginPath);
    ::close(log.fd);  // also drops the lock
    log.fd = -1;
    return true;
}

void WriteLogLine(const std::string& text) {
    LogState& log = Log();
    if (log.fd < 0) return;
    WriteAll(log.fd, FormatLogLine(log.nextLine, text));
    ++log.nextLine;
}

void WriteLogField(const std::string& name, const std::string& value) { WriteLogLine(name + " : " + value); }

}  // namespace scribova
