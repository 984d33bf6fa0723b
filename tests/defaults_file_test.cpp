/*
 * Tests the saving of a defaults record to a file in a fresh per-process temporary folder, and the
 * run that writes it and then ends. Each test compares the file's bytes with the expected record,
 * its permission bits, and the folder listing, which must hold only the one name afterwards.
 * WriteAndEnd turns the kit::ProgramEnded thrown at the end of a run into a value, so that the
 * exit code, the shell text and the screen left behind can be checked. AsOrdinaryUser reruns a
 * permission check in a forked child without root rights, since root ignores file modes.
 */
#include "defaults/defaults_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "common/screen_kit.h"
#include "common/test_backend.h"

namespace vellorin::defaults {
namespace {

namespace fs = std::filesystem;

// The record every test saves; kRecordBytes is the exact content a save of it must leave in the
// file.
constexpr DefaultsRecord kRecord = {0x1F, 2,    18,   63,  5,    21,  24,   57,  8,    18, 2,
                                    2,    0x71, 0x17, 'A', 0x10, 'B', 0x11, 'C', 0x12, 'D'};
const std::string kRecordBytes =
    "\x1F\x02\x12\x3F\x05\x15\x18\x39\x08\x12\x02\x02\x71\x17"
    "A\x10"
    "B\x11"
    "C\x12"
    "D";
// Longer than the record, so any tail of it left behind by a save would show up in Content().
const std::string kEarlierBytes = "earlier defaults, longer than a record";

class DefaultsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes running at the same time out of each other's
    // folders.
    folder_ = fs::temp_directory_path() / ("kambrell-file-test-" + std::to_string(getpid()));
    fs::create_directories(folder_);
    // Open to every user, so the test can also run as another one.
    fs::permissions(folder_, fs::perms::all);
    path_ = (folder_ / "VELLORIN.DEF").string();
    kit::Start(backend);
  }

  void TearDown() override { fs::remove_all(folder_); }

  void WriteEarlierFile(fs::perms perms) {
    std::ofstream(path_, std::ios::binary) << kEarlierBytes;
    fs::permissions(path_, perms);
  }

  std::string Content() const {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Every name in the folder: no file may be left behind beside the defaults.
  std::vector<std::string> FolderNames() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_))
      names.push_back(entry.path().filename().string());
    return names;
  }

  // If the call returns instead of throwing, a ProgramEnded with exit code -1 comes back, so the
  // expectations on it fail visibly.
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
  if (geteuid() != 0) return check();
  // The child gives up the group id before the user id, because once the user id is dropped setgid
  // is no longer permitted; its exit status carries the check's result back to the parent.
  const pid_t child = fork();
  if (child == 0) {
    const bool dropped = setgid(65534) == 0 && setuid(65534) == 0;
    _exit(dropped && check() ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(DefaultsFileTest, NewFileHoldsExactlyTheRecord) {
  EXPECT_EQ(SaveDefaultsRecord(kRecord, path_), SaveOutcome::Saved);
  EXPECT_EQ(Content(), kRecordBytes);
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"VELLORIN.DEF"});
  // umask can only be read by setting it, so it is set to 0 and put straight back; with a mask of
  // 022 the new file must be 0644.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(static_cast<mode_t>(fs::status(path_).permissions()), 0666 & ~mask);
}

TEST_F(DefaultsFileTest, EarlierFileReplacedCompletelyKeepingItsMode) {
  WriteEarlierFile(fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(SaveDefaultsRecord(kRecord, path_), SaveOutcome::Saved);
  EXPECT_EQ(Content(), kRecordBytes);
  EXPECT_EQ(fs::status(path_).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"VELLORIN.DEF"});
}

TEST_F(DefaultsFileTest, ReadOnlyEarlierFileCannotBeReplaced) {
  WriteEarlierFile(fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::string path = path_;
  // Run as an ordinary user, because root could write the read-only file and the save would
  // succeed.
  EXPECT_TRUE(AsOrdinaryUser([&] { return SaveDefaultsRecord(kRecord, path) == SaveOutcome::CannotCreate; }));
  EXPECT_EQ(Content(), kEarlierBytes);
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"VELLORIN.DEF"});
}

TEST_F(DefaultsFileTest, NoPlaceToCreateTheFile) {
  fs::create_directory(path_);  // a folder by that name
  EXPECT_EQ(SaveDefaultsRecord(kRecord, path_), SaveOutcome::CannotCreate);
  // A path whose parent folder does not exist cannot be created either.
  EXPECT_EQ(SaveDefaultsRecord(kRecord, (folder_ / "missing" / "VELLORIN.DEF").string()),
            SaveOutcome::CannotCreate);
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"VELLORIN.DEF"});
}

TEST_F(DefaultsFileTest, FailedWriteEndsWithTheReportAndKeepsTheEarlierFile) {
  WriteEarlierFile(fs::perms::owner_read | fs::perms::owner_write);
  // A file size limit below 21 bytes makes the write come up short.
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 10;
  // Ignoring SIGXFSZ makes a write past the limit come back short instead of killing the test
  // process; the limit and the old handler are restored right after the run.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  const kit::ProgramEnded ended = WriteAndEnd(path_);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(ended.exitCode, 101);
  EXPECT_EQ(ended.shellText, "Runtime error 101 at 0002:0110.\n");
  EXPECT_EQ(Content(), kEarlierBytes);
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"VELLORIN.DEF"});
}

TEST_F(DefaultsFileTest, SavedRunEndsOnAClearedScreenInTheStartingAttribute) {
  kit::SetWindow(24, 8, 57, 18);
  kit::SetTextAttribute(0x7E);
  kit::Write("Are your choices all OK? Y/N Y");
  // The window, text attribute and text set up before the run must all be gone: the end clears the
  // full 80-column screen in the attribute passed in, not the one in use.
  const kit::ProgramEnded ended = WriteAndEnd(path_, 0x1E);
  EXPECT_EQ(ended.exitCode, 0);
  EXPECT_EQ(ended.shellText, "");
  EXPECT_EQ(Content(), kRecordBytes);
  for (int row : {1, 8, 25}) {
    EXPECT_EQ(kit::ScreenRowText(row), std::string(80, ' '));
    EXPECT_EQ(kit::ScreenAttr(row, 40), 0x1E);
  }
  EXPECT_EQ(kit::CursorRow(), 1);
  EXPECT_EQ(kit::CursorColumn(), 1);
  EXPECT_EQ(kit::SaveWindowBounds().Right, 80);
}

TEST_F(DefaultsFileTest, CreateFailureLeavesTheTwoMessagesForTheShell) {
  fs::create_directory(path_);
  kit::SetWindow(24, 8, 57, 18);
  // The folder at the file's path makes creation fail; the run still ends with exit code 0 and
  // leaves two lines for the shell.
  const kit::ProgramEnded ended = WriteAndEnd(path_);
  EXPECT_EQ(ended.exitCode, 0);
  EXPECT_EQ(ended.shellText, "Unable to write file VELLORIN.DEF.\nYou may be out of disk space.\n");
  EXPECT_TRUE(fs::is_directory(path_));
}

}  // namespace
}  // namespace vellorin::defaults
