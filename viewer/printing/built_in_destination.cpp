#include "viewer/printing/built_in_destination.h"

namespace vellorin::stub {

// Kept in a file of its own so that a test build of the stub can print into
// a file without rebuilding anything else.
const char* PrinterDevicePath() { return VELLORIN_PRINTER_DEVICE; }

}  // namespace vellorin::stub
