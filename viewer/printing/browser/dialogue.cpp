#include "viewer/printing/browser/dialogue.h"

#if defined(__wasm__)
#define VELLORIN_PRINT_CALL(name) __attribute__((import_module("page"), import_name(#name)))
#else
#define VELLORIN_PRINT_CALL(name)
#endif

extern "C" {
// A new printout with its title, UTF-8.
VELLORIN_PRINT_CALL(print_begin) void vellorin_page_print_begin(const char* title, int length);
// More of the printout, UTF-8: lines ended by CR LF, pages by a form feed.
VELLORIN_PRINT_CALL(print_text) void vellorin_page_print_text(const char* text, int length);
// The printout is whole: the page opens the print dialogue, and the module
// is suspended until the reader closes it.
VELLORIN_PRINT_CALL(print_end) void vellorin_page_print_end();
}

namespace vellorin::stub {

DialoguePrinter::DialoguePrinter(std::string_view title) : Printer(PrinterText::Utf8) {
  vellorin_page_print_begin(title.data(), static_cast<int>(title.size()));
}

void DialoguePrinter::Close() { vellorin_page_print_end(); }

void DialoguePrinter::Send(std::string_view bytes) {
  vellorin_page_print_text(bytes.data(), static_cast<int>(bytes.size()));
}

}  // namespace vellorin::stub
