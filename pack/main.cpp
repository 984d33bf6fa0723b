// vellorin-pack: puts a stub, a display-settings record, a password block and
// a text together into one self-displaying file; and describes, checks,
// takes apart and brings up to date the self-displaying files already made.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "format/defaults_record.h"
#include "format/page.h"
#include "pack/code_characters.h"
#include "pack/defaults_check.h"
#include "pack/failure.h"
#include "pack/file_commands.h"
#include "pack/inputs.h"
#include "pack/interruption.h"
#include "pack/output_check.h"
#include "pack/packed_file.h"
#include "pack/password.h"
#include "pack/replacement_file.h"
#include "pack/text.h"
#include "pack/viewer_arch.h"
#include "pack/viewer_check.h"

namespace {

namespace fs = std::filesystem;
using namespace vellorin;
using pack::Failure;

constexpr const char* kUsage =
    "Usage: vellorin-pack [OPTIONS] INPUT [-o OUTPUT]\n"
    "       vellorin-pack --info FILE\n"
    "       vellorin-pack --verify FILE...\n"
    "       vellorin-pack --extract FILE [-o TEXT] [--defaults-out DEF] [--raw]\n"
    "       vellorin-pack --update FILE... [--stub STUB | --arch NAME]\n"
    "Makes OUTPUT a self-displaying file: run it to read INPUT in the terminal.\n"
    "INPUT is a text file, or - for standard input. OUTPUT defaults to INPUT\n"
    "without its extension (with .exe for Windows, .html for a web page), and\n"
    "then never replaces a file that is no self-displaying file; -o - writes to\n"
    "standard output.\n"
    "\n"
    "Options:\n"
    "  -o, --output FILE      the self-displaying file to write\n"
    "  --defaults FILE        display settings (21 bytes, as the defaults editor\n"
    "                         writes them); default: VELLORIN.DEF in the current\n"
    "                         folder when there is one, else built-in settings\n"
    "  --codes XXXX           the colour code characters of colours 1 to 4 (one\n"
    "                         to four printable characters), or none: every\n"
    "                         character of the text is then shown\n"
    "  --password-file FILE   protect the file with the first line of FILE\n"
    "                         (at most 20 bytes)\n"
    "  --ask-password         protect the file with a password typed twice\n"
    "  --raw                  append INPUT byte for byte, unconverted\n"
    "  --encoding NAME        INPUT is written in NAME (LATIN1, WINDOWS-1252,\n"
    "                         UTF-16...), not UTF-8; iconv --list names them\n"
    "  --charset SET          the document's character set: cp437 (a character\n"
    "                         it lacks becomes '?') or utf-8; default: cp437\n"
    "                         when every character of INPUT has its place\n"
    "                         there or the viewer shows nothing else, else\n"
    "                         utf-8\n"
    "  --stub FILE            the viewer program to put in front\n"
    "  --arch NAME            the viewer for another machine: amd64, arm64, armhf,\n"
    "                         i386, riscv64 or s390x (or what uname -m says there:\n"
    "                         x86_64, aarch64, armv7l...), or win64 (windows) for\n"
    "                         Windows, or web (html) for one web page that any\n"
    "                         browser shows, in any case; default: this machine's\n"
    "  -h, --help             show this help\n"
    "  --version              show the version\n"
    "\n"
    "Files already made:\n"
    "  --info FILE            what FILE holds: its viewer, version, SHA-256 digest\n"
    "                         and whether it is genuine, the display settings,\n"
    "                         whether a password protects it, the length of its\n"
    "                         text\n"
    "  --verify FILE...       whether each FILE holds a genuine viewer, one line a\n"
    "                         file; exit status 0 only when all do. Nothing is run.\n"
    "  --extract FILE         write FILE's text back as UTF-8 with LF line ends\n"
    "                         (to standard output, or to -o TEXT); --raw writes\n"
    "                         the bytes as stored; --defaults-out DEF writes its\n"
    "                         21-byte settings; a protected FILE needs its\n"
    "                         password (--password-file or --ask-password)\n"
    "  --update FILE...       put the current viewer (or --stub STUB) in front of\n"
    "                         each FILE, keeping its settings, password, text and\n"
    "                         architecture (unless --arch NAME)\n"
    "\n"
    "Examples:\n"
    "  vellorin-pack notes.txt --defaults VELLORIN.DEF\n"
    "  vellorin-pack --verify received/*\n"
    "  vellorin-pack --arch win64 notes.txt\n"
    "  vellorin-pack --arch web notes.txt\n"
    "  vellorin-pack --info notes\n"
    "  vellorin-pack --extract notes -o notes.txt --defaults-out notes.def\n"
    "  vellorin-pack --update notes letters/*\n"
    "\n"
    "A text in any script is packed as UTF-8 in composed form (NFC), one that\n"
    "code page 437 holds as code page 437, as always; with --charset cp437,\n"
    "typographic characters the set lacks become their usual stand-ins and\n"
    "others '?'. Line ends (LF, CR or CR LF) become CR LF; a TAB inside a line\n"
    "becomes spaces to the next multiple of 8 columns, and a text gets a final\n"
    "line end when it has none. A warning names every character the reader\n"
    "will not see: those replaced, and the colour code characters, which\n"
    "switch colours instead of showing.\n"
    "The password keeps casual readers out; it is stored in the file\n"
    "unencrypted, like the text itself.\n";

enum class Command { Pack, Info, Verify, Extract, Update };

struct Options {
  Command command = Command::Pack;
  std::vector<std::string> files;  // the input to pack, or the files to look after
  std::string output;
  std::string defaultsFile;
  std::string defaultsOut;
  std::string passwordFile;
  std::string stub;
  std::string encoding;
  std::string arch;
  std::string codes;  // --codes as given; empty: the settings' own
  pack::PackCharset charset = pack::PackCharset::Auto;
  bool charsetGiven = false;
  bool askPassword = false;
  bool raw = false;
};

const char* CommandName(Command command) {
  switch (command) {
    case Command::Pack:
      return "packing";
    case Command::Info:
      return "--info";
    case Command::Verify:
      return "--verify";
    case Command::Extract:
      return "--extract";
    case Command::Update:
      return "--update";
  }
  return "";
}

void SetCommand(Options& options, Command command, const std::string& flag) {
  if (options.command != Command::Pack)
    throw Failure{flag + " and " + CommandName(options.command) + " exclude each other", 2};
  options.command = command;
}

// Each command takes only the options that mean something to it.
void CheckCombination(const Options& o) {
  struct Use {
    const char* name;
    bool given;
    bool allowed;
  };
  const Command c = o.command;
  const Use uses[] = {
      {"-o", !o.output.empty(), c == Command::Pack || c == Command::Extract},
      {"--defaults", !o.defaultsFile.empty(), c == Command::Pack},
      {"--defaults-out", !o.defaultsOut.empty(), c == Command::Extract},
      {"--password-file", !o.passwordFile.empty(), c == Command::Pack || c == Command::Extract},
      {"--ask-password", o.askPassword, c == Command::Pack || c == Command::Extract},
      {"--raw", o.raw, c == Command::Pack || c == Command::Extract},
      {"--encoding", !o.encoding.empty(), c == Command::Pack},
      {"--codes", !o.codes.empty(), c == Command::Pack},
      {"--charset", o.charsetGiven, c == Command::Pack},
      {"--stub", !o.stub.empty(), c == Command::Pack || c == Command::Update},
      {"--arch", !o.arch.empty(), c == Command::Pack || c == Command::Update},
  };
  for (const Use& use : uses) {
    if (use.given && !use.allowed)
      throw Failure{std::string(use.name) + " does not go with " + CommandName(c), 2};
  }
  if (!o.stub.empty() && !o.arch.empty()) throw Failure{"--stub and --arch exclude each other", 2};
  if (!o.passwordFile.empty() && o.askPassword) {
    throw Failure{"--password-file and --ask-password exclude each other", 2};
  }
  if (o.raw && !o.encoding.empty()) throw Failure{"--raw and --encoding exclude each other", 2};
  if (o.raw && o.charsetGiven) throw Failure{"--raw and --charset exclude each other", 2};
  if (o.files.empty()) throw Failure{"no input given (see --help)", 2};
  if (c != Command::Update && c != Command::Verify && o.files.size() > 1) {
    throw Failure{"more than one input: " + o.files[0] + " and " + o.files[1], 2};
  }
}

pack::PackCharset ParseCharset(const std::string& name) {
  std::string lower;
  for (const char c : name) lower.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
  if (lower == "cp437" || lower == "437") return pack::PackCharset::CodePage437;
  if (lower == "utf-8" || lower == "utf8") return pack::PackCharset::Utf8;
  throw Failure{"--charset takes cp437 or utf-8, not " + name, 2};
}

Options ParseArguments(int argc, char** argv) {
  Options options;
  const std::vector<std::string> args(argv + 1, argv + argc);
  auto value = [&](std::size_t& i) -> std::string {
    if (i + 1 >= args.size()) throw Failure{args[i] + " needs a value", 2};
    return args[++i];
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-h" || a == "--help") {
      std::cout << kUsage;
      std::exit(0);
    } else if (a == "--version") {
      std::cout << "vellorin-pack " VELLORIN_VERSION "\n";
      std::exit(0);
    } else if (a == "--info") {
      SetCommand(options, Command::Info, a);
    } else if (a == "--verify") {
      SetCommand(options, Command::Verify, a);
    } else if (a == "--extract") {
      SetCommand(options, Command::Extract, a);
    } else if (a == "--update") {
      SetCommand(options, Command::Update, a);
    } else if (a == "-o" || a == "--output") {
      options.output = value(i);
    } else if (a == "--defaults") {
      options.defaultsFile = value(i);
    } else if (a == "--defaults-out") {
      options.defaultsOut = value(i);
    } else if (a == "--password-file") {
      options.passwordFile = value(i);
    } else if (a == "--ask-password") {
      options.askPassword = true;
    } else if (a == "--raw") {
      options.raw = true;
    } else if (a == "--stub") {
      options.stub = value(i);
    } else if (a == "--encoding") {
      options.encoding = value(i);
    } else if (a == "--charset") {
      options.charset = ParseCharset(value(i));
      options.charsetGiven = true;
    } else if (a == "--arch") {
      // No value and an empty one are the same mistake, with the same answer.
      if (i + 1 >= args.size() || args[i + 1].empty()) throw Failure{pack::UnknownArchMessage(""), 2};
      options.arch = value(i);
    } else if (a == "--codes") {
      options.codes = value(i);
    } else if (a == "--password" || a.rfind("--password=", 0) == 0) {
      throw Failure{
          "a password on the command line is visible to every user; use --password-file or --ask-password",
          2};
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      throw Failure{"unknown option " + a + " (see --help)", 2};
    } else {
      options.files.push_back(a);
    }
  }
  CheckCombination(options);
  if (options.command == Command::Pack && options.output.empty() && options.files[0] == "-") {
    throw Failure{"reading standard input needs -o OUTPUT (-o - for standard output)", 2};
  }
  // A self-displaying file is a program: its bytes on a terminal would only
  // garble it.
  if (options.command == Command::Pack && options.output == "-" && isatty(STDOUT_FILENO)) {
    throw Failure{"-o - writes the file to standard output, which is a terminal here; send it into a file "
                  "or a pipe",
                  2};
  }
  return options;
}

// The file packing writes: the one named, else the input without its
// extension, with .exe when a Windows viewer goes in front and .html for a
// page.
std::string OutputPath(const Options& options, bool windows, bool page) {
  if (!options.output.empty()) {
    if (windows && options.output != "-" && !pack::HasExeExtension(options.output)) {
      std::cerr << "vellorin-pack: warning: " << options.output
                << ": Windows runs it only by a name ending in .exe; written under the name given\n";
    }
    return options.output;
  }
  const std::string& input = options.files[0];
  fs::path out(input);
  out.replace_extension();
  if (windows) {
    out += ".exe";
  } else if (page) {
    out += ".html";
  } else if (out == fs::path(input)) {
    throw Failure{"the input has no extension; name the output with -o", 2};
  }
  // notes.exe packed for Windows (notes.html for a page) would otherwise be
  // written over itself.
  if (out == fs::path(input)) throw Failure{"the input is named as the output would be; name the output with -o", 2};
  return out.string();
}

// A name the user did not give never replaces a file that is no
// self-displaying file: "vellorin-pack ../rows.txt" must not take the place
// of ../rows, whatever that is.
void KeepOtherFiles(const std::string& output) {
  struct stat info {};
  if (lstat(output.c_str(), &info) != 0) return;  // nothing there yet
  std::string problem;
  const int fd = pack::OpenRegularFile(output, problem);
  bool document = false;
  if (fd >= 0) {
    const pack::PackedFileReading reading = pack::ReadPackedFile(fd);
    document = reading.File && !pack::NotADocument(*reading.File);
    close(fd);
  }
  if (!document) {
    throw Failure{output + ": exists and is no self-displaying file; left untouched (name the output with -o "
                  "to replace it)"};
  }
}

// The settings file packing takes: the one named, else VELLORIN.DEF here
// when there is one; empty for the built-in settings.
std::string DefaultsPath(const Options& options) {
  if (!options.defaultsFile.empty()) return options.defaultsFile;
  return fs::exists("VELLORIN.DEF") ? "VELLORIN.DEF" : "";
}

// The settings record packed: from the settings file or the built-in one,
// with the code characters of --codes when it is given. What the defaults
// editor would never write is warned about.
DefaultsRecord PackedRecord(const Options& options, const std::string& path) {
  DefaultsRecord record;
  if (path.empty()) {
    std::memcpy(&record, ExampleRecordBytes.data(), sizeof record);
  } else {
    // One byte more than a record tells a longer file, however long it is.
    const std::string bytes = pack::ReadWholeFile(path, DefaultsRecordSize + 1);
    if (bytes.size() != DefaultsRecordSize) {
      throw Failure{path + ": a settings file holds exactly 21 bytes, this one " +
                    (bytes.size() > DefaultsRecordSize ? std::string("more") : std::to_string(bytes.size()))};
    }
    std::memcpy(&record, bytes.data(), sizeof record);
  }
  if (!options.codes.empty()) {
    std::string problem;
    const std::optional<pack::CodeCharacters> codes = pack::ParseCodesOption(options.codes, problem);
    if (!codes) throw Failure{problem, 2};
    record.Color1Code = (*codes)[0];
    record.Color2Code = (*codes)[1];
    record.Color3Code = (*codes)[2];
    record.Color4Code = (*codes)[3];
  }
  const std::string label = path.empty() ? "the built-in settings" : path;
  for (const std::string& warning : pack::CheckDefaults(record)) {
    std::cerr << "vellorin-pack: warning: " << label << ": " << warning << "\n";
  }
  return record;
}

// The password the file is protected with; empty for none. An empty one
// would make a file that opens for anyone, though it was asked to be
// protected, and a long one is more than the password block holds.
std::string Password(const Options& options) {
  if (options.askPassword) return pack::AskNewPassword();
  if (options.passwordFile.empty()) return {};
  const std::string password = pack::PasswordFromFile(options.passwordFile);
  if (const auto problem = pack::PasswordProblem(password)) {
    const char* where = password.empty() ? ": its first line is empty, and " : ": its first line is too long: ";
    throw Failure{options.passwordFile + where + *problem};
  }
  return password;
}

std::string PasswordBlock(const std::string& password) {
  std::string block(PasswordBlockSize, '\0');
  block[0] = static_cast<char>(password.size());
  block.replace(1, password.size(), password);
  return block;
}

// The text goes through in pieces behind the viewer, the settings and the
// password into a file beside the output, which takes the output's name only
// when it is complete. Whatever stops it on the way (a bad byte, a full
// disk, Ctrl-C) removes that file as the stack unwinds.
int PackCommand(const Options& options) {
  const std::string stubPath =
      options.arch.empty() ? pack::FindStub(options.stub) : pack::FindViewer(options.arch);
  const pack::ViewerProgram viewer = pack::ReadViewerProgram(stubPath);
  const std::string output = OutputPath(options, viewer.Windows, viewer.Page);
  const bool toStandardOutput = output == "-";
  const std::string defaultsPath = DefaultsPath(options);
  if (!toStandardOutput) {
    pack::CheckOutput(output, {{options.files[0], "the text being packed"},
                               {defaultsPath, "the settings file"},
                               {stubPath, "the viewer program"},
                               {options.passwordFile, "the password file"}});
    if (options.output.empty()) KeepOtherFiles(output);
  }
  const DefaultsRecord record = PackedRecord(options, defaultsPath);
  const std::string block = PasswordBlock(Password(options));
  std::unique_ptr<pack::ReplacementFile> out =
      toStandardOutput ? std::make_unique<pack::ReplacementFile>(pack::ReplacementFile::StandardOutputTag{})
                       : std::make_unique<pack::ReplacementFile>(output);
  out->Write(viewer.Bytes);
  // A page carries the same bytes as base64, and is opened, not run.
  Base64Writer base64;
  const auto write = [&](std::string_view bytes) { out->Write(viewer.Page ? base64.Piece(bytes) : std::string(bytes)); };
  write({reinterpret_cast<const char*>(&record), sizeof record});
  write(block);
  // The two blocks are whole groups of base64: nothing of them waits in the
  // writer where the text begins.
  static_assert(AppendedBlocksSize % 3 == 0);
  const std::size_t textStart = out->Written();
  pack::TextSink sink{write, nullptr};
  if (out->CanTakeBack()) {
    sink.Restart = [&] {
      out->TakeBackTo(textStart);
      base64 = Base64Writer{};
    };
  }
  const pack::TextOptions text{options.raw, options.encoding,
                               {record.Color1Code, record.Color2Code, record.Color3Code, record.Color4Code},
                               options.charset, viewer.ReadsUtf8};
  const std::vector<std::string> warnings = pack::PackText(options.files[0], text, sink);
  if (viewer.Page) {
    out->Write(base64.Finish());
    out->Write(PageEnd);
  }
  out->Finish(viewer.Page ? 0644 : 0755);
  out->PutInPlace();
  const std::string label = options.files[0] == "-" ? "standard input" : options.files[0];
  for (const std::string& warning : warnings) std::cerr << "vellorin-pack: warning: " << label << ": " << warning << "\n";
  return 0;
}

int Run(int argc, char** argv) {
  const Options options = ParseArguments(argc, argv);
  switch (options.command) {
    case Command::Pack:
      return PackCommand(options);
    case Command::Info:
      return pack::InfoCommand(options.files[0]);
    case Command::Verify:
      return pack::VerifyCommand(options.files);
    case Command::Extract:
      return pack::ExtractCommand({options.files[0], options.output, options.defaultsOut, options.raw,
                                   options.passwordFile, options.askPassword});
    case Command::Update:
      return pack::UpdateCommand(options.files, options.stub, options.arch);
  }
  return 1;
}

// An end the stack is not unwound for: with too little memory for even an
// exception to be thrown, the library ends the program here.
[[noreturn]] void EndUnwound() {
  pack::RemoveUnfinishedFiles();
  constexpr char kMessage[] = "vellorin-pack: stopped short, most likely for lack of memory; nothing written\n";
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
  _exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  std::set_terminate(EndUnwound);
  // Every failure is one sentence: no exception's own name reaches the user.
  try {
    const pack::InterruptionScope interruptions;
    return Run(argc, argv);
  } catch (const Failure& failure) {
    std::cerr << "vellorin-pack: " << failure.message << "\n";
    return failure.code;
  } catch (const pack::Interrupted& interrupted) {
    pack::EndBySignal(interrupted.Signal);
  } catch (const std::bad_alloc&) {
    std::cerr << "vellorin-pack: not enough memory to go on; nothing written\n";
  } catch (const std::filesystem::filesystem_error& e) {
    std::cerr << "vellorin-pack: " << e.path1().string() << ": " << e.code().message() << "\n";
  } catch (const std::system_error& e) {
    std::cerr << "vellorin-pack: " << e.code().message() << "\n";
  } catch (const std::exception&) {
    std::cerr << "vellorin-pack: stopped by an error of its own; nothing written\n";
  }
  return 1;
}
