#include "common/pc_keys.h"
#include "common/screen_kit.h"
#include "viewer/stub.h"

namespace vellorin::stub {

void ShowingCycle() {
  while ((kit::ReadKeyCode() & 0xFF) != 27) {
  }
}

}  // namespace vellorin::stub
