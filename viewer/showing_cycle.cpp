// The showing cycle: the stub's main loop. Each pass shows the
// document from its beginning with a freshly opened viewer; a showing left
// with Alt-P makes the next pass print the document first.
#include "viewer/block_buffer.h"
#include "viewer/printing/printout.h"
#include "viewer/stub.h"

namespace vellorin::stub {
namespace {

constexpr std::uint16_t kBufferSize = 20000;
constexpr std::uint16_t kReserve = 4000;

}  // namespace

void ShowingCycle() {
  StubState& stub = Stub();
  stub.PrintRequested = false;
  do {
    if (stub.PrintRequested) {
      PrintWithProgressBox();
      stub.PrintRequested = false;
    }
    // Whether Open succeeded is not tested: after a failed open, ShowFrom
    // positions a file that is not open and the run ends with error 103.
    Viewer.Open(kBufferSize, kReserve, stub.Image.ShownTextStart(), stub.TextRect, stub.TextColours,
                stub.CodeChars, stub.Image.ExePath, stub.Image.Charset);
    Viewer.ShowFrom(0);
    Viewer.Close();
  } while (stub.PrintRequested);
}

}  // namespace vellorin::stub
