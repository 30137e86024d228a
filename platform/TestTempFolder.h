// Scratch folders for the tests of every layer: each is made fresh under the
// folder TMPDIR names (or /tmp) and removed with everything in it. ./test.sh
// points TMPDIR at a memory-backed folder where the machine has one, so the
// many syncs of the file tests cost no disk writes; the durability tests do
// not depend on the medium, as they model a lost disk cache themselves.
// Header only: it is linked into the test programs alone.
#pragma once

#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace platform::test {

// The folder scratch folders go in: TMPDIR when it is set, else /tmp.
inline std::string TempRoot() {
  const char* tmp = getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

// Makes an empty folder of its own under TempRoot(), named from prefix, and
// answers its POSIX path; empty when it could not be made.
inline std::string MakeTempFolder(const std::string& prefix) {
  std::string pattern = TempRoot() + "/" + prefix + "XXXXXX";
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

// Removes path and everything in it, first giving the owner back the rights a
// test may have taken away, so nothing is left behind. Answers whether it went.
inline bool RemoveTempFolder(const std::string& path) {
  if (path.empty()) return true;
  std::error_code ec;
  std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path, ec);
  return !ec;
}

// The whole of a file's bytes, empty when it cannot be read. Read in one
// pass: a byte-by-byte iterator costs seconds per megabyte in the sanitizer
// build.
inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  if (in) bytes << in.rdbuf();
  return std::move(bytes).str();
}

// Makes a socket file at `path` (a listening-side Unix socket bound there):
// its descriptor, to close when done, or -1 when it cannot be made.
inline int MakeSocketFile(const std::string& path) {
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return -1;
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace platform::test
