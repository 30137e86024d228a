/*
 * Maps a file into memory and holds the mapping and its descriptor until Close. Open starts with
 * Close, so an object can be reused, but pointers from Data end there, even if the new Open fails.
 */
#include "platform/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

OSErr MappedFile::Open(const FSRef& file) {
  Close();
  const int fd = open(file.posixPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return platform::OSErrFromErrno(errno);
  struct stat st;
  // mmap refuses a length of 0.
  if (fstat(fd, &st) != 0 || st.st_size <= 0) {
    close(fd);
    return ioErr;
  }
  void* p = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  if (p == MAP_FAILED) {
    close(fd);
    return ioErr;
  }
  fData = static_cast<const UInt8*>(p);
  fSize = st.st_size;
  fFd = fd;
  return noErr;
}

void MappedFile::Close() {
  if (fData) munmap(const_cast<UInt8*>(fData), size_t(fSize));
  if (fFd >= 0) close(fFd);
  fData = nullptr;
  fSize = 0;
  fFd = -1;
}
