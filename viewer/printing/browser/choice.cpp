// In a page every printout goes to the browser's print dialogue, titled with
// the document's name as the page was opened.
#include "viewer/printing/choice.h"

namespace vellorin::stub {

void OpenChosenPrinter(ChosenPrinter& printer, std::string_view startedAs) {
  printer.Spooler.emplace(startedAs);
}

}  // namespace vellorin::stub
