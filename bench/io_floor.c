/* The input/output floor of one assembly run: what any two-pass assembler must at least do
 * with the same files, in a static C program with no C++ runtime and no dynamic loader. It
 * reads the source twice with read(2), touching every byte, and creates the listing and the
 * object file with write(2), each of the given size, as the assembler writes them.
 *
 * Usage: tarvik_io_floor SOURCE LISTING LISTING_BYTES OBJECT OBJECT_BYTES
 */

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { block_size = 1 << 16 };

static unsigned char block[block_size];

static void say(const char* text) {
  ssize_t ignored = write(2, text, strlen(text));
  (void)ignored;
}

/* Reads the whole file in blocks and adds up its bytes, so that the reads cannot be optimised
 * away. Returns 0 on success. */
static int read_through(const char* path, unsigned long* sum) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 1;
  for (;;) {
    const ssize_t got = read(fd, block, sizeof block);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      close(fd);
      return 1;
    }
    for (ssize_t i = 0; i < got; ++i) *sum += block[i];
  }
  return close(fd) != 0;
}

/* Creates `path` and writes `count` bytes of `block` into it. Returns 0 on success. */
static int write_file(const char* path, unsigned long count) {
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return 1;
  while (count > 0) {
    const size_t n = count < sizeof block ? count : sizeof block;
    const ssize_t put = write(fd, block, n);
    if (put < 0) {
      if (errno == EINTR) continue;
      close(fd);
      return 1;
    }
    count -= (unsigned long)put;
  }
  return close(fd) != 0;
}

int main(int argc, char** argv) {
  if (argc != 6) {
    say("usage: tarvik_io_floor SOURCE LISTING LISTING_BYTES OBJECT OBJECT_BYTES\n");
    return 2;
  }
  unsigned long sum = 0;
  for (int pass = 0; pass < 2; ++pass) {
    if (read_through(argv[1], &sum) != 0) {
      say("cannot read the source\n");
      return 1;
    }
  }
  memset(block, ' ', sizeof block);
  /* The sum goes into the output so that the compiler must keep the reads. */
  block[0] = (unsigned char)('0' + sum % 10);
  if (write_file(argv[2], strtoul(argv[3], NULL, 10)) != 0 ||
      write_file(argv[4], strtoul(argv[5], NULL, 10)) != 0) {
    say("cannot write the output\n");
    return 1;
  }
  return 0;
}
