// make_document PATH TEXT_BYTES [PREFIX_BYTES] [--sparse]
// Writes PREFIX_BYTES (default 64) bytes of 'x' standing for the stub, then
// TEXT_BYTES of prose: words of 1 to 10 letters, paragraphs ended by CR LF.
// With --sparse only the first and the last 1 MiB hold prose and the middle
// is a hole, which a 1 GiB document needs no disk for.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

std::string Prose(std::mt19937& rng, std::size_t size) {
  std::string out;
  out.reserve(size + 16);
  while (out.size() < size) {
    const int n = 1 + static_cast<int>(rng() % 10);
    for (int i = 0; i < n; ++i) out += static_cast<char>('a' + rng() % 26);
    out += rng() % 10 == 0 ? "\r\n" : " ";
  }
  out.resize(size);
  if (size >= 2) out.replace(size - 2, 2, "\r\n");
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s PATH TEXT_BYTES [PREFIX_BYTES] [--sparse]\n", argv[0]);
    return 2;
  }
  const long long size = std::atoll(argv[2]);
  const long long prefix = argc > 3 && std::strcmp(argv[3], "--sparse") != 0 ? std::atoll(argv[3]) : 64;
  const bool sparse = std::strcmp(argv[argc - 1], "--sparse") == 0;
  std::FILE* f = std::fopen(argv[1], "wb");
  if (!f) {
    std::perror(argv[1]);
    return 1;
  }
  std::mt19937 rng(42);
  std::fwrite(std::string(static_cast<std::size_t>(prefix), 'x').data(), 1, static_cast<std::size_t>(prefix), f);
  constexpr long long kChunk = 1 << 20;
  if (sparse && size > 2 * kChunk) {
    const std::string head = Prose(rng, kChunk);
    std::fwrite(head.data(), 1, head.size(), f);
    std::fseek(f, prefix + size - kChunk, SEEK_SET);
    const std::string tail = Prose(rng, kChunk);
    std::fwrite(tail.data(), 1, tail.size(), f);
  } else {
    for (long long done = 0; done < size; done += kChunk) {
      const std::string part = Prose(rng, static_cast<std::size_t>(std::min(kChunk, size - done)));
      std::fwrite(part.data(), 1, part.size(), f);
    }
  }
  return std::fclose(f) == 0 ? 0 : 1;
}
