// vellorin-pack: puts a stub, a display-settings record, a password block and
// a text together into one self-displaying file; and describes, checks,
// takes apart and brings up to date the self-displaying files already made.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "format/defaults_record.h"
#include "format/page.h"
#include "pack/defaults_check.h"
#include "pack/failure.h"
#include "pack/file_commands.h"
#include "pack/inputs.h"
#include "pack/output_check.h"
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
    "without its extension (with .exe for Windows, .html for a web page).\n"
    "\n"
    "Options:\n"
    "  -o, --output FILE      the self-displaying file to write\n"
    "  --defaults FILE        display settings (21 bytes, as the defaults editor\n"
    "                         writes them); default: VELLORIN.DEF in the current\n"
    "                         folder when there is one, else built-in settings\n"
    "  --password-file FILE   protect the file with the first line of FILE\n"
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
    "                         i386, riscv64 or s390x (or what uname -m says there),\n"
    "                         or win64 (windows-amd64) for Windows, or web (html)\n"
    "                         for one web page that any browser shows; default:\n"
    "                         this machine's\n"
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
    "code page 437 holds as code page 437, as always. Line ends become CR LF;\n"
    "a TAB inside a line becomes spaces to the next multiple of 8 columns, and\n"
    "a text gets a final line end when it has none.\n"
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
      options.arch = value(i);
      if (options.arch.empty()) throw Failure{"--arch needs an architecture's name (see --help)", 2};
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
    throw Failure{"reading standard input needs -o OUTPUT", 2};
  }
  return options;
}

// Windows runs a program only by a name that ends in .exe.
bool HasExeExtension(const std::string& name) {
  const std::string extension = fs::path(name).extension().string();
  return extension.size() == 4 && extension[0] == '.' && (extension[1] | 0x20) == 'e' &&
         (extension[2] | 0x20) == 'x' && (extension[3] | 0x20) == 'e';
}

// The file packing writes: the one named, else the input without its
// extension, with .exe when a Windows viewer goes in front and .html for a
// page.
std::string OutputPath(const Options& options, bool windows, bool page) {
  if (!options.output.empty()) {
    if (windows && !HasExeExtension(options.output)) {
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

// The settings file packing takes: the one named, else VELLORIN.DEF here
// when there is one; empty for the built-in settings.
std::string DefaultsPath(const Options& options) {
  if (!options.defaultsFile.empty()) return options.defaultsFile;
  return fs::exists("VELLORIN.DEF") ? "VELLORIN.DEF" : "";
}

std::string DefaultsRecordBytes(const std::string& path) {
  if (path.empty()) return {ExampleRecordBytes.begin(), ExampleRecordBytes.end()};
  const std::string bytes = pack::ReadWholeFile(path);
  if (bytes.size() != DefaultsRecordSize) {
    throw Failure{path + ": a settings file holds exactly 21 bytes, this one " +
                  std::to_string(bytes.size())};
  }
  DefaultsRecord record;
  std::memcpy(&record, bytes.data(), sizeof record);
  for (const std::string& warning : pack::CheckDefaults(record)) {
    std::cerr << "vellorin-pack: warning: " << path << ": " << warning << "\n";
  }
  return bytes;
}

std::string Password(const Options& options) {
  std::string password;
  // An empty password would make a file that opens for anyone, though it
  // was asked to be protected.
  if (!options.passwordFile.empty()) {
    password = pack::PasswordFromFile(options.passwordFile);
    if (password.empty()) {
      throw Failure{options.passwordFile + ": its first line is empty, and an empty password protects nothing"};
    }
  } else if (options.askPassword) {
    password = pack::AskPassword(true);
    if (password.empty()) throw Failure{"an empty password protects nothing; nothing written"};
  }
  if (password.size() > MaxPasswordLength) {
    throw Failure{"a password has at most 20 characters; this one has " + std::to_string(password.size())};
  }
  return password;
}

int PackCommand(const Options& options) {
  const std::string stubPath =
      options.arch.empty() ? pack::FindStub(options.stub) : pack::FindViewer(options.arch);
  const pack::ViewerProgram viewer = pack::ReadViewerProgram(stubPath);
  const std::string output = OutputPath(options, viewer.Windows, viewer.Page);
  const std::string defaultsPath = DefaultsPath(options);
  pack::CheckOutput(output, {{options.files[0], "the text being packed"},
                                     {defaultsPath, "the settings file"},
                                     {stubPath, "the viewer program"},
                                     {options.passwordFile, "the password file"}});
  const std::string record = DefaultsRecordBytes(defaultsPath);
  const std::string& stub = viewer.Bytes;
  const std::string text =
      pack::PackedText(options.files[0], options.raw, options.encoding, options.charset, viewer.ReadsUtf8);
  // Raw bytes are taken as they are, for whichever viewer the user chose.
  if (!options.raw) {
    pack::RequireViewerForCharset(viewer, CharsetOfText(text), options.files[0] + ": the text",
                                  "pack it with a viewer of this vellorin-pack, or with --charset cp437");
  }
  const std::string password = Password(options);
  std::string block(PasswordBlockSize, '\0');
  block[0] = static_cast<char>(password.size());
  block.replace(1, password.size(), password);
  pack::ReplacementFile out(output);
  out.Write(stub);
  if (viewer.Page) {
    // A page carries the same bytes as base64, and is opened, not run.
    Base64Writer base64;
    out.Write(base64.Piece(record));
    out.Write(base64.Piece(block));
    out.Write(base64.Piece(text));
    out.Write(base64.Finish());
    out.Write(PageEnd);
    out.Finish(0644);
  } else {
    out.Write(record);
    out.Write(block);
    out.Write(text);
    out.Finish(0755);
  }
  out.PutInPlace();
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
