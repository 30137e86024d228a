#include "plugins/host/RegistrySelectors.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/data/log/LogFile.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "plugins/loading/PluginTable.h"
#include "shell/AppFolders.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace plugins {
namespace {

ReplacementWebLayer gWebLayer;

// The selector's tag says whether the procedures are a shared object's;
// anything else would need generated code, which is never made.
bool TakesProcedures(SInt32 selector, UInt32 tag) {
  if (tag == kNativeProcedureTag) return true;
  platform::Logf(platform::LogLevel::kWarning,
                 "host selector %d: procedures tagged 0x%08X are not a shared object's; "
                 "nothing is installed",
                 int(selector), unsigned(tag));
  return false;
}

UInt32 TagInHandle(const HostParamBlock* block) {
  return UInt32(reinterpret_cast<uintptr_t>(block->handleOrPtr));
}

void SetPascal(unsigned char* out, const std::string& text, size_t limit) {
  const size_t n = std::min(text.size(), limit);
  out[0] = UInt8(n);
  std::memcpy(out + 1, text.data(), n);
}

// A folder's POSIX path loses its final separator (the root keeps its one).
std::string PathWithoutFinalSeparator(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Copies a path, zero-terminated, into the caller's buffer of `room` bytes
// (cut to fit); answers the characters written, -1 when there is no room.
SInt32 WritePathBuffer(void* buffer, SInt32 room, const std::string& path) {
  if (buffer == nullptr || room <= 0) return -1;
  const size_t n = std::min(path.size(), size_t(room - 1));
  std::memcpy(buffer, path.data(), n);
  static_cast<char*>(buffer)[n] = 0;
  return SInt32(n);
}

void ServePluginEntry(HostParamBlock* block) {
  const PluginEntry* entry = block->longs[0] >= 1 && block->longs[0] <= CountPlugins()
                                 ? PluginAt(SInt16(block->longs[0]))
                                 : nullptr;
  block->longs[1] = 0;
  block->longAddresses[1] = nullptr;
  block->handleOrPtr = nullptr;
  block->longs[2] = 0;
  block->longs[3] = 0;
  block->text[0] = 0;
  if (entry == nullptr) return;
  block->longAddresses[1] = reinterpret_cast<void*>(entry->entry);
  block->handleOrPtr = entry->data;
  block->longs[2] = entry->hostEntryFlag;
  block->longs[3] = entry->resourceFile;
  block->longs[0] = entry->pluginId;
  const size_t n = std::min<size_t>(entry->name[0], 31);
  block->text[0] = UInt8(n);
  std::memcpy(block->text + 1, entry->name + 1, n);
}

void ServePluginById(HostParamBlock* block) {
  SInt16 found = 0;
  for (SInt16 i = 1; i <= CountPlugins(); ++i)
    if (PluginAt(i)->pluginId == block->longs[0]) found = i;
  block->longs[1] = found;
  block->handleOrPtr = found >= 1 ? PluginAt(found)->data : nullptr;
}

void ServeInstallFreeProcedure(HostParamBlock* block) {
  if (TakesProcedures(183, UInt32(block->longs[0])))
    PluginTable().freeProcedure = block->handleOrPtr;
}

void ServeReadFreeProcedure(HostParamBlock* block) {
  block->handleOrPtr = PluginTable().freeProcedure;
}

void ServeInstallNetworkLayer(HostParamBlock* block) {
  if (!TakesProcedures(170, TagInHandle(block))) return;
  for (int i = 0; i < 4; ++i) gWebLayer.network[i] = block->longAddresses[i];
  gWebLayer.network[4] = reinterpret_cast<void*>(block->position);
  gWebLayer.polled = reinterpret_cast<void*>(block->pointer);
}

void ServeInstallWebFilters(HostParamBlock* block) {
  if (!TakesProcedures(171, TagInHandle(block))) return;
  gWebLayer.requestFilter = block->longAddresses[0];
  gWebLayer.replyFilter = block->longAddresses[1];
  gWebLayer.release = block->longAddresses[2];
  gWebLayer.raw = UInt16(UInt32(block->longs[3]) & 0xFFFFu);
}

// Bits numbered from the high-order bit of the first byte.
constexpr UInt32 Bit(int n) { return 0x80000000u >> n; }

void ServeEnvironment(HostParamBlock* block) {
  // The program-wide flags A, B and C, the language's document file, the
  // client/server word, the segment table and the file location E have no
  // owner in this server: they read as off and 0.
  block->handleOrPtr = reinterpret_cast<void*>(uintptr_t(Bit(3)));
  block->pointer = 0;
  block->shortArgument = 0;
  block->tableNumber = 0;
  block->position = 0;
  block->fieldNumber = 0;  // the log has no reference number here
  UInt32 flags = Bit(1) | Bit(6);
  if (const shell::taskuser* self = shell::CurrentProcessRecord()) {
    flags |= Bit(3);
    if (self->webProcess) flags |= Bit(7);
  }
  block->longs[0] = SInt32(flags);
  block->longs[1] = SInt32(kHostVersionWord);
  block->text[0] = 0;
  block->short1 = 0;
  block->longs[2] = 0;
  // The data file's folder (the one 142 uses): no volume or directory
  // numbers here, its POSIX path as the name when it fits.
  block->real.tail.word = 0;
  block->longs[3] = 0;
  std::memset(block->text2, 0, sizeof block->text2);
  FSRef data, folder;
  if (shell::CurrentAppFolderHooks().dataFile && shell::CurrentAppFolderHooks().dataFile(&data) &&
      FSGetParentRef(data, &folder) == noErr) {
    const std::string path = PathWithoutFinalSeparator(folder.posixPath);
    if (path.size() < sizeof block->text2 - 1) std::memcpy(block->text2, path.data(), path.size());
  }
  block->byte9 = 0;
}

void ServePreferencesLocation(HostParamBlock* block) {
  FSRef file;
  const bool known = shell::CurrentAppFolderHooks().structureFile &&
                     shell::CurrentAppFolderHooks().structureFile(&file);
  block->longs[0] = 0;
  block->fieldNumber = 0;
  block->position = 0;
  block->text[0] = 0;
  if (!known) return;
  const std::string path = PathWithoutFinalSeparator(file.posixPath);
  SetPascal(block->text, path.substr(path.rfind('/') + 1), 247);
  if (UInt32(block->longs[1]) == 'PATH') {
    const SInt32 written = WritePathBuffer(block->longAddresses[2], block->longs[3], path);
    if (written >= 0) block->longs[3] = written;
  }
}

void ServeLogLocation(HostParamBlock* block) {
  // The log has no reference number here, so no address of one.
  block->handleOrPtr = nullptr;
  block->longs[0] = 0;
  block->longAddresses[0] = nullptr;
  block->text[0] = 0;
  FSRef log;
  if (!GetLogFileRef(&log)) return;
  const std::string path = PathWithoutFinalSeparator(log.posixPath);
  SetPascal(block->text, path.substr(path.rfind('/') + 1), 40);
  if (UInt32(block->longs[1]) == 'MMMM')
    (void)WritePathBuffer(block->longAddresses[2], block->longs[3], path);
}

void ServeCompiledName(HostParamBlock* block) {
  // Only compiled code has compiled references, and none runs here.
  block->error = -1;
}

}  // namespace

ReplacementWebLayer& InstalledWebLayer() { return gWebLayer; }

void RegisterRegistrySelectors(
    const std::function<void(SInt32, std::function<void(HostParamBlock*)>)>& add) {
  add(169, ServePluginEntry);
  add(64, ServePluginById);
  add(183, ServeInstallFreeProcedure);
  add(184, ServeReadFreeProcedure);
  add(170, ServeInstallNetworkLayer);
  add(171, ServeInstallWebFilters);
  add(56, ServeEnvironment);
  add(115, ServePreferencesLocation);
  add(137, ServeLogLocation);
  add(532, ServeCompiledName);
}

void ResetRegistrySelectorsForTests() { gWebLayer = ReplacementWebLayer{}; }

}  // namespace plugins
