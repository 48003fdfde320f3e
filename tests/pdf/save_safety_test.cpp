// Saves that never lose a file, through the real host: each way a save fails
// as users meet it (a read-only folder, a full disk, a kill in the middle, a
// folder or a device where the file was, two saves at once). Afterwards the
// original is byte for byte as it was, or the new file is complete and
// passes qpdf; never anything between. A failed save names the path.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "pdf_support.h"

using namespace scribova::test;
namespace fs = std::filesystem;

extern char** environ;

namespace {

HostRun RunScript(const ScratchDir& dir, const std::string& script, const std::vector<std::string>& launcher = {}) {
    return RunHostVia(launcher, {"--data-dir", (dir / "data").string(), "run", "-"}, script);
}

// Temporaries a save left in a folder.
std::vector<std::string> Leftovers(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().find(".saving-") != std::string::npos)
            out.push_back(entry.path().filename().string());
    return out;
}

// Ink annotations in a file, as qpdf reads it.
int InkAnnots(const fs::path& pdf) {
    const fs::path qdf = pdf.string() + ".qdf";
    Shell("qpdf --qdf --object-streams=disable '" + pdf.string() + "' '" + qdf.string() + "' 2>/dev/null");
    const std::string text = ReadFile(qdf);
    int count = 0;
    for (size_t at = text.find("/Subtype /Ink"); at != std::string::npos; at = text.find("/Subtype /Ink", at + 1)) ++count;
    return count;
}

int PageCount(const fs::path& pdf) {
    const fs::path out = pdf.string() + ".pages";
    Shell("qpdf --show-npages '" + pdf.string() + "' > '" + out.string() + "' 2>/dev/null");
    return std::atoi(ReadFile(out).c_str());
}

// Runs the host as an unprivileged user when the tests run as root, so that
// file permissions bind it as they bind a user.
std::vector<std::string> AsUser() {
    if (::geteuid() != 0) return {};
    return {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
}

void OpenToAll(const fs::path& path) {
    fs::permissions(path, fs::perms::all, fs::perm_options::replace);
}

// A process id that no process has now.
pid_t DeadPid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

}  // namespace

TEST(SaveSafety, AFailedSaveLeavesTheOriginalAndNamesThePath) {
    ScratchDir dir;
    fs::create_directories(dir / "data");
    OpenToAll(dir.path());
    OpenToAll(dir / "data");
    fs::create_directory(dir / "locked");
    fs::copy_file(FixturePath("poster2.pdf"), dir / "locked" / "poster.pdf");
    OpenToAll(dir / "locked" / "poster.pdf");   // only the folder stands in the way
    fs::copy_file(FixturePath("coollist.pdf"), dir / "big.pdf");
    OpenToAll(dir / "big.pdf");
    fs::create_directory(dir / "folder.pdf");
    const std::string locked = ReadFile(dir / "locked" / "poster.pdf");
    const std::string big = ReadFile(dir / "big.pdf");
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::replace);

    struct Case {
        const char* name;
        std::string script;
        std::vector<std::string> launcher;
        fs::path named;         // the path the message must name
        const char* reason;     // and the reason it gives
    } cases[] = {
        {"read-only folder", InkAndSaveScript(dir / "locked" / "poster.pdf"), AsUser(), dir / "locked" / "poster.pdf",
         "Permission denied"},
        // A full disk, as a small file-size limit makes it: the copy grows past 20 000 bytes.
        {"disk full", InkAndSaveScript(dir / "big.pdf"), {"prlimit", "--fsize=20000"}, dir / "big.pdf", "File too large"},
        {"folder in the file's place", InkAndSaveScript(dir / "big.pdf", (dir / "folder.pdf").string()), {},
         dir / "folder.pdf", "folder"},
        {"device", InkAndSaveScript(dir / "big.pdf", "/dev/null"), {}, "/dev/null", "not a regular file"},
        {"missing folder", InkAndSaveScript(dir / "big.pdf", (dir / "gone" / "x.pdf").string()), {},
         dir / "gone" / "x.pdf", "No such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HostRun run = RunScript(dir, c.script, c.launcher);
        EXPECT_NE(run.exitCode, 0) << run.out;
        EXPECT_NE(run.err.find("cannot save " + c.named.string()), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    }
    fs::permissions(dir / "locked", fs::perms::owner_all, fs::perm_options::add);
    EXPECT_EQ(ReadFile(dir / "locked" / "poster.pdf"), locked);
    EXPECT_EQ(ReadFile(dir / "big.pdf"), big);
    EXPECT_TRUE(fs::is_directory(dir / "folder.pdf"));
    EXPECT_TRUE(fs::is_empty(dir / "folder.pdf"));
    struct stat st{};
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    for (const fs::path& folder : {dir.path(), dir / "locked"})
        EXPECT_TRUE(Leftovers(folder).empty()) << folder;
}

TEST(SaveSafety, SavingKeepsModeFollowsLinksAndLeavesOtherLinksAlone) {
    ScratchDir dir;
    fs::create_directory(dir / "real");
    fs::copy_file(FixturePath("poster2.pdf"), dir / "real" / "private.pdf");
    fs::permissions(dir / "real" / "private.pdf", fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    fs::create_symlink(fs::path("real") / "private.pdf", dir / "link.pdf");
    fs::create_hard_link(dir / "real" / "private.pdf", dir / "hard.pdf");
    const std::string original = ReadFile(dir / "real" / "private.pdf");

    const HostRun run = RunScript(dir, InkAndSaveScript(dir / "link.pdf"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The link is still a link, and the file it names has the ink.
    EXPECT_TRUE(fs::is_symlink(dir / "link.pdf"));
    EXPECT_TRUE(QpdfCheckPasses(dir / "real" / "private.pdf"));
    EXPECT_EQ(InkAnnots(dir / "real" / "private.pdf"), 1);
    // A private document stays private.
    EXPECT_EQ(fs::status(dir / "real" / "private.pdf").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // Saving replaces the file by rename, so a second hard link keeps the old content, whole.
    EXPECT_EQ(ReadFile(dir / "hard.pdf"), original);
    EXPECT_TRUE(Leftovers(dir / "real").empty());
}

TEST(SaveSafety, LeftoversOfKilledSavesGoAtTheNextSaveOthersStay) {
    ScratchDir dir;
    fs::copy_file(FixturePath("poster2.pdf"), dir / "doc.pdf");
    const std::string dead = ".doc.pdf.saving-" + std::to_string(DeadPid()) + "-killed";
    const std::string live = ".doc.pdf.saving-" + std::to_string(::getpid()) + "-running";
    const std::string other = ".other.pdf.saving-" + std::to_string(DeadPid()) + "-killed";
    for (const std::string& name : {dead, live, other}) WriteFile(dir / name, "half a file");
    const HostRun run = RunScript(dir, InkAndSaveScript(dir / "doc.pdf"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(fs::exists(dir / dead)) << "left by a process that is gone";
    EXPECT_TRUE(fs::exists(dir / live)) << "a save still running";
    EXPECT_TRUE(fs::exists(dir / other)) << "another file's";
}

TEST(SaveSafety, TwoHostsSavingOneFileLeaveOneWholeFile) {
    ScratchDir dir;
    fs::copy_file(FixturePath("poster2.pdf"), dir / "three.pdf");
    fs::copy_file(FixturePath("coollist.pdf"), dir / "fourteen.pdf");
    const fs::path out = dir / "out.pdf";
    for (int round = 0; round < 12; ++round) {
        HostRun first, second;
        std::thread other([&] { first = RunScript(dir, InkAndSaveScript(dir / "three.pdf", out.string())); });
        second = RunScript(dir, InkAndSaveScript(dir / "fourteen.pdf", out.string()));
        other.join();
        SCOPED_TRACE("round " + std::to_string(round));
        EXPECT_EQ(first.exitCode, 0) << first.err;
        EXPECT_EQ(second.exitCode, 0) << second.err;
        ASSERT_TRUE(QpdfCheckPasses(out));
        const int pages = PageCount(out);
        EXPECT_TRUE(pages == 3 || pages == 14) << pages;
        EXPECT_EQ(InkAnnots(out), 1);
    }
    EXPECT_TRUE(Leftovers(dir.path()).empty());
}

TEST(SaveSafety, AKilledSaveNeverChangesTheTarget) {
    ScratchDir dir;
    // A document large enough that a save takes a while: a page and 24 MB of image data.
    std::string image(24u << 20, '\0');
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>((i * 2654435761u) >> 13);
    const std::string pdf =
        MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
                 "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R/Resources<</XObject<</Im 5 0 R>>>>>>",
                 StreamObject("q 100 0 0 100 50 600 cm /Im Do Q"),
                 StreamObject(image, "/Type/XObject/Subtype/Image/Width 4096/Height 2048/ColorSpace/DeviceRGB/BitsPerComponent 8")});
    WriteFile(dir / "big.pdf", pdf);
    const std::string original = ReadFile(dir / "big.pdf");
    WriteFile(dir / "save.script", InkAndSaveScript(dir / "big.pdf"));

    auto start = [&] {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const std::string exe = HostExecutable().string(), data = (dir / "data").string(),
                          script = (dir / "save.script").string();
        std::vector<char*> argv = {const_cast<char*>(exe.c_str()), const_cast<char*>("--data-dir"),
                                   const_cast<char*>(data.c_str()), const_cast<char*>("run"),
                                   const_cast<char*>(script.c_str()), nullptr};
        pid_t pid = 0;
        posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    };
    // How long a whole run takes, on a copy that is put back afterwards.
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t timed = start();
    ::waitpid(timed, nullptr, 0);
    const auto whole = std::chrono::steady_clock::now() - t0;
    ASSERT_TRUE(QpdfCheckPasses(dir / "big.pdf"));
    ASSERT_EQ(InkAnnots(dir / "big.pdf"), 1);

    int killedBeforeRename = 0;
    for (int attempt = 1; attempt <= 8; ++attempt) {
        WriteFile(dir / "big.pdf", original);
        const pid_t pid = start();
        std::this_thread::sleep_for(whole * attempt / 9);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        SCOPED_TRACE("killed at " + std::to_string(attempt) + "/9 of a save");
        const std::string now = ReadFile(dir / "big.pdf");
        if (now == original) {
            ++killedBeforeRename;
            continue;
        }
        EXPECT_TRUE(QpdfCheckPasses(dir / "big.pdf"));
        EXPECT_EQ(InkAnnots(dir / "big.pdf"), 1);
    }
    std::printf("killed before the rename in %d of 8 runs\n", killedBeforeRename);
    // The next save clears what the killed ones left.
    WriteFile(dir / "big.pdf", original);
    const pid_t last = start();
    ::waitpid(last, nullptr, 0);
    EXPECT_EQ(InkAnnots(dir / "big.pdf"), 1);
    EXPECT_TRUE(Leftovers(dir.path()).empty());
}

// A read-only document (mode 0444, in a folder the user may write, where a
// rename could replace it) is refused by every way of saving in place, with
// the host's own words; Save As to another file still works.
TEST(SaveSafety, AReadOnlyFileIsRefusedInEverySavePathAndSaveAsStillWorks) {
    ScratchDir dir;
    WriteFile(dir / "terms.txt", "poster\n");
    const fs::path file = dir / "poster.pdf";
    const std::string original = ReadFile(FixturePath("poster2.pdf"));
    const auto saveAs = [&](const char* name) { return (dir / name).string(); };
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string script;   // for "run -"
        std::string copy;     // the Save As variant's output, "" for none
    } cases[] = {
        {"script save", {"run", "-"}, InkAndSaveScript(file), ""},
        {"saving when the script ends", {"run", "-"},
         "open " + file.string() + "\npress TOVR:VellumixRedInk\nstroke 100,300 300,300\nanswer yes\n", ""},
        {"ink2text in place", {"ink2text", file.string()}, "", ""},
        {"flatten onto itself", {"flatten", file.string(), "-o", file.string()}, "", ""},
        {"highlight in place", {"highlight", file.string(), "--terms", (dir / "terms.txt").string()}, "", ""},
        {"script save as", {"run", "-"}, InkAndSaveScript(file, saveAs("script-copy.pdf")), saveAs("script-copy.pdf")},
        {"ink2text -o", {"ink2text", file.string(), "-o", saveAs("ink2text-copy.pdf")}, "", saveAs("ink2text-copy.pdf")},
        {"flatten -o", {"flatten", file.string(), "-o", saveAs("flat-copy.pdf")}, "", saveAs("flat-copy.pdf")},
        {"highlight -o",
         {"highlight", file.string(), "--terms", (dir / "terms.txt").string(), "-o", saveAs("highlight-copy.pdf")}, "",
         saveAs("highlight-copy.pdf")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(file, original);
        fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                        fs::perm_options::replace);
        std::vector<std::string> args = {"--data-dir", (dir / "data").string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const HostRun run = RunHost(args, c.script);
        EXPECT_EQ(ReadFile(file), original) << "the read-only file was written";
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        if (c.copy.empty()) {
            EXPECT_NE(run.exitCode, 0) << run.out;
            EXPECT_NE(run.err.find(file.string() + " is read-only"), std::string::npos) << run.err;
            EXPECT_NE(run.err.find("Save As"), std::string::npos) << run.err;
        } else {
            EXPECT_EQ(run.exitCode, 0) << run.err;
            EXPECT_TRUE(QpdfCheckPasses(c.copy));
            EXPECT_EQ(PageCount(c.copy), 3);
        }
        EXPECT_TRUE(Leftovers(dir.path()).empty());
        fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
    }
    EXPECT_EQ(InkAnnots(dir / "script-copy.pdf"), 1);

    // A file of another user that this one may read but not write, as that user sees it.
    if (!AsUser().empty()) {
        fs::create_directory(dir / "shared");
        OpenToAll(dir.path());
        OpenToAll(dir / "shared");
        WriteFile(dir / "shared" / "theirs.pdf", original);
        fs::permissions(dir / "shared" / "theirs.pdf", fs::perms::owner_read | fs::perms::owner_write |
                                                           fs::perms::group_read | fs::perms::others_read,
                        fs::perm_options::replace);
        fs::create_directories(dir / "data");
        OpenToAll(dir / "data");
        const HostRun run = RunScript(dir, InkAndSaveScript(dir / "shared" / "theirs.pdf"), AsUser());
        EXPECT_NE(run.exitCode, 0);
        EXPECT_NE(run.err.find((dir / "shared" / "theirs.pdf").string() + " is read-only"), std::string::npos) << run.err;
        EXPECT_EQ(ReadFile(dir / "shared" / "theirs.pdf"), original);
    }
}

// Another program (here a second window of the host, through a link) saved
// the document's file since this window opened it: saving in place would
// lose that program's work, so it is refused and names the file; Save As
// keeps this window's work.
TEST(SaveSafety, AFileChangedOnDiskSinceItWasOpenedIsNotOverwritten) {
    ScratchDir dir;
    const fs::path file = dir / "poster.pdf";
    fs::copy_file(FixturePath("poster2.pdf"), file);
    fs::create_symlink("poster.pdf", dir / "link.pdf");
    const std::string script = "open " + file.string() + "\nopen " + (dir / "link.pdf").string() +
                               "\npress TOVR:VellumixRedInk\nstroke 100,300 300,300\nsave\nclose\n"
                               "press TOVR:VellumixBlueInk\nstroke 100,500 300,500\nsave\n";
    const HostRun run = RunScript(dir, script);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.err.find(file.string() + " was changed on disk since it was opened or last saved here"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Save As"), std::string::npos) << run.err;
    // The file holds what the other window saved: its red stroke, and only that.
    ASSERT_TRUE(QpdfCheckPasses(file));
    EXPECT_EQ(InkAnnots(file), 1);
    const PageImage page = RenderWithPdftoppm(file, 1, 72, dir.path());
    EXPECT_GT(page.Count(IsRed), 100);
    EXPECT_TRUE(Leftovers(dir.path()).empty());

    // Save As still writes this window's work; saving in place again after a
    // save here is not a change by anyone else.
    const std::string again = "open " + file.string() + "\nopen " + (dir / "link.pdf").string() +
                              "\npress TOVR:VellumixRedInk\nstroke 100,300 300,300\nsave\nclose\n"
                              "press TOVR:VellumixBlueInk\nstroke 100,500 300,500\nsave " +
                              (dir / "mine.pdf").string() + "\nclose\nanswer no\nopen " + file.string() +
                              "\npress TOVR:VellumixBlueInk\nstroke 100,600 300,600\nsave\nstroke 100,650 300,650\nsave\n";
    const HostRun saved = RunScript(dir, again);
    EXPECT_EQ(saved.exitCode, 0) << saved.err;
    EXPECT_EQ(InkAnnots(dir / "mine.pdf"), 2);   // the first run's red and this window's blue
    EXPECT_EQ(InkAnnots(file), 4);               // the first run's red, this run's red, and the last two
}

TEST(SaveSafety, ASettingsFileThatCannotBeWrittenStaysAndIsReported) {
    ScratchDir dir;
    const fs::path data = dir / "data";
    const fs::path folder = data / "Tovrin" / "Vellumix";
    // A first run writes the settings file.
    ASSERT_EQ(RunScript(dir, "quit\n").exitCode, 0);
    const fs::path settings = folder / "Vellumix.cfs";
    ASSERT_TRUE(fs::exists(settings));
    const std::string before = ReadFile(settings);
    OpenToAll(dir.path());
    for (const fs::path& p : {data, data / "Tovrin"}) OpenToAll(p);
    OpenToAll(settings);

    // Read-only folder (as a user), then a full disk.
    fs::permissions(folder, fs::perms::all, fs::perm_options::replace);
    fs::permissions(folder, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    struct Case {
        const char* name;
        std::vector<std::string> launcher;
        const char* reason;
    } cases[] = {
        {"read-only folder", AsUser(), "Permission denied"},
        {"disk full", {"prlimit", "--fsize=16"}, "File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "disk full") fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
        const HostRun run = RunScript(dir, "quit\n", c.launcher);
        EXPECT_NE(run.exitCode, 0) << "a run that could not keep its settings did not succeed";
        EXPECT_NE(run.err.find("cannot save " + settings.string()), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        EXPECT_EQ(ReadFile(settings), before);
        EXPECT_TRUE(Leftovers(folder).empty());
    }

    // Through a symbolic link, the settings go to the file it names.
    fs::rename(settings, dir / "elsewhere.cfs");
    fs::create_symlink(dir / "elsewhere.cfs", settings);
    ASSERT_EQ(RunScript(dir, "quit\n").exitCode, 0);
    EXPECT_TRUE(fs::is_symlink(settings));
    EXPECT_EQ(ReadFile(dir / "elsewhere.cfs"), before);
}
