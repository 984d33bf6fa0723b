// Where the printer "lpt1" goes unless VELLORIN_PRINTER says otherwise,
// fixed when the stub is built: a device or file, "spooler", or "|command".
#pragma once

namespace vellorin::stub {

const char* PrinterDevicePath();

}  // namespace vellorin::stub
