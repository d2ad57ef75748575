// The input/output floor of one assembly run: what any two-pass assembler must at least do
// with the same files. It reads the source twice, touching every byte, and writes a file of
// the given size, as the listing of that source would be written.
//
// Usage: tarvik_io_floor SOURCE OUTPUT BYTES

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::size_t block_size = 1 << 16;

// Reads the whole file in blocks and returns a sum of its bytes, so that the reads cannot
// be optimised away. Returns false on a read error.
bool read_through(const char* path, unsigned long& sum) {
  std::FILE* in = std::fopen(path, "rb");
  if (in == nullptr) return false;
  std::vector<unsigned char> block(block_size);
  std::size_t got = 0;
  while ((got = std::fread(block.data(), 1, block.size(), in)) > 0) {
    for (std::size_t i = 0; i < got; ++i) sum += block[i];
  }
  const bool ok = std::ferror(in) == 0;
  std::fclose(in);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: tarvik_io_floor SOURCE OUTPUT BYTES\n", stderr);
    return 2;
  }
  unsigned long sum = 0;
  for (int pass = 0; pass < 2; ++pass) {
    if (!read_through(argv[1], sum)) {
      std::fprintf(stderr, "cannot read %s\n", argv[1]);
      return 1;
    }
  }

  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) {
    std::fprintf(stderr, "cannot create %s\n", argv[2]);
    return 1;
  }
  std::vector<char> block(block_size, ' ');
  // The sum goes into the output so that the compiler must keep the reads.
  block[0] = static_cast<char>('0' + sum % 10);
  unsigned long remaining = std::strtoul(argv[3], nullptr, 10);
  while (remaining > 0) {
    const std::size_t n = remaining < block.size() ? remaining : block.size();
    if (std::fwrite(block.data(), 1, n, out) != n) {
      std::fclose(out);
      return 1;
    }
    remaining -= n;
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
