// vellorin-pack: puts a stub, a display-settings record, a password block and
// a text together into one self-displaying file.
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/defaults_record.h"
#include "common/elf_length.h"
#include "tools/defaults_check.h"
#include "tools/text_conversion.h"

namespace {

namespace fs = std::filesystem;
using namespace vellorin;

constexpr const char* kUsage =
    "Usage: vellorin-pack [OPTIONS] INPUT [-o OUTPUT]\n"
    "Makes OUTPUT a self-displaying file: run it to read INPUT in the terminal.\n"
    "INPUT is a text file, or - for standard input. OUTPUT defaults to INPUT\n"
    "without its extension.\n"
    "\n"
    "Options:\n"
    "  -o, --output FILE      the self-displaying file to write\n"
    "  --defaults FILE        display settings (21 bytes, as the defaults editor\n"
    "                         writes them); default: VELLORIN.DEF in the current\n"
    "                         folder when there is one, else built-in settings\n"
    "  --password-file FILE   protect the file with the first line of FILE\n"
    "  --ask-password         protect the file with a password typed twice\n"
    "  --raw                  append INPUT byte for byte, unconverted\n"
    "  --stub FILE            the viewer program to put in front\n"
    "  -h, --help             show this help\n"
    "  --version              show the version\n"
    "\n"
    "A UTF-8 text is turned into code page 437 and its line ends into CR LF.\n"
    "The password keeps casual readers out; it is stored in the file\n"
    "unencrypted, like the text itself.\n";

// Empty strings mean the option was not given; ParseArguments fills output from input when -o is
// absent.
struct Options {
  std::string input;
  std::string output;
  std::string defaultsFile;
  std::string passwordFile;
  std::string stub;
  bool askPassword = false;
  bool raw = false;
};

// An error that ends the tool: the message, and the exit code.
struct Failure {
  std::string message;
  // ParseArguments uses 2 for usage mistakes; other failures keep 1, and main returns it as the
  // exit code.
  int code = 1;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in;
  if (path == "-") {
    return std::string(std::istreambuf_iterator<char>(std::cin), {});
  }
  in.open(path, std::ios::binary);
  if (!in) throw Failure{path + ": " + std::strerror(errno)};
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) throw Failure{path + ": read error"};
  return bytes.str();
}

Options ParseArguments(int argc, char** argv) {
  Options options;
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Takes the word after the option at i and moves i past it, so the loop never sees the value as
  // an input; an option at the end without a value fails with code 2.
  auto value = [&](std::size_t& i) -> std::string {
    if (i + 1 >= args.size()) throw Failure{args[i] + " needs a value", 2};
    return args[++i];
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Help and version exit at once, so later words are never checked, but a mistake in an earlier
    // word is raised first.
    if (a == "-h" || a == "--help") {
      std::cout << kUsage;
      std::exit(0);
    } else if (a == "--version") {
      std::cout << "vellorin-pack " VELLORIN_VERSION "\n";
      std::exit(0);
    } else if (a == "-o" || a == "--output") {
      options.output = value(i);
    } else if (a == "--defaults") {
      options.defaultsFile = value(i);
    } else if (a == "--password-file") {
      options.passwordFile = value(i);
    } else if (a == "--ask-password") {
      options.askPassword = true;
    } else if (a == "--raw") {
      options.raw = true;
    } else if (a == "--stub") {
      options.stub = value(i);
    } else if (a == "--password" || a.rfind("--password=", 0) == 0) {
      throw Failure{"a password on the command line is visible to every user; use --password-file or --ask-password", 2};
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      throw Failure{"unknown option " + a + " (see --help)", 2};
    } else if (options.input.empty()) {
      options.input = a;
    } else {
      throw Failure{"more than one input: " + options.input + " and " + a, 2};
    }
  }
  if (options.input.empty()) throw Failure{"no input given (see --help)", 2};
  if (!options.passwordFile.empty() && options.askPassword) {
    throw Failure{"--password-file and --ask-password exclude each other", 2};
  }
  // Without -o the output is the input less its last extension: "notes.txt" gives "notes",
  // "a.tar.gz" gives "a.tar"; a name with no extension would come out equal to the input, so it is
  // refused.
  if (options.output.empty()) {
    if (options.input == "-") throw Failure{"reading standard input needs -o OUTPUT", 2};
    fs::path out(options.input);
    out.replace_extension();
    if (out == fs::path(options.input)) throw Failure{"the input has no extension; name the output with -o", 2};
    options.output = out.string();
  }
  return options;
}

std::string DefaultsRecordBytes(const Options& options) {
  std::string path = options.defaultsFile;
  if (path.empty() && fs::exists("VELLORIN.DEF")) path = "VELLORIN.DEF";
  if (path.empty()) return {ExampleRecordBytes.begin(), ExampleRecordBytes.end()};
  const std::string bytes = ReadFile(path);
  // A file of any other length is refused before its bytes are copied into a record.
  if (bytes.size() != DefaultsRecordSize) {
    throw Failure{path + ": a settings file holds exactly 21 bytes, this one " + std::to_string(bytes.size())};
  }
  DefaultsRecord record;
  std::memcpy(&record, bytes.data(), sizeof record);
  // Warnings go to standard error and do not stop packing; the file's bytes are what gets packed.
  for (const std::string& warning : pack::CheckDefaults(record)) {
    std::cerr << "vellorin-pack: warning: " << path << ": " << warning << "\n";
  }
  return bytes;
}

// Reads a line from the terminal without showing it.
std::string AskHidden(int fd, const char* prompt) {
  [[maybe_unused]] auto w = write(fd, prompt, std::strlen(prompt));
  termios saved{};
  const bool isTerminal = tcgetattr(fd, &saved) == 0;
  if (isTerminal) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(fd, TCSAFLUSH, &quiet);
  }
  std::string line;
  char c;
  while (read(fd, &c, 1) == 1 && c != '\n') line.push_back(c);
  if (isTerminal) tcsetattr(fd, TCSAFLUSH, &saved);
  w = write(fd, "\n", 1);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// With neither option set the password stays empty, and Run writes a block whose length byte is 0.
std::string Password(const Options& options) {
  std::string password;
  if (!options.passwordFile.empty()) {
    const std::string text = ReadFile(options.passwordFile);
    // Only the first line; without a newline the whole file is the password, and a CR before the
    // LF is dropped.
    password = text.substr(0, text.find('\n'));
    if (!password.empty() && password.back() == '\r') password.pop_back();
  } else if (options.askPassword) {
    // /dev/tty rather than standard input, so the prompt still works when the text comes from "-".
    const int tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (tty < 0) throw Failure{"--ask-password needs a terminal"};
    password = AskHidden(tty, "Password: ");
    const std::string again = AskHidden(tty, "Password again: ");
    close(tty);
    if (password != again) throw Failure{"the two passwords differ"};
  }
  // Run stores this length in one byte at the head of the password block.
  if (password.size() > MaxPasswordLength) {
    throw Failure{"a password has at most 20 characters; this one has " + std::to_string(password.size())};
  }
  return password;
}

std::string FindStub(const Options& options) {
  if (!options.stub.empty()) return options.stub;
  std::error_code ec;
  // If the /proc link cannot be read, both lookups are skipped and the failure below is raised.
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // Relative to the tool's folder, ../libexec/vellorin/vellorin is tried first, then vellorin
    // beside the tool.
    const fs::path installed = self.parent_path() / ".." / "libexec" / "vellorin" / "vellorin";
    if (fs::exists(installed)) return installed.string();
    const fs::path built = self.parent_path() / "vellorin";
    if (fs::exists(built)) return built.string();
  }
  throw Failure{"no viewer program found beside the tool; name one with --stub"};
}

std::string StubBytes(const std::string& path) {
  const std::string bytes = ReadFile(path);
  const auto length = ElfFileLength(path);
  if (!length) throw Failure{path + ": not a viewer program (no ELF executable)"};
  // A longer file than its ELF headers describe carries data after the program, as a file this
  // tool wrote would.
  if (*length != static_cast<std::int64_t>(bytes.size())) {
    throw Failure{path + ": has " + std::to_string(bytes.size() - *length) +
                  " bytes appended; give the plain viewer program, not a self-displaying file"};
  }
  return bytes;
}

// Writes beside the output and renames into place, so no partial file is
// ever left under the output's name.
void WriteAtomically(const std::string& output, const std::string& bytes) {
  const fs::path target(output);
  // A bare name has no parent: "out/doc" gives "out/.doc.XXXXXX", "doc" gives "./.doc.XXXXXX";
  // staying in the target's folder keeps the rename on one file system.
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string temp = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  // mkstemp fills in the XXXXXX in place, so the string must be writable.
  const int fd = mkstemp(temp.data());
  if (fd < 0) throw Failure{output + ": " + std::strerror(errno)};
  auto fail = [&](const std::string& what) {
    // errno is saved first because close and unlink may change it.
    const std::string reason = std::strerror(errno);
    close(fd);
    unlink(temp.c_str());
    throw Failure{output + ": " + what + ": " + reason};
  };
  std::string_view rest = bytes;
  // write may take fewer bytes than asked or be interrupted by a signal; the loop resumes from
  // what is left.
  while (!rest.empty()) {
    const ssize_t n = write(fd, rest.data(), rest.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("write");
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  // 0755 makes the result executable, since running it shows the text.
  if (fchmod(fd, 0755) != 0) fail("chmod");
  // The data reaches the disk before the rename, so a crash leaves either the old output or the
  // complete new one.
  if (fsync(fd) != 0) fail("sync");
  // Handled here rather than through fail, which would close the descriptor again.
  if (close(fd) != 0) {
    const std::string reason = std::strerror(errno);
    unlink(temp.c_str());
    throw Failure{output + ": close: " + reason};
  }
  if (rename(temp.c_str(), output.c_str()) != 0) {
    const std::string reason = std::strerror(errno);
    unlink(temp.c_str());
    throw Failure{output + ": " + reason};
  }
}

int Run(int argc, char** argv) {
  const Options options = ParseArguments(argc, argv);
  const std::string record = DefaultsRecordBytes(options);
  const std::string password = Password(options);
  // Settings, password and viewer are settled before the text is read, so their errors come before
  // a possibly long read of standard input.
  const std::string stub = StubBytes(FindStub(options));
  std::string text = ReadFile(options.input);
  if (!options.raw) {
    pack::ConvertedText converted = pack::ConvertText(text);
    if (converted.replaced > 0) {
      std::cerr << "vellorin-pack: warning: " << converted.replaced
                << " character(s) have no equivalent in the viewer's character set and were replaced by '?'\n";
    }
    text = std::move(converted.bytes);
  }
  // Byte 0 holds the password's length, the password follows, the rest stays 0: "abc" gives 3,
  // 'a', 'b', 'c', then zeros.
  std::string block(PasswordBlockSize, '\0');
  block[0] = static_cast<char>(password.size());
  block.replace(1, password.size(), password);
  // Viewer program, settings record, password block and text, in this order.
  WriteAtomically(options.output, stub + record + block + text);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const Failure& failure) {
    std::cerr << "vellorin-pack: " << failure.message << "\n";
    return failure.code;
  } catch (const std::exception& e) {
    std::cerr << "vellorin-pack: " << e.what() << "\n";
    return 1;
  }
}
