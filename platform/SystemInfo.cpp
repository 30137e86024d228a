/*
 * Answers questions about the machine and the running process from system calls, the password
 * database and text files under /proc. Values are read afresh on each call, except the listen
 * backlog, which is read once and kept. A source that cannot be read gives 0, false or a fallback
 * value, so callers get no errno from here. The sim functions set file-level overrides for
 * physical memory, locked memory and the network counter path, which hold until ResetSystemInfo;
 * they have no lock. RaiseOpenFilesLimit also changes the process instead of only reading it.
 */
#include "platform/SystemInfo.h"

#include <pwd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace platform {

namespace {

// An optional rather than a plain number, so that an override of 0 still counts as an answer.
std::optional<UInt64> gPhysicalOverride;
std::optional<UInt64> gLockedOverride;
// Empty means the kernel's own /proc/net/dev.
std::string gNetDevPath;

// The value in kB of a /proc/meminfo line, 0 when it is missing.
UInt64 MemInfoKilobytes(const char* key) {
  FILE* f = std::fopen("/proc/meminfo", "r");
  if (!f) return 0;
  char line[256];
  const size_t keyLength = std::strlen(key);
  UInt64 value = 0;
  while (std::fgets(line, sizeof line, f)) {
    // The colon test demands the whole key: "Swap" must not match "SwapTotal:". The index stays
    // within the line, because an equal prefix puts it at the terminator at the latest.
    if (std::strncmp(line, key, keyLength) == 0 && line[keyLength] == ':') {
      unsigned long long kb = 0;
      if (std::sscanf(line + keyLength + 1, "%llu", &kb) == 1) value = kb;
      break;
    }
  }
  std::fclose(f);
  return value;
}

}  // namespace

UInt64 PhysicalMemoryBytes() {
  if (gPhysicalOverride) return *gPhysicalOverride;
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  // sysconf answers -1 for a value it cannot give, which would turn into a huge number once cast
  // to unsigned.
  if (pages <= 0 || pageSize <= 0) return 0;
  // Both factors are widened first, so 4194304 pages of 4096 bytes give 17179869184 without
  // overflowing a 32-bit long.
  return UInt64(pages) * UInt64(pageSize);
}

UInt64 LockedMemoryBytes() {
  if (gLockedOverride) return *gLockedOverride;
  // Unevictable pages include the mlocked ones and those the kernel pins.
  return MemInfoKilobytes("Unevictable") * 1024;
}

UInt64 MemoryPageBytes() {
  const long pageSize = sysconf(_SC_PAGESIZE);
  return pageSize > 0 ? UInt64(pageSize) : 4096;
}

UInt64 ProcessMemoryBytes() {
  // The first field of /proc/self/statm is the virtual size in pages.
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  unsigned long long pages = 0;
  const int got = std::fscanf(f, "%llu", &pages);
  std::fclose(f);
  return got == 1 ? UInt64(pages) * MemoryPageBytes() : 0;
}

bool GetKernelField(KernelField field, std::string* out) {
  struct utsname names;
  if (uname(&names) != 0) return false;
  switch (field) {
    case KernelField::kSystemName: *out = names.sysname; break;
    case KernelField::kRelease: *out = names.release; break;
    case KernelField::kVersion: *out = names.version; break;
    case KernelField::kNodeName: *out = names.nodename; break;
    case KernelField::kMachine: *out = names.machine; break;
  }
  return true;
}

bool GetMachineName(std::string* out) {
  // gethostname need not terminate a name it cuts short; the zeroed array and the byte held back
  // from it guarantee a terminator.
  char name[HOST_NAME_MAX + 1] = {0};
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == 0) return false;
  *out = name;
  return true;
}

bool GetEffectiveUserName(std::string* out) {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // The size is only a hint and may be -1 when the system sets no limit.
  if (size <= 0) size = 16384;
  std::vector<char> buffer(size_t(size), 0);
  struct passwd entry;
  struct passwd* found = nullptr;
  // A user without an entry is reported by a return of 0 with found left null, so both are tested.
  // The name points into buffer and has to be copied out before that goes away.
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
      !found->pw_name || !found->pw_name[0])
    return false;
  *out = found->pw_name;
  return true;
}

bool GetExecutablePath(std::string* out) {
  std::vector<char> path(PATH_MAX + 1, 0);
  // readlink adds no terminator, so the path is taken by the length it returns.
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (n <= 0) return false;
  out->assign(path.data(), size_t(n));
  return true;
}

// /opt/app/bin/server becomes /opt/app/bin, then /opt/app, and the answer is /opt/app/resources.
// When the executable's path is unknown, the answer is relative to the working directory.
std::string ApplicationResourceFolder() {
  std::string exe;
  if (!GetExecutablePath(&exe)) return "resources";
  // Two folders up: the executable's own folder, then the one holding it.
  for (int up = 0; up < 2; ++up) {
    const size_t slash = exe.rfind('/');
    // A slash at position 0 is kept as the root, since cutting there would leave an empty path.
    exe = slash == std::string::npos ? "." : slash == 0 ? "/" : exe.substr(0, slash);
  }
  // The root is dropped here so that the result is /resources and not //resources.
  return (exe == "/" ? "" : exe) + "/resources";
}

int MaximumListenBacklog() {
  // The initializer runs once, so a later change of the kernel setting is not seen until the
  // process restarts.
  static const int backlog = [] {
    int value = 0;
    if (std::FILE* f = std::fopen("/proc/sys/net/core/somaxconn", "r")) {
      if (std::fscanf(f, "%d", &value) != 1) value = 0;
      std::fclose(f);
    }
    return value > 0 ? value : SOMAXCONN;
  }();
  return backlog;
}

UInt64 RaiseOpenFilesLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  if (limit.rlim_cur < limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    // limit takes the raised value only when the kernel accepted it; after a refusal the old soft
    // limit, still in force, is answered.
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  return limit.rlim_cur == RLIM_INFINITY ? UInt64(-1) : UInt64(limit.rlim_cur);
}

UInt64 MaximumMemoryMappings() {
  unsigned long long value = 0;
  if (std::FILE* f = std::fopen("/proc/sys/vm/max_map_count", "r")) {
    if (std::fscanf(f, "%llu", &value) != 1) value = 0;
    std::fclose(f);
  }
  return value > 0 ? UInt64(value) : 65530;
}

// The kernel writes one line per mapping, so newlines are counted; reading in blocks makes the
// length of a mapped file's path irrelevant.
UInt64 MemoryMappingsInUse() {
  std::FILE* f = std::fopen("/proc/self/maps", "r");
  if (f == nullptr) return 0;
  UInt64 lines = 0;
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
    for (size_t i = 0; i < n; ++i) lines += buffer[i] == '\n';
  std::fclose(f);
  return lines;
}

// Adds up every interface in the text, loopback included if listed. A line without a colon or
// without all sixteen numbers is skipped whole, so it never adds part of its columns.
NetInterfaceCounters ParseNetInterfaceCounters(const std::string& text) {
  NetInterfaceCounters sums;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // The last line may lack its newline; it then ends with the text.
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    // The headings have no colon before their columns.
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    unsigned long long c[16];
    // Scanning starts right after the colon because the first number may touch it, as in
    // "eth0:123".
    if (std::sscanf(
            line.c_str() + colon + 1,
            "%llu %llu %llu %llu %llu %llu %llu %llu %llu %llu %llu %llu %llu %llu %llu %llu",
            &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7], &c[8], &c[9], &c[10], &c[11],
            &c[12], &c[13], &c[14], &c[15]) != 16)
      continue;
    // Receive: bytes packets errs drop fifo frame compressed multicast;
    // transmit: bytes packets errs drop fifo colls carrier compressed.
    sums.values[kNetCounterInputPackets] += c[1];
    sums.values[kNetCounterInputErrors] += c[2];
    // Transmit columns start at index 8, so packets are 8 + 1 = 9 and collisions 8 + 5 = 13.
    sums.values[kNetCounterOutputPackets] += c[9];
    sums.values[kNetCounterOutputErrors] += c[10];
    sums.values[kNetCounterCollisions] += c[13];
    // Drops have one counter for both directions, unlike packets, errors and bytes.
    sums.values[kNetCounterDrops] += c[3] + c[11];
    sums.values[kNetCounterInputBytes] += c[0];
    sums.values[kNetCounterOutputBytes] += c[8];
  }
  return sums;
}

NetInterfaceCounters GetNetInterfaceCounters() {
  FILE* f = std::fopen(gNetDevPath.empty() ? "/proc/net/dev" : gNetDevPath.c_str(), "r");
  if (!f) return NetInterfaceCounters{};
  // Files under /proc report a size of 0, so the text is gathered until a read returns nothing or
  // 1 MiB is held.
  std::string text;
  char chunk[4096];
  size_t n = 0;
  // A machine with thousands of interfaces still gives a bounded read.
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0 && text.size() < (1u << 20))
    text.append(chunk, n);
  std::fclose(f);
  return ParseNetInterfaceCounters(text);
}

namespace sim {
void SetNetInterfaceCountersPath(const std::string& path) { gNetDevPath = path; }
void SetPhysicalMemoryBytes(UInt64 bytes) { gPhysicalOverride = bytes; }
void SetLockedMemoryBytes(UInt64 bytes) { gLockedOverride = bytes; }
void ResetSystemInfo() {
  gPhysicalOverride.reset();
  gLockedOverride.reset();
  gNetDevPath.clear();
}
}  // namespace sim

}  // namespace platform
