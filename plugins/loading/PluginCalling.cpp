// A plug-in's code may yield, run methods or call the host entry point
// before it returns, so the switched state is saved in locals of the call
// and restored from them: each level of a nested call puts back exactly what
// it found. The plug-in table does not change while the database is open,
// but entries are still found again by number after a call rather than
// through a reference kept across it.
#include "plugins/loading/PluginCalling.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/structure/SecurityManager.h"
#include "engine/structure/UsersAndGroups.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/HostCallback.h"
#include "framework/system/LowMemoryHandler.h"
#include "language/core/PluginCalls.h"
#include "language/core/PluginRoutines.h"
#include "platform/Endian.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "plugins/loading/PluginLoader.h"
#include "plugins/loading/PluginTable.h"
#include "server/clients/DebugLog.h"
#include "server/clients/SemaphoreRequests.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"
#include "shell/ShellServices.h"
#include "shell/TaskUser.h"

namespace plugins {

namespace {

// First lines of the runtime error dialog ('STR#' 91).
constexpr SInt16 kLineBuiltInNotCallable = 100;
constexpr SInt16 kLinePluginNotCallable = 125;

// What a call switches, saved as it was found.
class SwitchedCallState {
 public:
  // Members are initialized in the order they are declared below, so the file, the resource id,
  // the active mark and the process record are all read before the body changes anything.
  SwitchedCallState(SInt16 plugin, SInt16 resourceId)
      : resourceFile_(CurResFile()),
        resourceId_(PluginCalls().currentPluginResourceId),
        active_(PluginCalls().pluginCallActive),
        context_(shell::CurrentProcessRecord()) {
    // Plug-in code may draw, or leave another port current.
    if (auto save = PluginCallScreen().saveGraphicsWorld) world_ = save();
    // An ended process's record is not switched: context_ is dropped, so that the destructor
    // leaves its runningPlugin alone.
    if (context_ && context_->ended == 0) {
      runningPlugin_ = context_->runningPlugin;
      context_->runningPlugin = plugin;
    } else {
      context_ = nullptr;
    }
    PluginCalls().currentPluginResourceId = resourceId;
    PluginCalls().pluginCallActive = 1;
  }
  // Puts back the saved values when the call's scope is left. In nested calls the inner object
  // goes first: if plug-in 3 leads to a call of plug-in 5, runningPlugin goes 0, 3, 5, 3, 0.
  ~SwitchedCallState() {
    if (context_) context_->runningPlugin = runningPlugin_;
    PluginCalls().currentPluginResourceId = resourceId_;
    PluginCalls().pluginCallActive = active_;
    if (auto restore = PluginCallScreen().restoreGraphicsWorld) restore(world_);
    UseResFile(resourceFile_);
  }
  SwitchedCallState(const SwitchedCallState&) = delete;
  SwitchedCallState& operator=(const SwitchedCallState&) = delete;

 private:
  SInt16 resourceFile_;
  SInt16 resourceId_;
  UInt8 active_;
  shell::taskuser* context_;
  SInt16 runningPlugin_ = 0;
  SavedGraphicsWorld world_;
};

// Plug-in code without a resource file of its own sees the application's.
void UsePluginResourceFile() {
  const SInt16 application = shell::AppGlobals().applicationResFile;
  if (shell::AppGlobals().databaseOpen && application > 0) UseResFile(application);
}

bool MayCall(const PluginEntry& entry) {
  if (!entry.inUse || entry.entry == nullptr) return false;
  return entry.accessGroup == 0 || CurrentUserBelongsToGroup(SInt16(entry.accessGroup));
}

// A client's copy of the plug-in table: per plug-in, in table order, the
// entry as request 60 sends it, its enabled byte set from the client's user.
constexpr size_t kClientEntrySize = 158;
constexpr size_t kClientEntryIdAt = 32;
constexpr size_t kClientEntryGroupAt = 40;
constexpr size_t kClientEntryEnabledAt = 49;

// Entries are numbered from 1: plug-in 3's byte is at 2 * 158 + 49 = 365. A number past the end of
// the copy counts as not enabled.
bool EnabledInCopy(const std::vector<UInt8>& copy, SInt16 plugin) {
  const size_t at = size_t(plugin - 1) * kClientEntrySize + kClientEntryEnabledAt;
  return at < copy.size() && copy[at] != 0;
}

// `copy`, when given, stands for the table's in-use flags (-201, -202).
bool CalledBy(SInt32 message, SInt16 plugin, const PluginEntry& entry,
              const std::vector<UInt8>* copy) {
  // The start message skips the in-use and initialized tests because sending it is what makes an
  // entry initialized; later messages need both. The process messages go to plug-ins that reported
  // at least 6.5, and low memory to those that answered 1022 to the start.
  if (entry.entry == nullptr) return false;
  if (message == kMessageStart) return true;
  const bool inUse = copy ? EnabledInCopy(*copy, plugin) : entry.inUse != 0;
  if (!inUse || !entry.initialized) return false;
  if (message == kMessageProcessStarts || message == kMessageProcessEnds) return entry.api65 != 0;
  if (message == kMessageLowMemory) return entry.lowMemoryExempt == 0;
  return true;
}

// Calls the plug-ins one after another and combines their answers. A number past the table answers
// -1, and a plug-in passed over by CalledBy leaves the combined answer unchanged.
SInt32 SendMessage(SInt32 message, SInt16 plugin, void* value, const std::vector<UInt8>* copy) {
  if (!shell::AppGlobals().databaseOpen && plugin == 0) return 0;
  const SInt16 count = CountPlugins();
  if (plugin > count) return -1;
  SInt32 combined = -1;
  const SInt16 resourceFile = CurResFile();
  const UInt8 active = PluginCalls().pluginCallActive;
  PluginCalls().pluginCallActive = 1;
  // With 3 plug-ins the end message runs 3, 2, 1 and stops at 0; other messages run 1, 2, 3 and
  // stop at 4. With none, a broadcast other than the end would have first 1 and last 0, so the
  // count > 0 test is what keeps entry 1 from being fetched.
  const SInt16 first = plugin > 0 ? plugin : message == kMessageEnd ? count : 1;
  const SInt16 last = plugin > 0 ? plugin : message == kMessageEnd ? 1 : count;
  const SInt16 step = first <= last ? 1 : -1;
  for (SInt16 n = first; count > 0 && n != last + step; n = SInt16(n + step)) {
    PluginEntry* entry = PluginAt(n);
    // This happens before SwitchedCallState saves the current file, so after each call the
    // plug-in's file is current again; the caller's own returns with the UseResFile after the
    // loop.
    if (entry->resourceFile != -1) UseResFile(entry->resourceFile);
    if (!CalledBy(message, n, *entry, copy)) continue;
    HostStartRecord start{};
    start.hostVersion = kHostVersion;
    start.recordSize = SInt32(sizeof start);
    start.kind = kHostStartRecordKind;
    start.hostEntry = entry->hostEntryFlag == 1 ? HostHooks().hostCallback : nullptr;
    void* params = message == kMessageStart ? &start : value;
    const PluginEntryPoint code = entry->entry;
    // The plug-in gets the address of its data slot, so what it stores there comes back to it in
    // later messages and commands.
    void** data = &entry->data;
    // Marked before the code runs, so a message sent from within the start call already passes the
    // initialized test.
    entry->initialized = 1;
    SInt32 answer = -1;
    {
      // The inner block ends the switch before the entry is read again. The resource id is the
      // plug-in's id here, while commands switch to its names list id.
      SwitchedCallState switched(n, entry->pluginId);
      server::VDebugLogger::BeginPluginCall(n, message, nullptr);
      code(message, params, data, &answer);
      server::VDebugLogger::EndCall();
    }
    entry = PluginAt(n);
    if (message == kMessageStart) {
      entry->lowMemoryExempt = answer == kWantsLowMemory ? 0 : 1;
      // The low word of the reply is the interface version: 0x0650 sets api60 and api65 but not
      // api66.
      const UInt16 version = UInt16(start.reply & 0xFFFF);
      entry->api60 = version >= kApi60;
      entry->api65 = version >= kApi65;
      entry->api66 = version >= kApi66;
    }
    // An answer of -1 counts as nothing said: answers 5 then -1 combine to 5. For low memory the
    // last answer stands even so, giving -1.
    if (message == kMessageLowMemory || answer != -1) combined = answer;
  }
  PluginCalls().pluginCallActive = active;
  UseResFile(resourceFile);
  return combined;
}

void SendShellMessage(SInt32 message) {
  // -3 and -4 carry the number of the process being made or ended.
  void* value = nullptr;
  // The number travels in the pointer itself, not behind it: process 7 arrives as the pointer
  // value 7.
  if (message == kMessageProcessStarts || message == kMessageProcessEnds)
    value = reinterpret_cast<void*>(intptr_t(shell::Creation().currentContextSlot));
  (void)SendMessage(message, 0, value, nullptr);
  // A client process's end is told over the copy of the table its client
  // was given.
  if (message == kMessageProcessEnds) {
    shell::taskuser* ending = shell::GetProcessContext(shell::Creation().currentContextSlot);
    if (ending && ending->connectionPlugins) {
      const Handle list = static_cast<Handle>(ending->connectionPlugins);
      const std::vector<UInt8> copy(reinterpret_cast<UInt8*>(*list),
                                    reinterpret_cast<UInt8*>(*list) + GetHandleSize(list));
      SendClientMessage(kMessageClientEnds, ending, copy);
    }
  }
}

SInt32 SendLowMemory() { return SendMessage(kMessageLowMemory, 0, nullptr, nullptr); }

// A false becomes -15507 whether the index was out of range or the plug-in may not be called.
// `quiet` is false, so the second case has been reported already.
OSErr CallFromLanguage(SInt16 routine, void** parameters, SInt16 count, uintptr_t* result) {
  (void)count;  // the routine's declaration says how many buffers there are
  return CallPluginRoutineByIndex(routine, parameters, result, false)
             ? OSErr(noErr)
             : OSErr(kErrPluginNotCallable);
}

SInt16 DebugPluginCount() { return CountPlugins(); }
bool DebugPluginInUse(SInt16 plugin) {
  const PluginEntry* entry = PluginAt(plugin);
  return entry && entry->inUse;
}
void DebugPluginName(SInt16 plugin, Str255 name) {
  name[0] = 0;
  if (const PluginEntry* entry = PluginAt(plugin))
    std::memcpy(name, entry->name, size_t(entry->name[0]) + 1);
}
// Host messages are negative and so give an empty name. Commands count from 1, and 0x7FFF is the
// largest number the SInt16 index can hold. The current resource file is switched for the lookup
// and put back.
void DebugPluginCommandName(SInt16 plugin, SInt32 command, Str255 name) {
  name[0] = 0;
  const PluginEntry* entry = PluginAt(plugin);
  if (!entry || command < 1 || command > 0x7FFF) return;
  const SInt16 saved = CurResFile();
  if (entry->resourceFile > 0)
    UseResFile(entry->resourceFile);
  else if (shell::AppGlobals().applicationResFile > 0)
    UseResFile(shell::AppGlobals().applicationResFile);
  GetIndString(name, entry->namesListId, SInt16(command));
  UseResFile(saved);
}
SInt16 DebugCurrentPlugin() {
  const shell::taskuser* context = shell::CurrentProcessRecord();
  return context ? context->runningPlugin : 0;
}

}  // namespace

PluginCallScreenHooks& PluginCallScreen() {
  static PluginCallScreenHooks hooks;
  return hooks;
}

PluginCallState& PluginCalls() {
  static PluginCallState state;
  return state;
}

bool CallPluginRoutine(SInt16 plugin, SInt16 command, void** parameters, uintptr_t* result,
                       bool quiet) {
  PluginEntry* entry = PluginAt(plugin);
  if (!entry) return false;
  if (!MayCall(*entry)) {
    if (!quiet) {
      const bool builtIn = entry->resourceFile == -1;
      shell::ReportExternalCallError(builtIn ? kLineBuiltInNotCallable : kLinePluginNotCallable,
                                     builtIn ? kErrBuiltInNotCallable : kErrPluginNotCallable,
                                     entry->name);
    }
    return false;
  }
  const PluginEntryPoint code = entry->entry;
  void** data = &entry->data;
  // This must come before the UseResFile below, so that the saved file is the caller's and is the
  // one put back on return.
  SwitchedCallState switched(plugin, entry->namesListId);
  server::VDebugLogger::BeginPluginCall(plugin, command, parameters);
  if (entry->resourceFile != -1)
    UseResFile(entry->resourceFile);
  else
    UsePluginResourceFile();
  // A local keeps the flag, so a nested call finds 0 and puts back 0, and the outermost call puts
  // back what was there before.
  const UInt8 alertFlag = LowMemoryAlertFlag;
  LowMemoryAlertFlag = 0;
  code(command, parameters, data, reinterpret_cast<SInt32*>(result));
  LowMemoryAlertFlag = alertFlag;
  server::VDebugLogger::EndCall();
  return true;
}

// Switches as CallPluginRoutine does, but checks neither the in-use flag nor the access group and
// writes nothing to the debug log.
void CallWithPluginState(SInt16 plugin, const std::function<void()>& call) {
  const PluginEntry* entry = PluginAt(plugin);
  if (entry == nullptr) return;
  SwitchedCallState switched(plugin, entry->namesListId);
  if (entry->resourceFile != -1)
    UseResFile(entry->resourceFile);
  else
    UsePluginResourceFile();
  const UInt8 alertFlag = LowMemoryAlertFlag;
  LowMemoryAlertFlag = 0;
  call();
  LowMemoryAlertFlag = alertFlag;
}

// Routine 1 is routines[0]; 0, negative numbers and numbers past the table answer false without
// raising an error.
bool CallPluginRoutineByIndex(SInt16 routine, void** parameters, uintptr_t* result, bool quiet) {
  const auto& routines = language::PluginRoutineTables().routines;
  if (routine < 1 || size_t(routine) > routines.size()) return false;
  const language::PluginRoutine& r = routines[size_t(routine) - 1];
  return CallPluginRoutine(r.plugin, r.key, parameters, result, quiet);
}

bool CallPluginRoutineById(SInt16 pluginId, SInt16 command, void** parameters, uintptr_t* result) {
  SInt16 plugin = 0;
  if (pluginId != 0)
    plugin = pluginId >= kFirstSharedPluginId
                 ? language::FindPluginByIdAndVariant(
                       pluginId, language::GetPluginListVariant(PluginCalls().currentListIndex))
                 : language::FindPluginById(pluginId);
  // firstRoutine is the number before the plug-in's first routine: with 10, command 1 is routine
  // 11, held in routines[10].
  const PluginEntry* entry = PluginAt(plugin);
  const SInt32 routine = entry ? SInt32(entry->firstRoutine) + command : 0;
  // A command past the plug-in's last one could land on another plug-in's routines, so the owner
  // of the routine found is compared too. The earlier tests must stand first: they keep the index
  // within the table.
  const auto& routines = language::PluginRoutineTables().routines;
  if (!entry || command < 1 || routine > SInt32(routines.size()) ||
      routines[size_t(routine - 1)].plugin != plugin) {
    Str255 name = {0};
    const auto& names = PluginListNames();
    const SInt16 index = PluginCalls().currentListIndex;
    if (index >= 0 && size_t(index) < names.size()) {
      name[0] = UInt8(std::min<size_t>(names[size_t(index)].size(), 255));
      std::memcpy(name + 1, names[size_t(index)].data(), name[0]);
    }
    language::ReportPluginNotFound(name);
    return false;
  }
  return CallPluginRoutineByIndex(SInt16(routine), parameters, result, false);
}

SInt32 SendMessageToPlugins(SInt32 message, SInt16 plugin, void* value) {
  return SendMessage(message, plugin, value, nullptr);
}

// Builds the copy first and sends -201 over it, so the plug-ins hear of the client under the same
// enabled bytes that the client receives. A plug-in without code can be enabled in the copy;
// CalledBy still passes it over.
std::vector<UInt8> PluginTableForClient() {
  const SInt16 count = CountPlugins();
  std::vector<UInt8> copy(size_t(count) * kClientEntrySize, 0);
  for (SInt16 n = 1; n <= count; ++n) {
    const PluginEntry& entry = *PluginAt(n);
    UInt8* at = copy.data() + size_t(n - 1) * kClientEntrySize;
    std::memcpy(at, entry.name, size_t(entry.name[0]) + 1);
    platform::WriteBE16(at + kClientEntryIdAt, UInt16(entry.pluginId));
    platform::WriteBE32(at + kClientEntryGroupAt, UInt32(entry.accessGroup));
    // The data slot (+44) holds an address of this server, which is no
    // client's business: it stays 0.
    at[kClientEntryEnabledAt] =
        entry.inUse &&
                (entry.accessGroup == 0 || CurrentUserBelongsToGroup(SInt16(entry.accessGroup)))
            ? 1
            : 0;
  }
  if (count > 0) SendClientMessage(kMessageClientList, shell::CurrentProcessRecord(), copy);
  return copy;
}

void SendClientMessage(SInt32 message, shell::taskuser* client, const std::vector<UInt8>& copy) {
  HostProcessRecord record{};
  if (client) {
    record.tag = client->connectionRef;
    record.processNumber = client->slot;
  }
  const UInt8 callFlag = client ? client->pluginCallFlag : 0;
  if (client) client->pluginCallFlag = 0;
  (void)SendMessage(message, 0, &record, &copy);
  if (client) client->pluginCallFlag = callFlag;
}

// True means a plug-in with the id exists, not that it was called: CalledBy may still pass it
// over, and after -205 that leaves nil data and length 0.
bool ExchangeClientData(SInt16 pluginId, SInt16 message, server::PluginDataCall* call) {
  const SInt16 plugin = language::FindPluginById(pluginId);
  if (plugin <= 0 || PluginAt(plugin) == nullptr) return false;
  shell::taskuser* client = shell::CurrentProcessRecord();
  HostDataExchange block{};
  block.value = call->value;
  block.shortValue = call->shortValue;
  block.process = client ? client->slot : 0;
  block.connection = client ? client->connectionRef : 0;
  // -205 starts with no data; -206 carries the client's, -207 what -205 left.
  const bool asking = message == kHostMessageSendData;
  block.data = asking ? nullptr : call->data;
  block.dataLength = asking ? 0 : call->length;
  const UInt8 callFlag = client ? client->pluginCallFlag : 0;
  if (client) client->pluginCallFlag = 0;
  (void)SendMessage(message, plugin, &block, nullptr);
  if (client) client->pluginCallFlag = callFlag;
  if (asking) {
    // The pointer is the one the plug-in left, not a copy of the data, and goes back to it with
    // -207 when the same `call` is passed. A negative length becomes 0, as does the length of nil
    // data.
    call->data = block.data;
    call->length = block.data != nullptr ? std::max<SInt32>(block.dataLength, 0) : 0;
  }
  return true;
}

// A loading error returns before the start message is sent. The answers to that message are
// dropped, so a plug-in cannot stop the opening with one.
OSErr OpenPlugins() {
  ReadPluginList();
  if (const OSErr err = LoadPlugins(); err != noErr) return err;
  (void)SendMessageToPlugins(kMessageStart, 0);
  return noErr;
}

void ClosePlugins() {
  ReleasePlugins();
  PluginCalls() = PluginCallState{};
}

void InstallPluginCalls() {
  language::PluginCallHooks().call = CallFromLanguage;
  shell::CurrentShellServices().sendPluginMessage = SendShellMessage;
  CurrentLowMemoryStages().sendPluginsLowMemory = SendLowMemory;
  server::DebugLogSubjectHooks& subjects = server::DebugLogSubjects();
  subjects.pluginCount = DebugPluginCount;
  subjects.pluginInUse = DebugPluginInUse;
  subjects.pluginName = DebugPluginName;
  subjects.pluginCommandName = DebugPluginCommandName;
  subjects.currentPlugin = DebugCurrentPlugin;
  server::PluginHost().tableForClient = PluginTableForClient;
  server::PluginHost().callPlugin = ExchangeClientData;
  server::PluginHost().reloadGroup = ReloadPluginGroup;
}

// A hook added to InstallPluginCalls has to be cleared here too, or it would still lead into this
// code after removal.
void RemovePluginCalls() {
  language::PluginCallHooks().call = nullptr;
  shell::CurrentShellServices().sendPluginMessage = nullptr;
  CurrentLowMemoryStages().sendPluginsLowMemory = nullptr;
  server::DebugLogSubjectHooks& subjects = server::DebugLogSubjects();
  subjects.pluginCount = nullptr;
  subjects.pluginInUse = nullptr;
  subjects.pluginName = nullptr;
  subjects.pluginCommandName = nullptr;
  subjects.currentPlugin = nullptr;
  server::PluginHost().tableForClient = nullptr;
  server::PluginHost().callPlugin = nullptr;
  server::PluginHost().reloadGroup = nullptr;
}

}  // namespace plugins
