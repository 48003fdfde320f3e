// The host's scratch folders: private while their process lives and removed
// when it ends. The folders of processes that were killed (nobody holds
// their lock) are removed by the next process of the same kind, and nothing
// else is: not a live process's folder, not a link of that name nor what it
// names, not a file, not another user's folder, not one others may write in.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "hostapp/core/scratch_folder.h"
#include "run_host.h"

namespace fs = std::filesystem;
using hostapp::ScratchFolder;
using scribova::test::ScratchDir;

namespace {

// A folder as a killed process leaves it: private, unlocked, with files,
// a folder and a link to something outside in it.
fs::path LeftOver(const fs::path& path, const fs::path& outside) {
    fs::create_directory(path);
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directories(path / "3");
    std::ofstream(path / "3" / "upload.pdf") << "%PDF-1.7";
    fs::create_directory_symlink(outside, path / "outside");
    return path;
}

}  // namespace

TEST(ScratchFolder, IsPrivateAndGoesWithItsProcess) {
    ScratchDir dir;
    fs::path made;
    {
        const ScratchFolder folder("kind-", dir.path());
        made = folder.Path();
        EXPECT_EQ(made.parent_path(), dir.path());
        EXPECT_EQ(made.filename().string().rfind("kind-", 0), 0u);
        EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all);
        std::ofstream(made / "upload.pdf") << "%PDF-1.7";
        ScratchFolder::RemoveLeftovers("kind-", dir.path());
        EXPECT_TRUE(fs::exists(made / "upload.pdf")) << "a live process's folder is kept";
    }
    EXPECT_FALSE(fs::exists(made));
}

TEST(ScratchFolder, LeftoversGoAndNothingElse) {
    ScratchDir dir;
    const fs::path outside = dir / "outside";
    fs::create_directory(outside);
    std::ofstream(outside / "keep.txt") << "not the server's";
    const fs::path left = LeftOver(dir / "kind-left1", outside);
    const fs::path left2 = LeftOver(dir / "kind-left2", outside);
    const ScratchFolder live("kind-", dir.path());
    fs::create_directory_symlink(outside, dir / "kind-link");
    std::ofstream(dir / "kind-file") << "a file";
    const fs::path shared = LeftOver(dir / "kind-shared", outside);
    fs::permissions(shared, fs::perms::all, fs::perm_options::replace);
    const fs::path otherKind = LeftOver(dir / "other-left", outside);

    ScratchFolder::RemoveLeftovers("kind-", dir.path());

    EXPECT_FALSE(fs::exists(fs::symlink_status(left))) << left;
    EXPECT_FALSE(fs::exists(fs::symlink_status(left2))) << left2;
    EXPECT_TRUE(fs::is_directory(live.Path())) << "a live process's folder";
    EXPECT_TRUE(fs::is_symlink(dir / "kind-link")) << "a link of that name";
    EXPECT_TRUE(fs::exists(outside / "keep.txt")) << "what the links name";
    EXPECT_TRUE(fs::is_regular_file(dir / "kind-file")) << "a file of that name";
    EXPECT_TRUE(fs::exists(shared / "3" / "upload.pdf")) << "a folder others may write in";
    EXPECT_TRUE(fs::exists(otherKind / "3" / "upload.pdf")) << "a folder of another kind";
}

TEST(ScratchFolder, AnotherUsersFolderIsKept) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make a folder of another user";
    ScratchDir dir;
    const fs::path theirs = LeftOver(dir / "kind-theirs", dir.path());
    ASSERT_EQ(lchown(theirs.c_str(), 65534, 65534), 0);
    ScratchFolder::RemoveLeftovers("kind-", dir.path());
    EXPECT_TRUE(fs::exists(theirs / "3" / "upload.pdf"));
}
