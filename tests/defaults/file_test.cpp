/*
 * Tests the defaults-file writer: saving a record to a new or existing path, keeping an earlier
 * file's mode, writing through symbolic links, finding and describing what blocks a write, and how
 * WriteDefaultsFileAndEnd ends the run on success, on a short write and on a failed create. Every
 * test works in a fresh per-process folder under the system temp directory, with the screen kit
 * started on a test backend. Most tests then check that the folder holds nothing beside the
 * defaults file, so a save must not leave a second file behind. Checks that need file modes to
 * bind run in a forked child under another user when the test runs as root.
 */
#include "defaults/file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "kit/screen.h"
#include "kit/test/backend.h"

namespace vellorin::defaults {
namespace {

namespace fs = std::filesystem;

// The record every save here writes; kRecordBytes below is the exact content the file must hold
// afterwards, so a change to either must be matched in the other.
constexpr DefaultsRecord kRecord = {0x1F, 2,    18,   63,  5,    21,  24,   57,  8,    18, 2,
                                    2,    0x71, 0x17, 'A', 0x10, 'B', 0x11, 'C', 0x12, 'D'};
const std::string kRecordBytes =
    "\x1F\x02\x12\x3F\x05\x15\x18\x39\x08\x12\x02\x02\x71\x17"
    "A\x10"
    "B\x11"
    "C\x12"
    "D";
// Being longer than a record, this catches a save that overwrites in place without truncating: the
// leftover tail would make Content() differ from kRecordBytes.
const std::string kEarlierBytes = "earlier defaults, longer than a record";

class DefaultsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps two runs of the test binary from sharing, or removing, each other's
    // folder.
    folder_ = fs::temp_directory_path() / ("kambrell-file-test-" + std::to_string(getpid()));
    fs::create_directories(folder_);
    // Open to every user, so the test can also run as another one.
    fs::permissions(folder_, fs::perms::all);
    path_ = (folder_ / "VELLORIN.DEF").string();
    kit::Start(backend);
  }

  // remove_all also clears what a case left at the path, such as a folder, a pipe, a link or a
  // read-only file.
  void TearDown() override { fs::remove_all(folder_); }

  void WriteEarlierFile(fs::perms perms) {
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // the mode changes.
    std::ofstream(path_, std::ios::binary) << kEarlierBytes;
    fs::permissions(path_, perms);
  }

  std::string Content() const {
    std::ifstream in(path_, std::ios::binary);
    // A missing file gives an empty string, not an error.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Every name in the folder: no file may be left behind beside the defaults.
  std::vector<std::string> FolderNames() const {
    std::vector<std::string> names;
    // directory_iterator's order is unspecified, so a caller comparing more than one name must
    // sort them, as LinksAreWrittenThrough does.
    for (const auto& entry : fs::directory_iterator(folder_))
      names.push_back(entry.path().filename().string());
    return names;
  }

  // Under the test backend, WriteDefaultsFileAndEnd is expected to end by throwing
  // kit::ProgramEnded; if it returns, the sentinel exit code -1 fails every exit-code check.
  kit::ProgramEnded WriteAndEnd(const std::string& path, std::uint8_t startAttribute = 0x07) {
    try {
      WriteDefaultsFileAndEnd(kRecord, startAttribute, path);
    } catch (const kit::ProgramEnded& ended) {
      return ended;
    }
    return {-1, "the run went on"};
  }

  kit::TestBackend backend;
  fs::path folder_;
  std::string path_;
};

// Runs a check as a user that file modes apply to; root passes every one.
bool AsOrdinaryUser(const std::function<bool()>& check) {
  // Only root needs to switch users; anyone else runs the check in-process.
  if (geteuid() != 0) return check();
  const pid_t child = fork();
  if (child == 0) {
    // The group must be dropped first: after setuid to a non-root id (65534), setgid would no
    // longer be permitted. The child exits 0 only if both drops and the check succeed.
    const bool dropped = setgid(65534) == 0 && setuid(65534) == 0;
    _exit(dropped && check() ? 0 : 1);
  }
  int status = 0;
  // EXPECT failures inside the child would not reach the parent's report, which is why the check
  // returns a bool and only the exit status is judged.
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(DefaultsFileTest, NewFileHoldsExactlyTheRecord) {
  EXPECT_EQ(SaveDefaultsRecord(kRecord, path_), SaveOutcome::Saved);
  EXPECT_EQ(Content(), kRecordBytes);
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"VELLORIN.DEF"});
  // The umask can only be read by setting it, so it is set to 0 and put back at once; with umask
  // 022 the new file must be 0644.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(static_cast<mode_t>(fs::status(path_).permissions()), 0666 & ~mask);
}

TEST_F(DefaultsFileTest, EarlierFileReplacedCompletelyKeepingItsMode) {
  // Mode 0640 differs from any umask default, so the save must copy it instead of getting it from
  // creation.
  WriteEarlierFile(fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(SaveDefaultsRecord(kRecord, path_), SaveOutcome::Saved);
  EXPECT_EQ(Content(), kRecordBytes);
  EXPECT_EQ(fs::status(path_).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"VELLORIN.DEF"});
}

// Each reason the file cannot be written is found before anything is asked
// and again when saving, which then leaves everything as it was.
TEST_F(DefaultsFileTest, WhatStandsInTheWayIsNamedWithTheSystemsReason) {
  const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    std::string problem;  // DescribeProblem's line
  };
  const Case cases[] = {
      // Mode 444 binds root too, who passes every permission check.
      {"a read-only file", [&](const std::string& p) { std::ofstream(p) << kEarlierBytes; fs::permissions(p, readOnly); },
       "the file is read-only (Permission denied)"},
      {"a folder by that name", [](const std::string& p) { fs::create_directory(p); },
       "a folder has that name (Is a directory)"},
      {"a named pipe by that name", [](const std::string& p) { mkfifo(p.c_str(), 0666); },
       "it is no ordinary file"},
      {"a link to a read-only file", [&](const std::string& p) {
         std::ofstream(p + ".real") << kEarlierBytes;
         fs::permissions(p + ".real", readOnly);
         fs::create_symlink(fs::path(p).filename().string() + ".real", p);
       },
       "the file is read-only (Permission denied)"},
      {"a link loop", [](const std::string& p) { fs::create_symlink(fs::path(p).filename(), p); },
       "it cannot be looked at (Too many levels of symbolic links)"},
  };
  // Each case starts from an empty folder, because the previous case left a folder, a pipe or a
  // link at the path.
  for (const Case& c : cases) {
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    c.make(path_);
    // Taken before both calls, so the check at the end shows that the refused save added, removed
    // or replaced nothing.
    const auto before = FolderNames();
    const auto found = FindWriteProblem(path_);
    ASSERT_TRUE(found) << c.name;
    EXPECT_EQ(DescribeProblem(*found), c.problem) << c.name;
    WriteProblem problem;
    // The same problem must be found again at save time and reported through the out-parameter.
    EXPECT_EQ(SaveDefaultsRecord(kRecord, path_, &problem), SaveOutcome::CannotCreate) << c.name;
    EXPECT_EQ(DescribeProblem(problem), c.problem) << c.name;
    EXPECT_EQ(FolderNames(), before) << c.name;
  }
  // A parent folder that does not exist is a problem of its own, reported with the system's
  // reason.
  const auto missing = FindWriteProblem((folder_ / "missing" / "VELLORIN.DEF").string());
  ASSERT_TRUE(missing);
  EXPECT_EQ(DescribeProblem(*missing), "no file may be made in its folder (No such file or directory)");
}

// Root writes into any folder and any file, so these run as another user.
// The modes deny writing to the owner and to others alike, but leave a
// write bit on the file, so that only the access check can refuse it.
TEST_F(DefaultsFileTest, PermissionsOfTheFolderAndTheFileCount) {
  fs::create_directory(folder_ / "shut");
  fs::permissions(folder_ / "shut", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  WriteEarlierFile(fs::perms::owner_read | fs::perms::group_read | fs::perms::group_write | fs::perms::others_read);
  const std::string shut = (folder_ / "shut" / "VELLORIN.DEF").string();
  const std::string path = path_;
  EXPECT_TRUE(AsOrdinaryUser([&] {
    const auto inShut = FindWriteProblem(shut);
    const auto others = FindWriteProblem(path);
    // All three must hold in the child: the shut folder (0555) refuses a new file, the 0464 file
    // refuses this user, and the save is refused.
    return inShut && DescribeProblem(*inShut) == "no file may be made in its folder (Permission denied)" &&
           others && DescribeProblem(*others) == "the file may not be written (Permission denied)" &&
           SaveDefaultsRecord(kRecord, path) == SaveOutcome::CannotCreate;
  }));
  // Read back in the parent: the refused save left the earlier bytes untouched.
  EXPECT_EQ(Content(), kEarlierBytes);
}

// A linked defaults file is written where the link points; the link stays.
TEST_F(DefaultsFileTest, LinksAreWrittenThrough) {
  fs::create_directory(folder_ / "kept");
  struct Case {
    const char* name;
    std::string linkTarget;  // as the link holds it
    fs::path file;           // the file that must receive the record
    bool exists;
  };
  const Case cases[] = {
      {"relative link to a file", "kept/real.def", folder_ / "kept" / "real.def", true},
      {"absolute link to a file", (folder_ / "kept" / "abs.def").string(), folder_ / "kept" / "abs.def", true},
      {"link to a file not made yet", "kept/new.def", folder_ / "kept" / "new.def", false},
  };
  for (const Case& c : cases) {
    // fs::remove deletes only the link from the previous case, never its target, so targets pile
    // up in kept for the check at the end.
    fs::remove(path_);
    if (c.exists) {
      std::ofstream(c.file) << kEarlierBytes;
      // Mode 0600 must survive the save, as with an unlinked file.
      fs::permissions(c.file, fs::perms::owner_read | fs::perms::owner_write);
    }
    fs::create_symlink(c.linkTarget, path_);
    EXPECT_EQ(SaveDefaultsRecord(kRecord, path_), SaveOutcome::Saved) << c.name;
    // The link must still be a link with its target text unchanged, not replaced by a regular file
    // holding the record.
    EXPECT_TRUE(fs::is_symlink(path_)) << c.name;
    EXPECT_EQ(fs::read_symlink(path_).string(), c.linkTarget) << c.name;
    // The record must land in the target, including the not-yet-made target, which the save
    // therefore creates.
    std::ifstream in(c.file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), kRecordBytes) << c.name;
    if (c.exists) {
      EXPECT_EQ(fs::status(c.file).permissions(), fs::perms::owner_read | fs::perms::owner_write) << c.name;
    }
  }
  std::vector<std::string> kept;
  for (const auto& entry : fs::directory_iterator(folder_ / "kept")) kept.push_back(entry.path().filename());
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{"abs.def", "new.def", "real.def"}));  // no file left beside them
}

TEST_F(DefaultsFileTest, FailedWriteEndsWithTheReportAndKeepsTheEarlierFile) {
  WriteEarlierFile(fs::perms::owner_read | fs::perms::owner_write);
  // A file size limit below 21 bytes makes the write come up short.
  rlimit saved{};
  // The limit and the signal disposition are process-wide, so both are put back right after the
  // call and before any check, leaving later tests unlimited.
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 10;
  // Ignoring SIGXFSZ keeps the kernel from killing the process when the write crosses the limit;
  // the write then comes up short instead.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  const kit::ProgramEnded ended = WriteAndEnd(path_);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  // A short write ends the run with code 101 and the runtime-error line, and the earlier file
  // stays as it was.
  EXPECT_EQ(ended.exitCode, 101);
  EXPECT_EQ(ended.shellText, "Runtime error 101 at 0002:0110.\n");
  EXPECT_EQ(Content(), kEarlierBytes);
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"VELLORIN.DEF"});
}

TEST_F(DefaultsFileTest, SavedRunEndsOnAClearedScreenInTheStartingAttribute) {
  // A narrowed window, another attribute and leftover text, as the last question would leave them.
  kit::SetWindow(24, 8, 57, 18);
  kit::SetTextAttribute(0x7E);
  kit::Write("Are your choices all OK? Y/N Y");
  const kit::ProgramEnded ended = WriteAndEnd(path_, 0x1E);
  EXPECT_EQ(ended.exitCode, 0);
  EXPECT_EQ(ended.shellText, "kambrell: settings written to " + path_ + "\n");
  EXPECT_EQ(Content(), kRecordBytes);
  // The whole 80x25 screen, not just the window, must be blank in the starting attribute 0x1E
  // passed to WriteAndEnd.
  for (int row : {1, 8, 25}) {
    EXPECT_EQ(kit::ScreenRowText(row), std::string(80, ' '));
    EXPECT_EQ(kit::ScreenAttr(row, 40), 0x1E);
  }
  EXPECT_EQ(kit::CursorRow(), 1);
  EXPECT_EQ(kit::CursorColumn(), 1);
  // The window is restored to full width along with the cursor going home.
  EXPECT_EQ(kit::SaveWindowBounds().Right, 80);
}

TEST_F(DefaultsFileTest, CreateFailureLeavesTheMessagesAndTheReasonForTheShellAndFails) {
  // A folder at the path makes creating the file fail, and the folder must survive the attempt.
  fs::create_directory(path_);
  kit::SetWindow(24, 8, 57, 18);
  const kit::ProgramEnded ended = WriteAndEnd(path_);
  EXPECT_EQ(ended.exitCode, 1);
  EXPECT_EQ(ended.shellText,
            "Unable to write file VELLORIN.DEF.\nYou may be out of disk space.\n"
            "Reason: a folder has that name (Is a directory).\n");
  EXPECT_TRUE(fs::is_directory(path_));
}

}  // namespace
}  // namespace vellorin::defaults
