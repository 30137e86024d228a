#include "plugins/host/SystemServices.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/SortOrder.h"
#include "framework/system/VSystem.h"
#include "language/core/LangValue.h"
#include "language/core/MethodLookup.h"
#include "language/core/VariableAccess.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "server/clients/NetComponentHost.h"
#include "server/clients/NetComponentHostState.h"
#include "shell/AppFolders.h"
#include "shell/LanguageSymbols.h"

namespace plugins {
namespace {

using HostService = std::function<void(HostParamBlock*)>;

SystemServiceSeams gSystemSeams;

constexpr SInt16 kErrUnknownCapability = -9941;
constexpr SInt32 kFolderCodesTag = 'GQ7F';
constexpr SInt32 kNormaliseUrlTag = 'URL ';
constexpr SInt32 kLanguageCodeTag = 'USID';
// Paths 551 hands back: the longest that leaves room in the text.
constexpr size_t kSpecialFolderPathLimit = 246;
// The network component 437 talks to, and the call it makes.
constexpr SInt16 kPassBlockComponentKey = 29;
constexpr SInt32 kPassBlockCallType = 25;
// 442's slots: names of at most 31 characters.
constexpr SInt32 kMethodNameSlot = 32;

// The number a pointer-wide field carries: its low 32 bits.
SInt32 LowWord(intptr_t value) { return SInt32(UInt32(uintptr_t(value))); }

void LogOnce(bool* logged, const char* what) {
  if (*logged) return;
  *logged = true;
  platform::Logf(platform::LogLevel::kInfo, "host selector %s: not available in this server", what);
}

void SetText(HostParamBlock* block, const std::string& text, size_t limit) {
  // A cut path would name another folder: a path over the limit is none.
  const size_t n = text.size() <= limit ? text.size() : 0;
  block->text[0] = UInt8(n);
  std::memcpy(block->text + 1, text.data(), n);
}

// ---- 153: what the block's reals are.

void QueryCapability(HostParamBlock* block) {
  const SInt32 code = LowWord(block->pointer);
  if (code == SInt32('real') || code == SInt32('reel')) {
    block->shortArgument = 8;  // doubles
    block->error = noErr;
  } else if (code == SInt32('pass')) {
    block->shortArgument = 0;
    block->error = kErrUnknownCapability;
  } else {
    block->error = kErrUnknownCapability;
  }
}

// ---- 433 and 434: memory.

void ProgramMemoryPool(HostParamBlock* block) {
  if (block->byte8 != 0) {
    block->handleOrPtr = Framework().pool;
    block->longAddresses[0] = Framework().memoryMgr;
    for (int i = 1; i < 4; ++i) block->longAddresses[i] = nullptr;
  }
  // Handing the pool back does nothing: it is the program's for its life.
  block->error = noErr;
}

void HandleOperation(HostParamBlock* block) {
  const SInt32 code = block->longs[0];
  if (code == 1) {
    block->handleOrPtr = block->longs[1] >= 0 ? NewHandle(Size(block->longs[1])) : nullptr;
    return;
  }
  Handle h = static_cast<Handle>(block->handleOrPtr);
  if (h == nullptr) {
    if (code == 5) block->longAddresses[2] = nullptr;
    return;
  }
  switch (code) {
    case 2: DisposeHandle(h); break;
    case 3:
      if (block->longs[1] < 0) {
        block->error = paramErr;
        break;
      }
      SetHandleSize(h, Size(block->longs[1]));
      block->error = MemError();
      break;
    case 4: block->longs[1] = SInt32(GetHandleSize(h)); break;
    case 5:
      HLock(h);
      block->longAddresses[2] = *h;
      break;
    case 6: HUnlock(h); break;
    case 7: block->longs[1] = UInt8(HGetState(h)); break;
    case 8: HSetState(h, SInt8(block->longs[1])); break;
    default: break;
  }
}

// ---- 505: the language's short symbol texts and the decimal separator.

void SystemString(HostParamBlock* block) {
  const SInt32 index = block->longs[0];
  if (index >= 1 && index <= shell::kLanguageSymbolCount) {
    ConstStringPtr symbol = shell::LanguageSymbol(SInt16(index));
    std::memcpy(block->text, symbol, size_t(symbol[0]) + 1);
  } else if (index == shell::kLanguageSymbolCount + 1) {
    const UniChar separator = Framework().system ? Framework().system->GetDecimalSeparator() : u'.';
    block->text[0] = 1;
    block->text[1] = UInt8(separator & 0xFF);
  } else {
    block->error = -1;
  }
}

// ---- 551 and 427: application folders.

void SpecialFolder(HostParamBlock* block) {
  std::unique_ptr<VFolder> folder = shell::GetAppFolder(block->longs[0], block->longs[1] != 0);
  std::string path;
  if (folder) {
    folder->GetFullPath(&path);
    if (!path.empty() && path.back() != ':') path += ':';
  }
  SetText(block, path, kSpecialFolderPathLimit);
  block->handleOrPtr = folder.release();
}

struct FolderCode {
  SInt32 code;
  SInt32 kind;
  bool alwaysCreate;
  bool posix;
};
constexpr FolderCode kFolderCodes[] = {
    {0, shell::kAppFolderAppData, false, false},
    {1, shell::kAppFolderProgramTreeFiles, true, false},
    {2, shell::kAppFolderInsideStructure, true, false},
    {4, shell::kAppFolderStructure, false, false},
    {5, shell::kAppFolderStructure, false, true},
};

void FolderPath(HostParamBlock* block) {
  FolderCode chosen{0, shell::kAppFolderAppData, false, false};
  if (block->longs[2] == kFolderCodesTag) {
    const FolderCode* found = nullptr;
    for (const FolderCode& c : kFolderCodes)
      if (c.code == block->longs[0]) found = &c;
    if (found == nullptr) return;  // the text stays as it was
    chosen = *found;
  }
  const bool create =
      chosen.alwaysCreate || (block->longs[2] == kFolderCodesTag && block->longs[1] == 1);
  std::unique_ptr<VFolder> folder = shell::GetAppFolder(chosen.kind, create);
  std::string path;
  if (folder && chosen.posix) {
    if (folder->GetPosixPath(&path) && !path.empty() && path.back() != '/') path += '/';
  } else if (folder) {
    folder->GetFullPath(&path);
    if (!path.empty() && path.back() != ':') path += ':';
  }
  SetText(block, path, 255);
}

// ---- 264: a URL to the browser.

void OpenUrl(HostParamBlock* block) {
  static bool logged = false;
  Handle text = static_cast<Handle>(block->handleOrPtr);
  if (text == nullptr) return;
  if (gSystemSeams.openUrl == nullptr) return LogOnce(&logged, "264 (opening a URL)");
  // The caller keeps its handle: the URL travels as a copy.
  const std::string url(*text, size_t(GetHandleSize(text)));
  gSystemSeams.openUrl(url, block->longs[0] == kNormaliseUrlTag, block->longs[1]);
}

// ---- 442: the methods a plug-in may call.

void CallableMethods(HostParamBlock* block) {
  const SInt16 count = std::max<SInt16>(language::ProjectMethodList().count, 0);
  Handle names = NewHandle(Size(kMethodNameSlot) * count + 34);
  Handle numbers = NewHandle(Size(2) * (count + 1));
  if (names == nullptr || numbers == nullptr) {
    if (names) DisposeHandle(names);
    if (numbers) DisposeHandle(numbers);
    block->handleOrPtr = nullptr;
    block->longAddresses[0] = nullptr;
    block->longs[1] = 0;
    block->error = memFullErr;
    return;
  }
  // A string array's storage (slot size, then elements from 0) and an
  // integer array's, each with its empty element 0.
  const SInt16 slot = kMethodNameSlot;
  std::memset(*names, 0, size_t(GetHandleSize(names)));
  std::memset(*numbers, 0, size_t(GetHandleSize(numbers)));
  std::memcpy(*names, &slot, 2);
  auto available = language::MethodLookup().isMethodAvailable;
  SInt16 kept = 0;
  for (SInt16 n = 1; n <= count; ++n) {
    SInt16 codeId = 0;
    Str255 name = {0};
    if (!language::ProjectMethodAt(n, &codeId, name)) break;
    if (available != nullptr && !available(codeId)) continue;
    ++kept;
    std::memcpy(*names + 2 + kMethodNameSlot * kept, name, std::min<size_t>(name[0], 31) + 1);
    std::memcpy(*numbers + 2 * kept, &n, 2);
  }
  SetHandleSize(names, Size(kMethodNameSlot) * kept + 34);
  SetHandleSize(numbers, Size(2) * (kept + 1));
  block->handleOrPtr = names;
  block->longAddresses[0] = numbers;
  block->longs[1] = kept;
  block->error = noErr;
}

// ---- 437: a block to the network component.

void PassBlockToComponent(HostParamBlock* block) {
  block->error = noErr;
  const SInt16 component = server::FindNetComponentByKey(kPassBlockComponentKey);
  if (component == 0) {
    block->longs[2] = -1;
    return;
  }
  server::NetCallHolder call(kPassBlockCallType);
  call->data = block->longAddresses[0];
  call->length = block->longs[1];
  server::CallNetComponent(call.get(), component);
  // A pending call is waited for: the caller's data must outlive it.
  if (call->result > 0) (void)server::WaitNetCall(call.get(), false);
  block->longs[2] = call->result;
}

// ---- 565: the spell checker. The plug-in host alone has none: no bundle,
// session or state, whatever language was asked for. The running server
// serves the spelling state in its place (app/SpellingServices.cpp).

void SpellCheckerState(HostParamBlock* block) {
  static bool logged = false;
  LogOnce(&logged, "565 (spell checker)");
  block->handleOrPtr = nullptr;
  block->longs[0] = 0;
  block->longs[1] = 0;
  block->longs[2] = 0;
}

// ---- 566: whether two names name one variable.

void ZeroTerminatedToPString(const unsigned char* in, size_t capacity, Str255 out) {
  const size_t n = strnlen(reinterpret_cast<const char*>(in), capacity);
  out[0] = UInt8(std::min<size_t>(n, 255));
  std::memcpy(out + 1, in, out[0]);
}

void CompareNames(HostParamBlock* block) {
  Str255 first = {0}, second = {0};
  std::memcpy(first, block->text, size_t(block->text[0]) + 1);
  ZeroTerminatedToPString(block->text2, sizeof block->text2 - 1, second);
  bool same = false;
  if (CodeRunnerActive()) {
    // Compiled code stores references: compare what both names resolve to.
    Str255 a = {0}, b = {0};
    ResolveObjectVariableName(first, a, block->byte8 == 2);
    ResolveObjectVariableName(second, b, block->byte9 == 2);
    same = CompareNamesCompiled(a, b) == kCompareEqual;
  } else {
    same = block->byte8 == block->byte9 && CompareVariableNames(first, second) == kCompareEqual;
  }
  block->longs[0] = same ? 1 : 0;
}

const std::pair<SInt32, void (*)(HostParamBlock*)> kSystemServices[] = {
    {153, QueryCapability},   {433, ProgramMemoryPool}, {434, HandleOperation},
    {505, SystemString},      {551, SpecialFolder},     {427, FolderPath},
    {264, OpenUrl},           {442, CallableMethods},   {437, PassBlockToComponent},
    {565, SpellCheckerState}, {566, CompareNames},
};

}  // namespace

SystemServiceSeams& SystemSeams() { return gSystemSeams; }

void RegisterSystemServices(
    const std::function<void(SInt32, std::function<void(HostParamBlock*)>)>& add) {
  for (const auto& [selector, serve] : kSystemServices) add(selector, serve);
}

void ResetSystemServicesForTests() { gSystemSeams = SystemServiceSeams{}; }

}  // namespace plugins
