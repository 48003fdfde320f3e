/*
 * Starts the host, or any other program, as a child process with posix_spawnp, feeds input to its
 * stdin while draining stdout and stderr through poll, and then waits for its exit status. RunHost
 * and RunHostVia put the host's path after the launcher words and flag sanitizer reports.
 * RunCommand is the bare spawn. The file also provides per-test scratch folders and paths into the
 * build and source trees.
 */
#include "run_host.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

// Passed to posix_spawnp so the child gets the test's own environment.
extern char** environ;

namespace scribova::test {

ScratchDir::ScratchDir() {
    static std::atomic<int> counter{0};
    std::random_device rd;
    path_ = std::filesystem::path(SCRIBOVA_BINARY_DIR) / "test-scratch" /
            (std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" + std::to_string(rd() % 100000));
    std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when the removal fails.
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path HostExecutable() { return std::filesystem::path(SCRIBOVA_BINARY_DIR) / "bin" / "scribova-host"; }
std::filesystem::path PluginFolder() { return std::filesystem::path(SCRIBOVA_BINARY_DIR) / "plugins"; }
std::filesystem::path FixturePath(const std::string& name) {
    return std::filesystem::path(SCRIBOVA_SOURCE_DIR) / "tests" / "fixtures" / name;
}

// With no launcher, the host's path is argv[0]. Because it contains a slash, it is used as given
// rather than searched on the PATH.
HostRun RunHost(const std::vector<std::string>& args, const std::string& input) { return RunHostVia({}, args, input); }

namespace {

// Runs argv (argv[0] found on the PATH unless it holds a slash), feeding
// input to its standard input, and captures what it prints.
HostRun Spawn(const std::vector<std::string>& args, const std::string& input) {
    if (args.empty()) throw std::runtime_error("nothing to run");
    int inPipe[2], outPipe[2], errPipe[2];
    // Close-on-exec: a host started from another thread at the same moment must
    // not inherit these ends, or each host would wait for the other's stdin to close.
    if (pipe2(inPipe, O_CLOEXEC) != 0 || pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
        posix_spawn_file_actions_addclose(&actions, fd);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(inPipe[0]);
    // The parent must drop the child's ends. While outPipe[1] or errPipe[1] stays open here, reads
    // never see end-of-file and the loop below never ends.
    close(outPipe[1]);
    close(errPipe[1]);
    if (rc != 0) {
        close(inPipe[1]);
        close(outPipe[0]);
        close(errPipe[0]);
        throw std::runtime_error("cannot start " + args[0]);
    }

    HostRun run;
    size_t written = 0;
    // With no input, stdin is closed at once, so the child reads end-of-file immediately.
    if (input.empty()) {
        close(inPipe[1]);
        inPipe[1] = -1;
    }
    // Non-blocking reads return EAGAIN instead of stalling the loop when poll reported only a
    // hangup.
    fcntl(outPipe[0], F_SETFL, O_NONBLOCK);
    fcntl(errPipe[0], F_SETFL, O_NONBLOCK);
    bool outOpen = true, errOpen = true;
    char buffer[65536];
    // Input is written only as the pipe accepts it while both outputs are drained. A child that
    // prints a lot before reading all of its input therefore cannot block both sides. The loop
    // ends when stdout and stderr have both reached end-of-file.
    while (outOpen || errOpen) {
        pollfd fds[3] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}, {inPipe[1], POLLOUT, 0}};
        const nfds_t n = inPipe[1] >= 0 ? 3 : 2;
        // A poll failure ends the loop, and whatever output was captured so far is kept.
        if (poll(fds, n, -1) < 0) break;
        if (n == 3 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t w = write(inPipe[1], input.data() + written, input.size() - written);
            if (w > 0) written += static_cast<size_t>(w);
            // A failed write, for example after the child closed its stdin, stops feeding input,
            // just as finishing the input does.
            if (w < 0 || written == input.size()) {
                close(inPipe[1]);
                inPipe[1] = -1;
            }
        }
        for (int k = 0; k < 2; ++k) {
            // POLLHUP is included so that a closed pipe is still read down to its end-of-file.
            if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t r = read(fds[k].fd, buffer, sizeof buffer);
            if (r > 0) (k == 0 ? run.out : run.err).append(buffer, static_cast<size_t>(r));
            else if (r == 0 || errno != EAGAIN) (k == 0 ? outOpen : errOpen) = false;
        }
    }
    if (inPipe[1] >= 0) close(inPipe[1]);
    close(outPipe[0]);
    close(errPipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // Follows the shell convention: a child killed by signal 9 reports 137.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

}  // namespace

HostRun RunCommand(const std::vector<std::string>& argv, const std::string& input) { return Spawn(argv, input); }

HostRun RunHostVia(const std::vector<std::string>& launcher, const std::vector<std::string>& args, const std::string& input) {
    std::vector<std::string> argv = launcher;
    argv.push_back(HostExecutable().string());
    argv.insert(argv.end(), args.begin(), args.end());
    // The check runs on every host run, so a test that expects the host to fail still fails when
    // the cause was a sanitizer report.
    const HostRun run = Spawn(argv, input);
    // In a sanitizer build the host stops at its first report; a test that
    // expects the host to fail would otherwise take that stop for the failure
    // it expected.
    if (run.err.find("Sanitizer:") != std::string::npos)
        ADD_FAILURE() << "the host reported a sanitizer finding:\n" << run.err;
    return run;
}

std::string ReadFile(const std::filesystem::path& path) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
    // Replaces any existing file. Binary mode writes text byte for byte.
    std::ofstream out(path, std::ios::binary);
    out << text;
}

}  // namespace scribova::test
