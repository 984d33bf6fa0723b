// A printer that stops taking bytes holds the stub in its write. A signal
// that breaks into that write must reach the kit, which is where an ending
// signal ends the run; retrying the write at once would wait on forever.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include "kit/screen.h"
#include "viewer/printing/posix/device.h"

namespace vellorin::stub {
namespace {

// Stands for the terminal back end acting on an ending signal: the first
// time the kit waits, the run ends.
struct RunEnded {};

class EndAtFirstWait final : public kit::Backend {
 public:
  std::uint8_t VideoMode() const override { return 3; }
  std::uint8_t StartAttribute() const override { return 0x07; }
  void Present(const kit::VideoMemory&, kit::CursorState) override {}
  void WriteShellText(std::string_view) override {}
  std::optional<std::uint16_t> ReadKey(bool) override { return std::nullopt; }
  void ToneOn(unsigned) override {}
  void ToneOff() override {}
  void Pause(unsigned) override { throw RunEnded{}; }
  [[noreturn]] void End(int, std::string_view) override { std::abort(); }
};

void Interrupted(int) {}

TEST(PrinterSignalTest, SignalDuringAStalledWriteReachesTheKit) {
  EndAtFirstWait backend;
  kit::Start(backend);
  char folder[] = "/tmp/vellorin-stalled-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string fifo = std::string(folder) + "/lpt1";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A reader that is there but reads nothing until the test is over.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);

  struct sigaction action {};
  action.sa_handler = Interrupted;  // no SA_RESTART: the write returns EINTR
  sigemptyset(&action.sa_mask);
  struct sigaction saved {};
  sigaction(SIGUSR1, &action, &saved);

  // Signals the writing thread until it is out of the write; should the
  // write only ever be retried, the reader finally drains the pipe so that
  // the test ends and fails instead of hanging.
  const pthread_t writer = pthread_self();
  std::atomic<bool> done{false};
  std::thread interrupter([&] {
    for (int i = 0; i < 400 && !done; ++i) {
      pthread_kill(writer, SIGUSR1);
      usleep(5000);
    }
    char sink[65536];
    while (!done) {
      if (read(reader, sink, sizeof sink) <= 0) usleep(1000);
    }
  });

  bool ended = false;
  {
    DevicePrinter printer(fifo);
    try {
      printer.WriteLine(std::string(1 << 20, 'x'));  // far more than a pipe holds
    } catch (const RunEnded&) {
      ended = true;
    }
  }
  done = true;
  interrupter.join();
  sigaction(SIGUSR1, &saved, nullptr);
  close(reader);
  unlink(fifo.c_str());
  rmdir(folder);
  EXPECT_TRUE(ended) << "the write was retried without the kit seeing the signal";
}

}  // namespace
}  // namespace vellorin::stub
