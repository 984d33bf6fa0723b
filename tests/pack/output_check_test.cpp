/*
 * Tests CheckOutput, which refuses an output path that is one of the protected inputs, a read-only
 * file or a folder. SetUp makes a folder per process under the temporary directory holding two
 * small files, and TearDown removes it whole. Refusal runs CheckOutput with three protected
 * entries and turns a thrown Failure into its message, or "" when the output is accepted. One test
 * walks the input reached by hard link, symlink and dotted path alongside outputs that pass; the
 * other checks that the message begins with the name the user gave.
 */
#include "pack/output_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "pack/failure.h"

namespace vellorin::pack {
namespace {

namespace fs = std::filesystem;

class OutputCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes that run at once from writing into, or
    // removing, each other's folder.
    folder_ = fs::temp_directory_path() / ("vellorin-output-check-" + std::to_string(getpid()));
    fs::create_directories(folder_);
    // in.txt is the protected input; "other" is an ordinary writable file that must pass.
    std::ofstream(Path("in.txt")) << "text";
    std::ofstream(Path("other")) << "other";
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string Path(const char* name) const { return (folder_ / name).string(); }

  // The message of the refusal, or "" when the output passes.
  std::string Refusal(const std::string& output) const {
    try {
      CheckOutput(output, {{"-", "standard input"}, {"", "nothing"}, {Path("in.txt"), "the text being packed"}});
    } catch (const Failure& failure) {
      // Every refusal must carry code 1; a Failure with another code still returns its message,
      // but the test fails.
      EXPECT_EQ(failure.code, 1);
      return failure.message;
    }
    return "";
  }

  fs::path folder_;
};

TEST_F(OutputCheckTest, InputsAndReadOnlyFilesAreNeverOutputs) {
  fs::create_hard_link(Path("in.txt"), Path("hard"));
  fs::create_symlink("in.txt", Path("soft"));
  fs::create_directory(Path("folder"));
  std::ofstream(Path("locked")) << "kept";
  // Read permission only, for owner, group and others alike, so the owner cannot open the file for
  // writing either.
  fs::permissions(Path("locked"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  struct Case {
    const char* name;
    std::string output;
    std::string refusal;  // a part of the message; empty: the output passes
  };
  const Case cases[] = {
      {"the input itself", Path("in.txt"), "is the text being packed itself"},
      {"a second name of the input", Path("hard"), "is the text being packed itself"},
      {"a link to the input", Path("soft"), "is the text being packed itself"},
      {"the input by another path", (folder_ / "." / "in.txt").string(), "is the text being packed itself"},
      // Mode 444 binds root too, who passes every permission check.
      {"a read-only file", Path("locked"), "read-only"},
      {"a folder", Path("folder"), "is a folder"},
      {"another writable file", Path("other"), ""},
      {"a new file", Path("new"), ""},
      {"a device", "/dev/null", ""},
  };
  for (const Case& c : cases) {
    const std::string refusal = Refusal(c.output);
    if (c.refusal.empty()) {
      EXPECT_EQ(refusal, "") << c.name;
    } else {
      EXPECT_NE(refusal.find(c.refusal), std::string::npos) << c.name << ": " << refusal;
      // A refusal must fit on one line: a newline anywhere in the message fails the case.
      EXPECT_EQ(refusal.find('\n'), std::string::npos) << c.name;
    }
  }
}

TEST_F(OutputCheckTest, MessagesNameTheOutputAsTheUserDid) {
  try {
    // The third argument is the name shown to the user, so the message names "letters/a" and not
    // the full path it resolves to.
    CheckOutput(Path("in.txt"), {{Path("in.txt"), "the viewer program"}}, "letters/a");
    ADD_FAILURE() << "accepted";
  } catch (const Failure& failure) {
    // rfind with position 0 returns 0 only when the message starts with the expected text.
    EXPECT_EQ(failure.message.rfind("letters/a: is the viewer program itself", 0), 0u) << failure.message;
  }
}

}  // namespace
}  // namespace vellorin::pack
