// Figures for the viewer: laying out and painting one page; Open, the first
// page and End on a document of 1 GiB, with the bytes read, and End on its
// own; the peak memory of the process while it views that document.
//
// The 1 GiB document is made by make_document beside this program (sparse:
// prose at both ends, a hole between) unless VELLORIN_BENCH_DOC names one.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "kit/pc_keys.h"
#include "kit/test/backend.h"
#include "viewer/block_buffer.h"

namespace {

using namespace vellorin;
using namespace vellorin::stub;

constexpr std::int64_t kPrefix = 64;
const std::array<std::uint8_t, 4> kColours = {0x71, 0x74, 0x70, 0x7E};
const std::array<std::uint8_t, 4> kCodes = {'~', '+', '{', '}'};
constexpr WindowBytes kWindow{2, 1, 79, 24};

std::string Prose(std::size_t size) {
  std::mt19937 rng(7);
  std::string out;
  while (out.size() < size) {
    const int n = 1 + static_cast<int>(rng() % 10);
    for (int i = 0; i < n; ++i) out += static_cast<char>('a' + rng() % 26);
    out += rng() % 10 == 0 ? "\r\n" : " ";
  }
  out.resize(size);
  return out;
}

// Bytes this process has read through read(2) so far.
long long BytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return 0;
}

long PeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

std::string DocumentPath(const char* argv0) {
  if (const char* path = std::getenv("VELLORIN_BENCH_DOC")) return path;
  static std::string made;
  if (made.empty()) {
    made = "/tmp/vellorin-bench-1gib.doc";
    std::string tool = argv0;
    tool = tool.substr(0, tool.find_last_of('/') + 1) + "make_document";
    const std::string command = tool + " " + made + " 1073741824 64 --sparse";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "could not run %s\n", command.c_str());
  }
  return made;
}

const char* gArgv0 = "";

void BM_LayoutAndPaintPage(benchmark::State& state) {
  kit::TestBackend backend;
  kit::Start(backend);
  const std::string text = Prose(20000);
  const std::string path = "/tmp/vellorin-bench-page.doc";
  std::ofstream(path, std::ios::binary) << std::string(kPrefix, 'x') << text;
  TextBuffer.assign(20001, 0);
  std::copy(text.begin(), text.end(), TextBuffer.begin());
  TextScroller s(kWindow, kColours, kCodes, 4500, 15500, kPrefix, kPrefix,
                 kPrefix + static_cast<std::int64_t>(text.size()) - 1, path);
  std::int32_t top = 0;
  for (auto _ : state) {
    s.TopOffset = top;
    s.TopPos = kPrefix + top;
    ScanPos = static_cast<std::uint16_t>(top - 1);
    s.PageCount = 0;
    for (std::uint8_t row = 1; row <= s.Height; ++row) s.DrawRow(row);
    benchmark::DoNotOptimize(kit::PeekVideo().data());
    top = top + s.PageCount < 15000 ? top + s.PageCount : 0;
  }
  state.counters["bytes_per_page"] = s.PageCount;
  std::remove(path.c_str());
}
BENCHMARK(BM_LayoutAndPaintPage);

// One showing of the 1 GiB document: keys run the first page, then `keys`,
// then Esc.
void ShowOneGiB(benchmark::State& state, std::initializer_list<std::uint16_t> keys) {
  const std::string path = DocumentPath(gArgv0);
  long long read = 0;
  for (auto _ : state) {
    kit::TestBackend backend;
    kit::Start(backend);
    backend.AddKeys(keys);
    backend.AddKey(keys::Esc);
    const long long before = BytesRead();
    Viewer.Open(20000, 4000, kPrefix, kWindow, kColours, kCodes, path);
    Viewer.ShowFrom(0);
    Viewer.Close();
    read = BytesRead() - before;
  }
  state.counters["bytes_read"] = static_cast<double>(read);
  state.counters["peak_rss_KiB"] = static_cast<double>(PeakKiB());
}

void BM_OpenAndFirstPage1GiB(benchmark::State& state) { ShowOneGiB(state, {}); }
void BM_OpenFirstPageEnd1GiB(benchmark::State& state) { ShowOneGiB(state, {keys::End}); }
void BM_OpenFirstPageEndHome1GiB(benchmark::State& state) { ShowOneGiB(state, {keys::End, keys::Home}); }
BENCHMARK(BM_OpenAndFirstPage1GiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenFirstPageEnd1GiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenFirstPageEndHome1GiB)->Unit(benchmark::kMicrosecond);

// End alone on the 1 GiB document, as the page loop carries it out: the
// block that holds the end read, the view found in it, the page drawn.
void BM_End1GiB(benchmark::State& state) {
  const std::string path = DocumentPath(gArgv0);
  kit::TestBackend backend;
  kit::Start(backend);
  Viewer.Open(20000, 4000, kPrefix, kWindow, kColours, kCodes, path);
  long long read = 0;
  for (auto _ : state) {
    const long long before = BytesRead();
    Viewer.MoveBlock(ScrollBottom);
    TextScroller& s = *Scroller;
    s.TopOffset = s.EndViewOffset();
    s.TopPos = s.LastBlockStart + s.TopOffset;
    ScanPos = static_cast<std::uint16_t>(s.TopOffset - 1);
    s.PageCount = 0;
    for (std::uint8_t row = 1; row <= s.Height; ++row) s.DrawRow(row);
    benchmark::DoNotOptimize(kit::PeekVideo().data());
    read = BytesRead() - before;
  }
  Viewer.Close();
  state.counters["bytes_read"] = static_cast<double>(read);
}
BENCHMARK(BM_End1GiB)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  gArgv0 = argv[0];
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("peak memory of the whole benchmark process: %ld KiB\n", PeakKiB());
  return 0;
}
