/*
 * Both calls here have empty bodies: each returns at once, ignoring its arguments.
 */
#include "viewer/printing.h"

namespace vellorin::stub {

void PrintWithProgressBox() {}

void PrintDocument(const std::string&, std::int64_t, std::uint8_t) {}

}  // namespace vellorin::stub
