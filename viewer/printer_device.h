// The device that stands for the printer "lpt1", fixed when the stub is built.
#pragma once

namespace vellorin::stub {

const char* PrinterDevicePath();

}  // namespace vellorin::stub
