// The printer "lpt1" as an output sink: text lines ended by CR LF and form
// feeds. The device printer (posix/device.h; windows/device.h on Windows)
// writes to a device, named pipe or plain file, every write passed on at
// once; the spooler printer (posix/spooler.h; windows/spooler.h) hands a
// spooler the whole printout once it is complete, and nothing when it is
// cancelled; the memory printer keeps the bytes, so a printout can be
// checked byte for byte.
//
// A printer on a port is sent the document's own bytes, in the screen's code
// page, as it has always been. A program is sent UTF-8: a spooler's text
// filter reads plain text as every Linux program writes it, and gives up on
// the code page's accented letters and box drawing.
#pragma once

#include <string>
#include <string_view>

namespace vellorin::stub {

// The character set a printer takes its text lines in.
enum class PrinterText {
  CodePage,  // the document's bytes as they are
  Utf8,      // every byte as the UTF-8 of the glyph the screen shows for it
};

// The UTF-8 form of a print line: each byte becomes its glyph, except TAB,
// line feed, form feed and carriage return, which keep their meaning in
// text, and byte 0, which the screen shows as a blank.
std::string Utf8PrintText(std::string_view codePage);

class Printer {
 public:
  explicit Printer(PrinterText text = PrinterText::CodePage) : text_(text) {}
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;
  virtual ~Printer() = default;

  // A line of text followed by the line end CR LF.
  void WriteLine(std::string_view text);
  // A line already in UTF-8, sent as it is whatever the printer takes.
  void WriteUtf8Line(std::string_view text);
  // The end of a page: the single byte 12.
  void FormFeed();
  // Lets go of the printer, the printout complete; a failure ends the run.
  virtual void Close() = 0;
  // Lets go of the printer with the printout broken off: a spooler is given
  // nothing of it; a device has printed what it has been sent.
  virtual void Cancel() = 0;
  // A printer on a port, a character device, prints as fast as the printout
  // is sent; the printout paces it with a pause after every line. A
  // spooler, a command or a file takes the printout as fast as it comes.
  virtual bool Paced() const { return false; }

 protected:
  // Hands the bytes to the printer straight away; nothing is held back.
  virtual void Send(std::string_view bytes) = 0;

 private:
  PrinterText text_;
};

// A printer that keeps everything it is sent.
class MemoryPrinter final : public Printer {
 public:
  explicit MemoryPrinter(PrinterText text = PrinterText::CodePage) : Printer(text) {}
  void Close() override { closed = true; }
  void Cancel() override { cancelled = true; }
  bool Paced() const override { return paced; }

  std::string bytes;
  bool closed = false;
  bool cancelled = false;
  bool paced = false;  // stands for a printer on a port

 protected:
  void Send(std::string_view sent) override { bytes += sent; }
};

}  // namespace vellorin::stub
