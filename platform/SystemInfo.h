// What the program asks about the machine and the account it runs under:
// physical and locked memory, the kernel's name and release, the node and
// machine name, the user name, and the path of the running executable.
//
// The desktop system answered these from its host and I/O services; on Linux
// they come from sysconf, /proc, uname, gethostname and the password
// database. A daemon has no login session, so the user is the one the
// process runs as (its effective uid), never the terminal's login name.
//
// Every call gives a neutral answer (0 or false, the out string untouched)
// when the fact cannot be had. Tests may replace the memory sizes.
#pragma once

#include <string>

#include "platform/MacTypes.h"

namespace platform {

// Installed physical memory in bytes; 0 when unknown.
UInt64 PhysicalMemoryBytes();

// Memory locked into physical pages (the kernel's unevictable and mlocked
// pages), in bytes; 0 when unknown.
UInt64 LockedMemoryBytes();

// The size of a virtual memory page in bytes (4,096 when unknown).
UInt64 MemoryPageBytes();

// The running program's address-space size in bytes (its virtual size);
// 0 when unknown.
UInt64 ProcessMemoryBytes();

// Fields of uname.
enum class KernelField { kSystemName, kRelease, kVersion, kNodeName, kMachine };

// *out receives the field; false (and *out untouched) when uname fails.
bool GetKernelField(KernelField field, std::string* out);

// The machine's name as shown to users (the host name); false when none.
bool GetMachineName(std::string* out);

// The name of the account of the effective user id; false when the password
// database has no entry for it.
bool GetEffectiveUserName(std::string* out);

// The absolute POSIX path of the running executable; false when unknown.
bool GetExecutablePath(std::string* out);

// Where the application's compiled resources are ("Q7Server.rsrc" and what
// goes with it): the "resources" folder beside the folder that holds the
// running executable, as the build and an installation lay them out; the
// relative "resources" when the executable's path is unknown.
std::string ApplicationResourceFolder();

// The longest listen backlog the system grants (net.core.somaxconn; the
// C library's SOMAXCONN when it cannot be read). A larger one is cut to it.
int MaximumListenBacklog();

// Raises the soft limit of open descriptors to the hard limit (a server
// holds one per client); answers the soft limit now in force, 0 when it
// cannot be read.
UInt64 RaiseOpenFilesLimit();

// The most memory mappings a process may hold (vm.max_map_count; the
// kernel's default 65530 when it cannot be read). Every fiber stack takes
// two: its usable bytes and its guard page.
UInt64 MaximumMemoryMappings();
// The memory mappings this process holds now (the lines of /proc/self/maps;
// 0 when it cannot be read).
UInt64 MemoryMappingsInUse();

// The network traffic counters of the kernel's interfaces, summed over
// every interface (loopback included), in this order.
enum : int {
  kNetCounterInputPackets = 0,
  kNetCounterInputErrors,
  kNetCounterOutputPackets,
  kNetCounterOutputErrors,
  kNetCounterCollisions,
  kNetCounterDrops,  // received and sent
  kNetCounterInputBytes,
  kNetCounterOutputBytes,
  kNetCounterCount
};
struct NetInterfaceCounters {
  UInt64 values[kNetCounterCount] = {};
};
// Read from /proc/net/dev; all zeros when it cannot be read.
NetInterfaceCounters GetNetInterfaceCounters();
// The sums of a text in the form of /proc/net/dev (two heading lines, then
// "name: 8 receive and 8 transmit columns" per interface); a line that does
// not have the 16 columns is left out.
NetInterfaceCounters ParseNetInterfaceCounters(const std::string& text);

namespace sim {
// Makes GetNetInterfaceCounters read this file instead (empty: the
// kernel's) until ResetSystemInfo().
void SetNetInterfaceCountersPath(const std::string& path);
// Fixes what PhysicalMemoryBytes and LockedMemoryBytes answer until
// ResetSystemInfo(); a value of 0 then means "unknown".
void SetPhysicalMemoryBytes(UInt64 bytes);
void SetLockedMemoryBytes(UInt64 bytes);
void ResetSystemInfo();
}  // namespace sim

}  // namespace platform
