#include "plugins/host/ResourceSelectors.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/structure/PseudoResources.h"
#include "framework/system/ApplicationPreferencesFile.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/Resources.h"

namespace plugins {

namespace {

// Where a call finds its arguments, and whether hidden design resources
// count.
struct ResourceCall {
  HostParamBlock* b;
  bool program;  // an internal call or a design entry: the res… words
  bool design;

  SInt16 File() const { return program ? b->resFile : b->tableNumber; }
  ResType Type() const { return program ? b->resType : ResType(b->longs[0]); }
  void SetType(ResType t) const {
    if (program)
      b->resType = t;
    else
      b->longs[0] = SInt32(t);
  }
  SInt16 Id() const { return SInt16(program ? b->resId : b->longs[1]); }
  void SetId(SInt16 id) const {
    if (program)
      b->resId = id;
    else
      b->longs[1] = id;
  }
  SInt32 Count() const { return program ? b->resCount : b->longs[2]; }
  void SetCount(SInt32 n) const {
    if (program)
      b->resCount = n;
    else
      b->longs[2] = n;
  }
  Handle GivenHandle() const { return static_cast<Handle>(b->handleOrPtr); }
  bool HasName() const { return b->text[0] != 0; }
};

using Service = void (*)(const ResourceCall&);

// Runs a service on the caller's file and puts the caller's current file
// back whatever the service did (none, when none was current).
void OnFile(const ResourceCall& call, Service serve) {
  CPseudoResFile* const saved = PseudoResManager().Current();
  UsePseudoResFile(call.File());
  if (PseudoResError() == noErr) {
    serve(call);
  }
  call.b->error = PseudoResError();
  PseudoResManager().SetCurrent(IsOpenPseudoResFile(saved) ? saved : nullptr);
}

std::function<void(HostParamBlock*)> Selector(Service serve) {
  return [serve](HostParamBlock* b) { OnFile({b, b->internalCall != 0, false}, serve); };
}

// The id the call names: by name when the id is 0 and a name is given.
SInt16 NamedOrGivenId(const ResourceCall& call) {
  if (call.Id() == 0 && call.HasName()) {
    const SInt16 id = GetNamedPseudoResource(call.Type(), call.b->text, call.design);
    if (PseudoResError() == noErr) call.SetId(id);
  }
  return call.Id();
}

// A handle of the manager's big-endian 16- or 32-bit words in host order.
Handle InHostOrder(Handle h, int width) {
  if (h == nullptr) return nullptr;
  UInt8* bytes = reinterpret_cast<UInt8*>(*h);
  const SInt64 n = GetHandleSize(h) / width;
  for (SInt64 i = 0; i < n; ++i) {
    if (width == 2) {
      const UInt16 v = platform::ReadBE16(bytes + i * 2);
      std::memcpy(bytes + i * 2, &v, 2);
    } else {
      const UInt32 v = platform::ReadBE32(bytes + i * 4);
      std::memcpy(bytes + i * 4, &v, 4);
    }
  }
  return h;
}

void AddResource(const ResourceCall& c) {
  Handle data = c.GivenHandle();
  if (c.b->byte8 != 0) c.SetId(UniquePseudoResID(c.Type()));
  if (PseudoResError() != noErr) return;
  AddPseudoResource(data, c.Type(), c.Id());
  if (PseudoResError() == noErr && c.HasName()) SetPseudoResourceName(c.Type(), c.Id(), c.b->text);
}

void WriteResource(const ResourceCall& c) {
  if (Handle data = c.GivenHandle()) {
    ChangedPseudoResource(data);
    return;
  }
  const SInt16 id = NamedOrGivenId(c);
  if (PseudoResError() != noErr) return;
  Handle data = GetPseudoResource(c.Type(), id, c.design);
  if (data != nullptr) ChangedPseudoResource(data);
}

void GetResource(const ResourceCall& c) {
  if (c.b->byte8 != 0) {
    bool lockedByOther = false;
    c.b->handleOrPtr = GetPseudoResourceForEditing(c.Type(), c.Id(), &lockedByOther, c.design);
    c.b->byte8 = lockedByOther ? 1 : 0;
    return;
  }
  c.b->handleOrPtr = GetPseudoResource(c.Type(), c.Id(), c.design);
}

void GetFileResource(const ResourceCall& c) {
  c.b->handleOrPtr = Get1PseudoResource(c.Type(), c.Id());
}

void MakePurgeable(const ResourceCall& c) {
  Handle data = c.GivenHandle();
  if (data == nullptr) {
    const bool loading = SetPseudoResLoad(false);
    data = GetPseudoResource(c.Type(), c.Id(), c.design);
    SetPseudoResLoad(loading);
    c.b->handleOrPtr = data;
    if (data == nullptr) return;
  }
  MakePseudoResourcePurgeable(data);
}

void CountResources(const ResourceCall& c) { c.SetCount(CountPseudoResources(c.Type(), c.design)); }

void ResourceInfo(const ResourceCall& c) {
  if (Handle data = c.GivenHandle()) {
    SInt16 id = 0;
    ResType type = 0;
    GetPseudoResInfo(data, &id, &type);
    c.SetId(id);
    c.SetType(type);
    if (PseudoResError() != noErr) return;
  } else {
    NamedOrGivenId(c);
    if (PseudoResError() != noErr) return;
  }
  Str255 name = {0};
  GetPseudoResourceName(c.Type(), c.Id(), name);
  std::memcpy(c.b->text, name, size_t(name[0]) + 1);
  const OSErr nameError = PseudoResError();
  c.SetCount(GetPseudoResourceSize(c.Type(), c.Id()));
  SetPseudoResError(nameError);
}

void SetName(const ResourceCall& c) {
  if (Handle data = c.GivenHandle()) {
    SInt16 id = 0;
    ResType type = 0;
    GetPseudoResInfo(data, &id, &type);
    if (PseudoResError() != noErr) return;
    c.SetId(id);
    SetPseudoResourceName(type, id, c.b->text);
    return;
  }
  SetPseudoResourceName(c.Type(), c.Id(), c.b->text);
}

void CountTypes(const ResourceCall& c) { c.SetCount(CountPseudoResourceTypes()); }

void TypeAt(const ResourceCall& c) {
  const SInt32 index = c.Count();
  const SInt32 count = CountPseudoResourceTypes();
  if (PseudoResError() != noErr) return;
  c.SetType(index >= 1 && index <= count ? GetIndPseudoResourceType(index) : '????');
}

void LockResource(const ResourceCall& c) {
  if (c.b->byte8 != 0)
    LockPseudoResource(c.GivenHandle());
  else
    UnlockPseudoResource(c.GivenHandle());
}

void SetLoading(const ResourceCall& c) { c.b->byte8 = SetPseudoResLoad(c.b->byte8 != 0) ? 1 : 0; }

void ListIds(const ResourceCall& c) {
  c.b->handleOrPtr = InHostOrder(GetPseudoResourceIds(c.Type(), nullptr), 2);
}
void ListNames(const ResourceCall& c) { c.b->handleOrPtr = GetPseudoResourceNames(c.Type()); }
void ListTypes(const ResourceCall& c) {
  c.b->handleOrPtr = InHostOrder(GetPseudoResourceTypes(), 4);
}

void UniqueId(const ResourceCall& c) { c.SetId(UniquePseudoResID(c.Type())); }

// The type and id of 417 sit in pointer and shortArgument.
void Stamp(const ResourceCall& c) {
  if (Handle data = c.GivenHandle()) {
    c.b->longs[0] = GetPseudoResourceStampByHandle(data);
    return;
  }
  c.b->longs[0] = GetPseudoResourceStamp(ResType(UInt32(c.b->pointer)), c.b->shortArgument, false);
}

void DropEditLock(const ResourceCall& c) {
  if (Handle data = c.GivenHandle())
    ReleasePseudoResourceLockByHandle(data);
  else
    ReleasePseudoResourceLock(c.Type(), c.Id());
}

void RemoveResource(const ResourceCall& c) {
  if (Handle data = c.GivenHandle()) {
    RemovePseudoResource(data);
    return;
  }
  const SInt16 id = NamedOrGivenId(c);
  if (PseudoResError() == noErr) RemovePseudoResourceById(c.Type(), id, c.design);
}

void GetIndexed(const ResourceCall& c) {
  c.b->handleOrPtr = GetIndPseudoResource(c.Type(), c.Id());
}

// The zero-terminated path of 342 and 346, at most 4095 bytes read.
std::string PathOf(const HostParamBlock* b) {
  const char* path = static_cast<const char*>(b->handleOrPtr);
  if (path == nullptr) return {};
  return std::string(path, strnlen(path, 4095));
}

// The companion resource file of a structure: the file itself, else its
// ".rsr" sibling; -1 with the resource error when neither opens.
SInt16 OpenCompanion(const std::string& path, OSErr* err) {
  for (const std::string& candidate : {path, path + ".rsr"}) {
    FSRef ref;
    SInt16 refNum = -1;
    *err = FSMakeRefFromColonPath(candidate, &ref);
    if (*err == noErr) *err = FSOpenResourceFile(ref, fsRdWrPerm, &refNum);
    if (*err == noErr) return refNum;
  }
  return -1;
}

void OpenFiles(HostParamBlock* b) {
  b->tableNumber = b->fieldNumber = -1;
  const std::string path = PathOf(b);
  const SInt16 file = OpenPseudoResFileByPath(path);
  b->error = PseudoResError();
  if (file <= 0) return;
  if (b->error != noErr || UInt32(b->longs[0]) == 'PRez') {
    b->tableNumber = file;
    return;
  }
  SInt16 companion = -1;
  if (path.size() <= 255) {
    OSErr err = noErr;
    companion = OpenCompanion(path, &err);
    b->error = err;
  }
  if (companion < 0) {
    ClosePseudoResFile(file, true);
    return;
  }
  b->tableNumber = file;
  b->fieldNumber = companion;
}

// Opening makes the new files current; the caller's stay current here.
void OpenStructureLikeFile(HostParamBlock* b) {
  CPseudoResFile* const savedFile = PseudoResManager().Current();
  const SInt16 savedResFile = CurResFile();
  OpenFiles(b);
  PseudoResManager().SetCurrent(IsOpenPseudoResFile(savedFile) ? savedFile : nullptr);
  UseResFile(savedResFile);
}

// 334: the application's preferences file, opened once with nested opens
// counted. The framework reads `error` too: -1 when it could not be opened.
void AuxiliaryResourceFile(HostParamBlock* b) {
  if (b->byte8 == 0) {
    CloseAuxResFile();
    return;
  }
  const bool opened = OpenAuxResFile(fsRdWrPerm);
  b->longs[0] = opened ? AuxResFileRef() : 0;
  if (!opened) b->error = -1;
}

template <Service serve>
void Design(HostParamBlock* b) {
  OnFile({b, true, true}, serve);
}

const DesignResourceEntries kDesignEntries = [] {
  DesignResourceEntries e;
  e.countResources = Design<CountResources>;
  e.getResourceIdName = Design<ResourceInfo>;
  e.setResourceName = Design<SetName>;
  e.removeResource = Design<RemoveResource>;
  e.getResource = Design<GetResource>;
  e.getIndexedResource = Design<GetIndexed>;
  e.getResourceIds = Design<ListIds>;
  e.getResourceNames = Design<ListNames>;
  return e;
}();

}  // namespace

void RegisterResourceSelectors(
    const std::function<void(SInt32, std::function<void(HostParamBlock*)>)>& add) {
  const struct {
    SInt32 selector;
    Service serve;
  } kSelectors[] = {
      {310, AddResource},   {311, WriteResource},  {312, GetResource},  {313, GetFileResource},
      {314, MakePurgeable}, {317, CountResources}, {318, ResourceInfo}, {319, SetName},
      {320, CountTypes},    {321, TypeAt},         {322, LockResource}, {323, SetLoading},
      {324, ListIds},       {325, ListNames},      {326, ListTypes},    {392, UniqueId},
      {417, Stamp},         {439, DropEditLock},
  };
  for (const auto& s : kSelectors) add(s.selector, Selector(s.serve));
  add(342, OpenStructureLikeFile);
  add(334, AuxiliaryResourceFile);
}

const DesignResourceEntries& ResourceDesignEntries() { return kDesignEntries; }

}  // namespace plugins
