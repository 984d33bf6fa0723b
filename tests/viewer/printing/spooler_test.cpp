// The spooler printer against small shell scripts standing in for lp: what
// they get, what they may see of the stub, and every way they can fail.
#include "viewer/printing/posix/spooler.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include "kit/pc_keys.h"
#include "kit/screen.h"
#include "kit/test/backend.h"
#include "tests/file_contents.h"
#include "viewer/printing/printout.h"

namespace vellorin::stub {
namespace {

namespace fs = std::filesystem;

using vellorin::testing::ReadFile;

constexpr std::int64_t kTextStart = 100;
const CodeCharSet kCodes = {'~', '+', '{', '}'};

class SpoolerPrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::Start(backend);
    folder = vellorin::testing::MakeTemporaryFolder("vellorin-spooler");
    ASSERT_FALSE(folder.empty());
  }
  void TearDown() override { fs::remove_all(folder); }

  // A fake spooler: body runs under /bin/sh with $D the test folder.
  std::string Script(const std::string& name, const std::string& body) {
    const fs::path path = folder / name;
    std::ofstream(path) << "#!/bin/sh\nD='" << folder.string() << "'\n" << body << "\n";
    fs::permissions(path, fs::perms::owner_all);
    return path.string();
  }

  // A document of n numbered paragraphs, and the bytes a printer gets for it.
  std::string Document(int paragraphs) {
    std::string text;
    for (int i = 1; i <= paragraphs; ++i) text += "Paragraph ~" + std::to_string(i) + " \x82\xC4\r\n";
    const fs::path path = folder / "document.exe";
    std::ofstream(path, std::ios::binary) << std::string(kTextStart, 'S') << text;
    return path.string();
  }
  std::string Printout(const std::string& document, PrinterText text = PrinterText::Utf8) {
    MemoryPrinter memory(text);
    PrintDocument(memory, document, kTextStart, false, kCodes);
    return memory.bytes;
  }

  // Prints document on the program, closing the printer on a whole
  // printout and cancelling it on one cancelled; the report of a run that
  // ended, if any.
  std::optional<kit::ProgramEnded> PrintOn(const std::string& program,
                                           const std::vector<std::string>& arguments,
                                           const std::string& document, bool showProgress = false) {
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    try {
      SpoolerPrinter printer(program.c_str(), argv.data());
      if (PrintDocument(printer, document, kTextStart, showProgress, kCodes) == PrintOutcome::Printed) {
        printer.Close();
      } else {
        printer.Cancel();
      }
    } catch (const kit::ProgramEnded& ended) {
      return ended;
    }
    return std::nullopt;
  }

  kit::TestBackend backend;
  fs::path folder;
};

// The spooler gets exactly the UTF-8 form of the device's bytes and reaches
// the end of its input; a program runs with the arguments it is given, a
// command line through sh -c; the signals the printout changes are handed
// back.
TEST_F(SpoolerPrinterTest, SpoolerGetsTheDevicePrintoutAndItsEnd) {
  const std::string lp = Script("lp", R"sh(printf '%s\n' "$#" "$@" > "$D/args"
cat > "$D/job" && echo done > "$D/eof"
echo "request id is office-42 (1 file(s))")sh");
  const std::string document = Document(120);  // three pages
  struct Case {
    const char* name;
    std::string program;
    std::vector<std::string> arguments;
    std::string args;
  };
  const Case cases[] = {
      {"a program", lp, {"lp", "-t", "my notes"}, "2\n-t\nmy notes\n"},
      {"a command line", "/bin/sh", {"sh", "-c", "'" + lp + "' -d 'my office'"},
       "2\n-d\nmy office\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(folder / "eof");
    EXPECT_EQ(PrintOn(c.program, c.arguments, document), std::nullopt);
    EXPECT_EQ(ReadFile(folder / "job"), Printout(document));
    EXPECT_NE(ReadFile(folder / "job"), Printout(document, PrinterText::CodePage));
    EXPECT_EQ(ReadFile(folder / "eof"), "done\n");
    EXPECT_EQ(ReadFile(folder / "args"), c.args);
    EXPECT_EQ(backend.shellText, "");  // what it said on success stays hidden
  }
  struct sigaction pipe {};
  struct sigaction child {};
  struct sigaction size {};
  sigaction(SIGPIPE, nullptr, &pipe);
  sigaction(SIGCHLD, nullptr, &child);
  sigaction(SIGXFSZ, nullptr, &size);
  EXPECT_EQ(pipe.sa_handler, SIG_DFL);
  EXPECT_EQ(child.sa_handler, SIG_DFL);
  EXPECT_EQ(size.sa_handler, SIG_DFL);
}

// Each way a spooler can fail ends the run with its code and site, after
// what it said, which the shell shows once the terminal is back.
TEST_F(SpoolerPrinterTest, FailingSpoolerEndsTheRunAfterItsMessage) {
  struct Case {
    const char* name;
    std::string body;  // "" for a program that is not there
    bool executable;
    std::string shellText;
  };
  const Case cases[] = {
      {"exits 1 without reading", "echo 'lp: Error - no default destination available.' >&2; exit 1",
       true, "lp: Error - no default destination available.\nRuntime error 152 at 0007:0038.\n"},
      {"exits 1 after reading everything", "cat > /dev/null; echo 'lp: printer stopped'; exit 1",
       true, "lp: printer stopped\nRuntime error 152 at 0007:0038.\n"},
      {"dies of a signal", "head -c 100 > /dev/null; kill -TERM $$", true,
       "lp: Terminated\nRuntime error 152 at 0007:0038.\n"},
      {"reads a little and ends well", "head -c 100 > /dev/null; echo 'lp: enough'", true,
       "lp: enough\nRuntime error 160 at 0007:0024.\n"},
      {"cannot be run", "cat > /dev/null", false,
       "lp: Permission denied\nRuntime error 152 at 0007:0038.\n"},
      {"not there", "", true, "lp: No such file or directory\nRuntime error 152 at 0007:0038.\n"},
      {"says something in UTF-8 and controls",
       "printf 'lp: Drucker \\303\\274berlastet \\033[31m\\342\\230\\203\\r\\n'; exit 2", true,
       "lp: Drucker \x81" "berlastet [31m?\nRuntime error 152 at 0007:0038.\n"},
  };
  const std::string document = Document(5000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kit::Start(backend);
    backend.shellText.clear();
    const std::string program = c.body.empty() ? (folder / "none").string() : Script("lp", c.body);
    if (!c.executable) fs::permissions(program, fs::perms::owner_read | fs::perms::owner_write);
    const std::optional<kit::ProgramEnded> ended = PrintOn(program, {"lp"}, document);
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(ended->shellText, c.shellText);
    EXPECT_EQ(ended->exitCode, std::stoi(c.shellText.substr(c.shellText.rfind("error ") + 6, 3)));
  }
}

// A printout that does not reach its end never starts the spooler, so it
// queues nothing: cancelled with Esc, broken off with Ctrl-Break, or failed
// because its file cannot grow.
TEST_F(SpoolerPrinterTest, ABrokenOffPrintoutNeverStartsTheSpooler) {
  const std::string document = Document(5000);  // more than one piece of the file
  const std::string lp = Script("lp", R"sh(echo ran > "$D/ran"; cat > /dev/null)sh");
  struct Case {
    const char* name;
    std::optional<std::uint16_t> key;  // typed before the printout starts
    rlim_t fileSizeLimit;                // RLIM_INFINITY for none
    std::optional<int> exitCode;         // nothing: cancelled, and the run goes on
  };
  const Case cases[] = {
      {"Esc", keys::Esc, RLIM_INFINITY, std::nullopt},
      {"Ctrl-Break", keys::CtrlBreak, RLIM_INFINITY, 255},
      {"a file that cannot grow", std::nullopt, 20000, 101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kit::Start(backend);
    if (c.key) backend.TypeAhead(*c.key);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limit = saved;
    limit.rlim_cur = c.fileSizeLimit;
    setrlimit(RLIMIT_FSIZE, &limit);
    const std::optional<kit::ProgramEnded> ended = PrintOn(lp, {"lp"}, document, c.key.has_value());
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(ended ? std::optional<int>(ended->exitCode) : std::nullopt, c.exitCode);
    usleep(100000);  // time for a spooler, had it started, to leave its mark
    EXPECT_FALSE(fs::exists(folder / "ran"));
  }
  struct sigaction size {};
  sigaction(SIGXFSZ, nullptr, &size);
  EXPECT_EQ(size.sa_handler, SIG_DFL);
}

// A spooler that talks a lot before it reads a byte: the stub drains its
// output while it writes, so neither waits on the other for ever.
TEST_F(SpoolerPrinterTest, ChattySpoolerDoesNotDeadlock) {
  const std::string lp =
      Script("lp", R"sh(head -c 300000 /dev/zero | tr '\0' x >&2; cat > "$D/job"; head -c 300000 /dev/zero)sh");
  const std::string document = Document(5000);
  EXPECT_EQ(PrintOn(lp, {"lp"}, document), std::nullopt);
  EXPECT_EQ(ReadFile(folder / "job"), Printout(document));
}

// The spooler sees no descriptor of the stub's and has no terminal: a
// session of its own, standard input the printout's file, which no folder
// lists, output and errors a pipe. Looked at from outside while it runs,
// once the script has become a plain program.
TEST_F(SpoolerPrinterTest, SpoolerInheritsNothingOfTheTerminal) {
  const int leaked = dup(STDOUT_FILENO);  // would be inherited without close-on-exec
  ASSERT_GE(leaked, 0);
  const std::string command = "echo $$ > '" + (folder / "pid").string() + "'; exec sleep 2";
  const char* const argv[] = {"sh", "-c", command.c_str(), nullptr};
  SpoolerPrinter printer("/bin/sh", argv);
  std::thread handOver([&printer] { printer.Close(); });
  const fs::path proc = [&] {
    for (int i = 0; i < 150; ++i) {
      const std::string pid = ReadFile(folder / "pid");
      if (!pid.empty() && pid.back() == '\n') {
        const fs::path path = "/proc/" + pid.substr(0, pid.size() - 1);
        std::error_code error;
        if (fs::read_symlink(path / "exe", error).filename() == "sleep") return path;
      }
      usleep(10000);
    }
    return fs::path();
  }();
  std::vector<std::string> descriptors;
  std::string input;
  std::string stat;
  if (!proc.empty()) {
    for (const auto& entry : fs::directory_iterator(proc / "fd")) {
      std::string descriptor = entry.path().filename().string();
      if (descriptor != "0") descriptor.append(" ").append(fs::read_symlink(entry.path()).string(), 0, 5);
      descriptors.push_back(descriptor);
    }
    input = fs::read_symlink(proc / "fd" / "0").string();
    stat = ReadFile(proc / "stat");
  }
  handOver.join();
  close(leaked);
  ASSERT_FALSE(proc.empty()) << "the spooler never ran";
  std::sort(descriptors.begin(), descriptors.end());
  EXPECT_EQ(descriptors, (std::vector<std::string>{"0", "1 pipe:", "2 pipe:"}));
  EXPECT_TRUE(input.ends_with(" (deleted)") || input.starts_with("/memfd:")) << input;
  std::istringstream fields(stat);
  std::string pid, name, state, parent, group, session, terminal;
  fields >> pid >> name >> state >> parent >> group >> session >> terminal;
  EXPECT_EQ(session, pid);
  EXPECT_EQ(terminal, "0");
}

}  // namespace
}  // namespace vellorin::stub
