/*
 * Makes the international layer's shared objects when they are first asked for and hands them out
 * by reference count. InitIntlManager publishes the root before it has the default manager made,
 * because VIntlMgr::Init reaches back through the global root for its converter; TermIntlManager
 * gives up the global manager and then the root. Managers sit in a map keyed by dialect and
 * converters in a fixed array, and both are kept for later requests. The current manager is one
 * more counted pointer, changed together with the keyboard.
 */
#include "framework/system/VIntlManagerRoot.h"

#include <cstring>
#include <vector>

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VIntlConverterData.h"
#include "framework/system/VIntlMgr.h"
#include "framework/system/VKeyboardManager.h"
#include "platform/CFString.h"
#include "platform/Memory.h"

VIntlManagerRoot::VIntlManagerRoot() : fKeyboards(new VKeyboardManager) {}

VIntlManagerRoot::~VIntlManagerRoot() {
  delete fKeyboards;
  for (VIntlConverterData*& c : fConverters)
    if (c) {
      c->Release();
      c = nullptr;
    }
  // fCurrent, fDefault and the map may all point to one manager, but each holds a reference of its
  // own, so each gives one up.
  if (fCurrent) fCurrent->Release();
  if (fDefault) fDefault->Release();
  for (auto& [dialect, mgr] : fManagers) mgr->Release();
  fManagers.clear();
}

VIntlMgr* VIntlManagerRoot::GetManager(SInt32 dialect) {
  if (dialect < 0) dialect = 0;
  auto it = fManagers.find(dialect);
  if (it == fManagers.end()) {
    auto* mgr = new VIntlMgr;
    // The manager goes into the map under the dialect asked for even after this fallback, so a
    // later request finds it without another try.
    if (mgr->Init(dialect) == kIntlTableMissingErr)
      mgr->Init(fDefault ? fDefault->GetDialect() : 1033);
    it = fManagers.emplace(dialect, mgr).first;
  }
  it->second->Retain();
  return it->second;
}

VIntlMgr* VIntlManagerRoot::MakeDefaultManager(SInt32 forcedDialect) {
  fForcedDialect = forcedDialect >= 0 ? forcedDialect : -1;
  auto* mgr = new VIntlMgr;
  if (mgr->Init(forcedDialect > 0 ? forcedDialect : 0) == kIntlTableMissingErr) mgr->Init(1033);
  auto it = fManagers.find(0);
  if (it != fManagers.end()) it->second->Release();
  fManagers[0] = mgr;
  // The first reference belongs to map entry 0 and this one to fDefault. The caller gets none and
  // has to retain for itself, as InitIntlManager does.
  mgr->Retain();
  if (fDefault) fDefault->Release();
  fDefault = mgr;
  return mgr;
}

bool VIntlManagerRoot::SetCurrentDialect(SInt32 dialect, bool force) {
  // GetManager's reference passes to fCurrent, so no further Retain is needed.
  VIntlMgr* mgr = GetManager(dialect);
  if (fCurrent) fCurrent->Release();
  fCurrent = mgr;
  return fKeyboards->SwitchForDialect(dialect, force);
}

VIntlMgr* VIntlManagerRoot::GetCurrentManager() {
  if (fCurrent) fCurrent->Retain();
  return fCurrent;
}

VIntlConverterData* VIntlManagerRoot::GetConverter(SInt32 number) {
  if (number < 0 || number >= kConverterCount) return nullptr;
  if (!fConverters[number]) fConverters[number] = new VIntlConverterData(number);
  fConverters[number]->Retain();
  return fConverters[number];
}

bool VIntlManagerRoot::GetConverterTables(SInt32 number, UInt8 record[18]) {
  VIntlConverterData* c = GetConverter(number);
  if (!c) return false;
  // Byte 1 stays zero. The addresses begin at byte 2, which is no multiple of 4, so they are
  // copied in as bytes.
  std::memset(record, 0, 18);
  record[0] = c->LoadedFromFile() ? 1 : 0;
  const VIntlConverterData::Table order[4] = {
      VIntlConverterData::kMacToUni, VIntlConverterData::kUniToMac, VIntlConverterData::kUniToWin,
      VIntlConverterData::kWinToUni};
  for (int i = 0; i < 4; ++i) {
    const UInt32 address = UInt32(reinterpret_cast<std::uintptr_t>(c->GetTable(order[i])));
    std::memcpy(record + 2 + 4 * i, &address, 4);
  }
  return true;
}

void VIntlManagerRoot::ReleaseConverter(SInt32 number) {
  if (number < 0 || number >= kConverterCount || !fConverters[number]) return;
  // The slot's own reference is never given up here: only references handed
  // out by GetConverterTables are.
  if (fConverters[number]->GetRefCount() > 1) fConverters[number]->Release();
}

SInt32 VIntlManagerRoot::ComposeUnicode(UniChar* buffer, SInt32 byteLength) {
  if (byteLength <= 0) return 0;
  // Six bytes are 3 units; when they compose to 2, the answer is 4 and the third unit stays in the
  // buffer as it was.
  const CFIndex units = byteLength / 2;
  CFMutableStringRef s = CFStringCreateMutable(nullptr, 0);
  if (!s) return byteLength;
  CFStringAppendCharacters(s, buffer, units);
  CFStringNormalize(s, kCFStringNormalizationFormC);
  const CFIndex n = CFStringGetLength(s);
  // Composition never lengthens text; a longer answer is not used.
  if (n <= units) CFStringGetCharacters(s, CFRangeMake(0, n), buffer);
  CFRelease(s);
  return n <= units ? SInt32(n * 2) : byteLength;
}

SInt32 VIntlManagerRoot::ComposeUnicodeBlock(Handle block, SInt32 byteSize) {
  if (!block || byteSize <= 0) return 0;
  HLock(block);
  const SInt32 n = ComposeUnicode(reinterpret_cast<UniChar*>(*block), byteSize);
  HUnlock(block);
  if (n != byteSize) ::SetHandleSize(block, n);
  return n;
}

void VIntlManagerRoot::StartKeyboards() {
  // The settings come first because SetCurrentDialect asks the keyboard manager to switch at once.
  fKeyboards->LoadSettings();
  SetCurrentDialect(0, false);
}

void VIntlManagerRoot::GetBuiltInKeyboardTable(const BuiltInKeyboard** table, SInt32* count) const {
  *table = BuiltInKeyboardTable(count);
}

OSErr InitIntlManager(SInt16 forcedDialect) {
  if (!Framework().intlRoot) {
    Framework().intlRoot = new VIntlManagerRoot;
    VIntlMgr* mgr = Framework().intlRoot->MakeDefaultManager(forcedDialect);
    mgr->Retain();
    Framework().intlMgr = mgr;
  }
  return noErr;
}

void TermIntlManager() {
  // This gives up the global's own reference; the root's references go with the root.
  if (Framework().intlMgr) Framework().intlMgr->Release();
  Framework().intlMgr = nullptr;
  delete Framework().intlRoot;
  Framework().intlRoot = nullptr;
}
