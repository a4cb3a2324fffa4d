/*
 * Tests ReplacingFile, which writes new content beside a target and swaps it in on Commit, so the
 * target keeps its old bytes until then. Each parameterized test runs twice, once with unnamed and
 * once with named temporaries, switched through UseNamedTemporaryFilesOnly in SetUp and reset in
 * TearDown. The two plain tests that need named files set the switch themselves. Folder gives each
 * test a fresh temporary directory and its sorted listing, and that listing is how the tests check
 * that no temporary file is left behind. The cases cover kept modes, chunked writes with
 * writeback, refused and failed replacements, symlinks, and the clean-up of temporaries left by
 * dead or live writers.
 */
#include "platform/replacing_file.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::ReplacingFile;

class Folder {
 public:
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "quorvels-replace-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the buffer in place and returns null on failure, in which
    // case path_ stays empty.
    if (char* made = ::mkdtemp(pattern.data())) path_ = made;
  }
  ~Folder() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing when removal fails.
    fs::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_)) names.push_back(entry.path().filename().string());
    // Sorted so that a listing can be compared with a literal vector whatever order the directory
    // gives.
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  fs::path path_;
};

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Open, Write and Commit run in order and short-circuit, so the first failing step returns false
// without the later ones running.
bool Replace(const std::string& target, const std::string& bytes) {
  ReplacingFile file(target);
  return file.Open() && file.Write(bytes.data(), bytes.size()) &&
         file.Commit() == ReplacingFile::CommitResult::Done;
}

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  // Masks with 07777 to keep only the permission bits and drop the file type; a failed stat gives
  // 0.
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Every test runs with unnamed temporary files (O_TMPFILE, as on ext4 and
// tmpfs) and with named ones (the fallback for other file systems).
class ReplacingFileTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { platform::UseNamedTemporaryFilesOnly(GetParam()); }
  // Resetting to false after each test keeps the choice from leaking into tests run later in the
  // same process.
  void TearDown() override { platform::UseNamedTemporaryFilesOnly(false); }
  Folder folder;
};

TEST_P(ReplacingFileTest, ReplacesTheContentAndLeavesNothingElse) {
  const std::string target = folder.File("r.json");
  Write(target, "old");
  ::chmod(target.c_str(), 0640);
  ReplacingFile file(target);
  ASSERT_TRUE(file.Open());
  ASSERT_TRUE(file.Write("new ", 4));
  ASSERT_TRUE(file.Write("content", 7));
  EXPECT_EQ(file.BytesWritten(), 11u);
  // Until the commit the old file stays.
  EXPECT_EQ(Read(target), "old");
  ASSERT_EQ(file.Commit(), ReplacingFile::CommitResult::Done);
  EXPECT_EQ(Read(target), "new content");
  // The replacement keeps the 0640 the old file had.
  EXPECT_EQ(ModeOf(target), 0640u);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"r.json"});

  const std::string fresh = folder.File("fresh.json");
  // With umask 027 a new file gets 0640 (0666 with the 027 bits cleared), so the fresh target must
  // end up with the same mode; the old mask is restored right after.
  const mode_t mask = ::umask(027);
  EXPECT_TRUE(Replace(fresh, "x"));
  ::umask(mask);
  EXPECT_EQ(ModeOf(fresh), 0640u);
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"fresh.json", "r.json"}));
}

// Asking the disk to catch up between writes changes nothing in what is written.
TEST_P(ReplacingFileTest, WritebackBetweenWritesKeepsEveryByte) {
  const std::string target = folder.File("big.pdf");
  std::string bytes;
  // Bytes cycle through 251 values, so a lost, doubled or reordered chunk would change the
  // content.
  for (int i = 0; i < 300000; ++i) bytes.push_back(static_cast<char>(i * 31 % 251));
  ReplacingFile file(target);
  ASSERT_TRUE(file.Open());
  file.StartWriteback();  // nothing written yet
  for (size_t done = 0; done < bytes.size(); done += 70000) {
    // Four full chunks of 70000 and a last one of the 20000 bytes left; writeback is started after
    // each.
    ASSERT_TRUE(file.Write(bytes.data() + done, std::min<size_t>(70000, bytes.size() - done)));
    file.StartWriteback();
  }
  ASSERT_EQ(file.Commit(), ReplacingFile::CommitResult::Done);
  EXPECT_TRUE(Read(target) == bytes);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"big.pdf"});
}

TEST_P(ReplacingFileTest, UncommittedOrFailedReplacementsLeaveTheTargetAndNoFile) {
  const std::string target = folder.File("r.json");
  Write(target, "old");
  {
    ReplacingFile file(target);
    ASSERT_TRUE(file.Open());
    ASSERT_TRUE(file.Write("partial", 7));
  }
  // The ReplacingFile went out of scope without Commit: the target is untouched and its temporary
  // is gone.
  EXPECT_EQ(Read(target), "old");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"r.json"});

  // A folder in place of the file is refused before anything is written,
  // also when a link names it.
  const std::string dir = folder.File("d.json");
  ASSERT_TRUE(fs::create_directory(dir));
  ASSERT_EQ(::symlink(dir.c_str(), folder.File("to-d.json").c_str()), 0);
  for (const std::string& path : {dir, folder.File("to-d.json")}) {
    ReplacingFile refused(path);
    EXPECT_FALSE(refused.Open()) << path;
    EXPECT_EQ(refused.LastError(), EISDIR) << path;
  }
  // A folder that appears while the file is written: the rename fails.
  const std::string late = folder.File("late.json");
  ReplacingFile file(late);
  ASSERT_TRUE(file.Open());
  ASSERT_TRUE(file.Write("x", 1));
  ASSERT_TRUE(fs::create_directory(late));
  // late.json did not exist when the file was opened; the directory made afterwards makes the
  // final rename fail with EISDIR, and the listing shows no temporary left over.
  EXPECT_EQ(file.Commit(), ReplacingFile::CommitResult::ReplaceFailed);
  EXPECT_EQ(file.LastError(), EISDIR);
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"d.json", "late.json", "r.json", "to-d.json"}));

  // A parent folder that does not exist fails at Open with ENOENT.
  ReplacingFile missing(folder.File("no/such/folder.json"));
  EXPECT_FALSE(missing.Open());
  EXPECT_EQ(missing.LastError(), ENOENT);
}

TEST_P(ReplacingFileTest, LinksAreFollowedToTheFileTheyName) {
  ASSERT_TRUE(fs::create_directory(folder.File("real")));
  const std::string real = folder.File("real/r.json");
  Write(real, "old");
  // A relative link, a link to that link, and a link whose file is missing.
  ASSERT_EQ(::symlink("real/r.json", folder.File("one.json").c_str()), 0);
  // two.json holds an absolute path to one.json, so reaching the real file means following two
  // links.
  ASSERT_EQ(::symlink(folder.File("one.json").c_str(), folder.File("two.json").c_str()), 0);
  // dangling.json names a file that does not exist yet; replacing through it must create
  // real/later.json.
  ASSERT_EQ(::symlink("real/later.json", folder.File("dangling.json").c_str()), 0);

  EXPECT_TRUE(Replace(folder.File("one.json"), "through one"));
  EXPECT_EQ(Read(real), "through one");
  EXPECT_TRUE(Replace(folder.File("two.json"), "through two"));
  EXPECT_EQ(Read(real), "through two");
  EXPECT_TRUE(Replace(folder.File("dangling.json"), "made"));
  EXPECT_EQ(Read(folder.File("real/later.json")), "made");
  // Each link is still a link afterwards: the new content went to the file it names, not over the
  // link itself.
  for (const char* link : {"one.json", "two.json", "dangling.json"})
    EXPECT_TRUE(fs::is_symlink(folder.File(link))) << link;
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"dangling.json", "one.json", "real", "two.json"}));
  std::vector<std::string> inside;
  // The folder where the resolved files live holds only those files, so no temporary was left
  // there either.
  for (const auto& e : fs::directory_iterator(folder.File("real"))) inside.push_back(e.path().filename().string());
  std::sort(inside.begin(), inside.end());
  EXPECT_EQ(inside, (std::vector<std::string>{"later.json", "r.json"}));

  // A loop of links is refused, and the links stay.
  ASSERT_EQ(::symlink("loop-b", folder.File("loop-a").c_str()), 0);
  ASSERT_EQ(::symlink("loop-a", folder.File("loop-b").c_str()), 0);
  ReplacingFile loop(folder.File("loop-a"));
  EXPECT_FALSE(loop.Open());
  EXPECT_EQ(loop.LastError(), ELOOP);
  EXPECT_TRUE(fs::is_symlink(folder.File("loop-a")));
}

TEST_P(ReplacingFileTest, StaleTemporariesOfTheTargetGoWithTheNextReplacement) {
  const std::string target = folder.File("r.json");
  const std::string prefix = platform::TemporaryFilePrefix("r.json");
  EXPECT_EQ(prefix, ".r.json.saving-");
  // Both stale names are the prefix followed by six letters and digits, the form the next
  // replacement removes.
  Write(folder.File(prefix + "Ab3xY9"), "left by a crash");
  Write(folder.File(prefix + "Zz0000"), "left by another crash");
  // Not ours: other patterns and another target's file.
  std::vector<std::string> kept = {".r.json.backup", prefix + "short", prefix + "Ab3xY9.txt",
                                   platform::TemporaryFilePrefix("other.json") + "Ab3xY9"};
  // Nor another user's (only root can make one here).
  if (::geteuid() == 0) kept.push_back(prefix + "nobody");
  for (const std::string& name : kept) Write(folder.File(name), "keep");
  // Only root can give a file another owner, which is why the name joins kept only in that case.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(folder.File(prefix + "nobody").c_str(), 65534, 65534), 0);
  }

  // One replacement leaves just the kept names and the target: the two stale temporaries are gone.
  EXPECT_TRUE(Replace(target, "saved"));
  kept.push_back("r.json");
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(folder.Names(), kept);
}

TEST(ReplacingFile, TemporaryOfALiveWriterIsKept) {
  // Named temporaries are forced here because an unnamed one has no name a second writer could
  // take; the setting is reset before the checks.
  platform::UseNamedTemporaryFilesOnly(true);
  Folder folder;
  const std::string target = folder.File("r.json");
  ReplacingFile first(target);
  ASSERT_TRUE(first.Open());
  ASSERT_TRUE(first.Write("first", 5));
  // A second save of the same file meanwhile must not take the first one's file.
  EXPECT_TRUE(Replace(target, "second"));
  // The first writer commits last, so its content is what the target ends with.
  ASSERT_EQ(first.Commit(), ReplacingFile::CommitResult::Done);
  platform::UseNamedTemporaryFilesOnly(false);
  EXPECT_EQ(Read(target), "first");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"r.json"});
}

TEST(ReplacingFile, AWriterThatDiedLeavesAFileTheNextReplacementRemoves) {
  platform::UseNamedTemporaryFilesOnly(true);
  Folder folder;
  const std::string target = folder.File("r.json");
  Write(target, "old");
  // The child writes through ReplacingFile and then _exit skips its destructor, leaving a named
  // temporary beside the target.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ReplacingFile file(target);
    const bool ok = file.Open() && file.Write("half", 4);
    ::_exit(ok ? 0 : 1);  // dies without committing or cleaning up
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Two names: the target and the dead child's temporary.
  EXPECT_EQ(folder.Names().size(), 2u);
  // Unlike the live writer's temporary above, the dead child's is removed by this replacement.
  EXPECT_TRUE(Replace(target, "new"));
  platform::UseNamedTemporaryFilesOnly(false);
  EXPECT_EQ(Read(target), "new");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"r.json"});
}

INSTANTIATE_TEST_SUITE_P(Temporaries, ReplacingFileTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           // Names the instances Named and Unnamed, so test output shows which
                           // kind of temporary was in use.
                           return std::string(info.param ? "Named" : "Unnamed");
                         });

}  // namespace
