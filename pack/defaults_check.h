// Warnings for display settings that the defaults editor would never write.
// The viewer uses whatever it finds, so they are warnings, not refusals.
#pragma once

#include <string>
#include <vector>

#include "format/defaults_record.h"

namespace vellorin::pack {

std::vector<std::string> CheckDefaults(const DefaultsRecord& record);

}  // namespace vellorin::pack
