// The least a run of regen_enum has to do, for the benchmarks to hold a run against: the data
// file's bytes, made at build time and embedded here, put in place as a new file, durably. One
// write of them all to a new file beside the path, fsync, close, rename over the path, fsync of
// the folder. No catalogue, no enumeration, no standard library streams.
//
// gen_floor <path>: prints nothing on success; on failure "gen_floor: <what failed>" and status 1.
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>

// The bytes, between floorbytes and floorend, in the read-only data of the program.
asm(".section .rodata\n"
    ".balign 64\n"
    "floorbytes:\n"
    ".incbin \"" REGEN_FLOOR_BYTES "\"\n"
    "floorend:\n"
    ".previous\n");
extern "C" const char floorbytes[];
extern "C" const char floorend[];

namespace {

int fail(const char* what) {
  char line[128];
  const int size = std::snprintf(line, sizeof line, "gen_floor: %s\n", what);
  // The status is 1 either way; the C library marks write's result as one to be used.
  if (::write(2, line, static_cast<std::size_t>(size)) < 0) return 1;
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  char temp[PATH_MAX];
  char dir[PATH_MAX];
  if (argc != 2) return fail("usage: gen_floor <path>");
  const char* const path = argv[1];
  if (std::snprintf(temp, sizeof temp, "%s.floor", path) >= static_cast<int>(sizeof temp)) return fail("path too long");
  const char* const slash = std::strrchr(path, '/');
  if (slash == nullptr) {
    std::strcpy(dir, ".");
  } else {
    const std::size_t size = slash == path ? 1 : static_cast<std::size_t>(slash - path);
    std::memcpy(dir, path, size);
    dir[size] = '\0';
  }

  const int fd = ::open(temp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail("open failed");
  const std::size_t size = static_cast<std::size_t>(floorend - floorbytes);
  if (::write(fd, floorbytes, size) != static_cast<ssize_t>(size)) return fail("write failed");
  if (::fsync(fd) != 0) return fail("fsync failed");
  if (::close(fd) != 0) return fail("close failed");
  if (::rename(temp, path) != 0) return fail("rename failed");
  const int folder = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0 || ::fsync(folder) != 0) return fail("fsync of the folder failed");
  ::close(folder);
  return 0;
}
