#include "debugger/TipsManager.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "debugger/DebuggerHooks.h"
#include "engine/index/relations/TextReferences.h"
#include "engine/structure/RelatedResources.h"
#include "framework/core/VScalarArrays.h"
#include "framework/system/VDesignResFile.h"
#include "framework/system/VMacResFile.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace debugger {
namespace {

TipsState gTips;

// Copies text into a C string buffer of size bytes, cut to size - 1.
void PutTipText(const std::string& from, char* text, SInt32 size) {
  if (!text || size < 1) return;
  const size_t n = std::min<size_t>(from.size(), size_t(size - 1));
  std::memcpy(text, from.data(), n);
  text[n] = 0;
}

std::string PText(ConstStringPtr p) {
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

void ToPString(const std::string& from, StringPtr out) {
  out[0] = UInt8(std::min<size_t>(from.size(), kMaxTipText));
  std::memcpy(out + 1, from.data(), out[0]);
}

// Parses a decimal number (an optional minus, then digits) from p[from] to
// p[to - 1]; false when anything else is there or it is out of range.
bool ParseNumber(ConstStringPtr p, int from, int to, SInt16* out) {
  bool negative = false;
  if (from < to && p[from] == '-') {
    negative = true;
    ++from;
  }
  if (from >= to) return false;
  SInt32 value = 0;
  for (int i = from; i < to; ++i) {
    if (p[i] < '0' || p[i] > '9') return false;
    value = value * 10 + (p[i] - '0');
    if (value > 32768) return false;
  }
  if (negative) value = -value;
  if (value < -32768 || value > 32767) return false;
  *out = SInt16(value);
  return true;
}

// Item `item` of 'STR#' `list` of the application's own resource file.
std::string ApplicationStringItem(SInt16 list, SInt16 item) {
  const SInt16 app = shell::AppGlobals().applicationResFile;
  if (app <= 0) return {};
  VMacResFile file(app);
  Str255 found;
  file.GetString(found, list, item);
  return PText(found);
}

// A ":list,item" text replaced by that item of the application's lists; any
// other text stays.
std::string ResolveTipRef(const std::string& text) {
  Str255 p;
  ToPString(text, p);
  SInt16 list = 0, item = 0;
  if (!ParseTipStringRef(p, &list, &item)) return text;
  return ApplicationStringItem(list, item);
}

bool IsStringRef(ConstStringPtr text) { return text[0] > 1 && text[1] == ':'; }

const shell::taskuser* RunningProcess() { return shell::CurrentProcessRecord(); }

bool TipsFromApplicationDialog() {
  const shell::taskuser* ctx = RunningProcess();
  return ctx && ctx->inFormDialog;
}

bool InActiveApplicationDialog() {
  const shell::taskuser* ctx = RunningProcess();
  return ctx && ctx->inFormDialog && ctx->dialogVariablesOn;
}

// The bytes of an object's companion resource of that id (at most 255).
std::string RelatedResourceText(Handle objectResource, SInt16 id) {
  Handle related = GetRelatedResource(objectResource, id);
  if (!related || !*related) return {};
  const Size size = std::min<Size>(GetHandleSize(related), kMaxTipText);
  return std::string(*related, size_t(size));
}

// References between angle brackets replaced, with the object resource as
// their context. A text that cannot be expanded stays as it was.
std::string ExpandTipReferences(const std::string& text, Handle objectResource) {
  Handle h = NewHandle(Size(text.size()));
  if (!h) return text;
  std::memcpy(*h, text.data(), text.size());
  std::string out = text;
  if (ExpandTextReferences(h, objectResource) == noErr) out.assign(*h, size_t(GetHandleSize(h)));
  DisposeHandle(h);
  return out;
}

}  // namespace

bool ParseTipStringRef(ConstStringPtr text, SInt16* list, SInt16* item) {
  if (!text || text[0] < 4 || text[1] != ':') return false;
  const int len = text[0];
  int comma = 0;
  for (int i = 2; i <= len && !comma; ++i)
    if (text[i] == ',') comma = i;
  SInt16 l = 0, n = 0;
  if (!comma || !ParseNumber(text, 2, comma, &l) || !ParseNumber(text, comma + 1, len + 1, &n) ||
      l == 0 || n == 0)
    return false;
  if (list) *list = l;
  if (item) *item = n;
  return true;
}

// TipsManager

TipsManager::TipsManager(VResourceFile* file, bool owned) : fFile(file), fOwnsFile(owned) {}

TipsManager::~TipsManager() {
  CloseResources();
  if (fOwnsFile) delete fFile;
}

bool TipsManager::Open() {
  if (fOpened) return false;
  OpenResources();
  fOpened = true;
  return true;
}

void TipsManager::Close() {
  fOpened = false;
  CloseResources();
}

// The key set is made with its first key: a manager made at start-up,
// before anything asks for keys, holds no framework block.
void TipsManager::AddKey(SInt16 key) {
  if (HasKey(key)) return;
  if (!fKeys) fKeys = std::make_unique<VArrayWord>(0);
  fKeys->AppendWord(key, false);
}

bool TipsManager::HasKey(SInt16 key) { return fKeys && fKeys->FindWord(key, 1, true, 0) > 0; }

void TipsManager::RemoveKey(SInt16 key) {
  const SInt32 at = fKeys ? fKeys->FindWord(key, 1, true, 0) : -1;
  if (at > 0) fKeys->DeleteElements(at, 1);
}

void TipsManager::OpenResources() {
  if (fEntries || !fFile) return;
  fEntries = fFile->GetResource(kTipEntriesType, 0, nullptr);
  fEntryCount = fEntries ? fFile->GetResourceSize(fEntries) / kTipEntrySize : 0;
  if (fEntryCount < 0) fEntryCount = 0;
}

void TipsManager::CloseResources() {
  if (fEntries && fFile) fFile->ReleaseResource(fEntries);
  fEntries = nullptr;
  fEntryCount = 0;
}

bool TipsManager::FindEntry(SInt16 key, StringPtr text) {
  const bool forLookUp = !fOpened;
  if (forLookUp) OpenResources();
  bool found = false;
  // The table's own size bounds the walk: a count read before the handle
  // shrank must not carry it past the end.
  const SInt32 count = fEntries && *fEntries
                           ? std::min<SInt32>(fEntryCount, GetHandleSize(fEntries) / kTipEntrySize)
                           : 0;
  for (SInt32 i = 0; i < count && !found; ++i) {
    const UInt8* entry = reinterpret_cast<const UInt8*>(*fEntries) + i * kTipEntrySize;
    if (SInt16(platform::ReadBE16(entry + 16)) != key) continue;
    text[0] = std::min<UInt8>(entry[0], 15);
    std::memcpy(text + 1, entry + 1, text[0]);
    found = true;
  }
  if (forLookUp) CloseResources();
  return found;
}

bool TipsManager::FindEntryText(SInt16 key, char* text, SInt32 size) {
  Str255 entry;
  if (!FindEntry(key, entry)) return false;
  PutTipText(PText(entry), text, size);
  return true;
}

bool TipsManager::FindEntryRef(SInt16 key, SInt16* list, SInt16* item) {
  Str255 entry;
  return FindEntry(key, entry) && ParseTipStringRef(entry, list, item);
}

// DesignTipsManager

DesignTipsManager::DesignTipsManager(VResourceFile* structure, bool owned)
    : TipsManager(structure, owned) {}

void DesignTipsManager::OpenResources() {
  if (!fEntries && fFile && !fFile->HasResource(kTipEntriesType, 0)) {
    const UInt8 empty = 0;
    // A structure that cannot take it simply has no tips.
    (void)fFile->AddResource(kTipEntriesType, 0, nullptr, &empty, 1);
  }
  TipsManager::OpenResources();
}

bool DesignTipsManager::GetTip(SInt16 key, SInt16, SInt16, char* text, SInt32 size,
                               bool resolveReferences) {
  PutTipText({}, text, size);
  Str255 entry;
  if (FindEntry(key, entry) && IsStringRef(entry)) {
    PutTipText(ResolveTipRef(PText(entry)), text, size);
    return true;
  }
  Handle h = fFile ? fFile->GetResource(kTipTextType, key, nullptr) : nullptr;
  if (!h) return false;
  std::string tip;
  if (*h && GetHandleSize(h) > 0) {
    const UInt8* p = reinterpret_cast<const UInt8*>(*h);
    tip.assign(reinterpret_cast<const char*>(p + 1),
               std::min<size_t>(p[0], size_t(GetHandleSize(h) - 1)));
  }
  fFile->ReleaseResource(h);
  Str255 asRef;
  ToPString(tip, asRef);
  if (resolveReferences && IsStringRef(asRef)) tip = ResolveTipRef(tip);
  PutTipText(tip, text, size);
  return true;
}

bool DesignTipsManager::GetTipString(SInt16 key, SInt16 list, SInt16 item, StringPtr text) {
  char buffer[kMaxTipText + 1];
  const bool found = GetTip(key, list, item, buffer, kMaxTipText, true);
  ToPString(buffer, text);
  return found;
}

// ModuleTipsManager

ModuleTipsManager::ModuleTipsManager(SInt16 refNum)
    : TipsManager(new VMacResFile(refNum), true), fSource(refNum) {}

VMacResFile* ModuleTipsManager::MacFile() const { return static_cast<VMacResFile*>(fFile); }

bool ModuleTipsManager::GetTip(SInt16, SInt16 list, SInt16 item, char* text, SInt32 size, bool) {
  Str255 found;
  if (!GetTipString(0, list, item, found)) {
    PutTipText({}, text, size);
    return false;
  }
  PutTipText(PText(found), text, size);
  return true;
}

bool ModuleTipsManager::GetTipString(SInt16, SInt16 list, SInt16 item, StringPtr text) {
  text[0] = 0;
  if (list == 0 || item == 0) return false;
  fFile->GetString(text, list, item);
  return text[0] != 0;
}

void ModuleTipsManager::SelectSource(SInt16 refNum) {
  if (refNum == fSource) return;
  CloseResources();
  MacFile()->SetResFile(refNum);
  fSource = refNum;
  // Kept open across look-ups: the new source's table takes the old one's
  // place at once, or the look-ups would find no entries until a Close.
  if (fOpened) OpenResources();
}

// The program's managers

TipsState& Tips() { return gTips; }

void CreateDesignTips() {
  DeleteDesignTips();
  gTips.design = new DesignTipsManager(new VDesignResFile(), true);
}

void DeleteDesignTips() {
  delete gTips.design;
  gTips.design = nullptr;
}

void CreateModuleTips() {
  DeleteModuleTips();
  // Without the application's file (a start-up that has none) the manager
  // reads nothing rather than whatever file number 0 would be.
  const SInt16 app = shell::AppGlobals().applicationResFile;
  gTips.module = new ModuleTipsManager(app > 0 ? app : SInt16(-1));
}

void DeleteModuleTips() {
  delete gTips.module;
  gTips.module = nullptr;
}

bool GetTipText(SInt16 key, SInt16 list, SInt16 item, Handle objectResource, SInt16 id, char* text,
                SInt32 size) {
  PutTipText({}, text, size);
  char found[kMaxTipText + 1] = {0};
  if (key != 0) {
    if (TipsFromApplicationDialog()) {
      if (ModuleTipsManager* module = gTips.module) {
        auto dialogFile = CurrentDebuggerHooks().applicationDialogResFile;
        const SInt16 ref = dialogFile ? dialogFile() : 0;
        if (ref > 0) module->SelectSource(ref);
        (void)module->GetTip(key, list, item, found, kMaxTipText, false);
      }
    } else if (DesignTipsManager* design = gTips.design) {
      (void)design->GetTip(key, list, item, found, kMaxTipText, true);
    }
  }
  std::string tip = found;
  if (tip.empty() && list != 0 && item != 0) tip = ApplicationStringItem(list, item);
  if (tip.empty() && !InActiveApplicationDialog() && objectResource && id != 0)
    tip = RelatedResourceText(objectResource, id);
  if (tip.empty()) return false;
  tip = ExpandTipReferences(tip, objectResource);
  PutTipText(tip, text, size);
  return !tip.empty() && size > 1;
}

}  // namespace debugger
