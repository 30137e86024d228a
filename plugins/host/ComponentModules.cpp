/*
 * Reads and writes the component modules of a structure and answers, from those loaded, which
 * state an object has. LoadComponentModules fills a new ModuleMgr from the structure's resources
 * and makes it the current one only if every module loads. It then hooks the manager into the
 * method lookup, and UnloadComponentModules takes both away again. The byte streams start with a
 * mark that tells the reader their byte order, and the object lists of newer versions are
 * scrambled word by word, so writer and reader must go through the fields in the same order.
 */
#include "plugins/host/ComponentModules.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "engine/structure/PseudoResources.h"
#include "language/core/MethodLookup.h"
#include "language/core/MethodResources.h"
#include "platform/Endian.h"
#include "platform/Log.h"
#include "platform/Memory.h"

namespace plugins {

namespace {

// The writer cuts longer text to these lengths; the reader refuses a stream whose length byte
// exceeds them.
constexpr size_t kNameLength = 31;
constexpr size_t kDescriptionLength = 255;
// The mark word, written in the stream's order.
constexpr UInt16 kByteOrderMark = 0xFEFF;

// The scrambler's key for the n-th word of an object list.
UInt16 ScrambleKey(size_t word) { return UInt16(0x5A3C + 0x9E37 * word); }

// Writes the high byte first, so the mark comes out as FE FF and the reader picks the same order.
class ModuleWriter {
 public:
  void Word(UInt16 v) {
    bytes_.push_back(UInt8(v >> 8));
    bytes_.push_back(UInt8(v));
  }
  void Long(SInt32 v) {
    Word(UInt16(UInt32(v) >> 16));
    Word(UInt16(v));
  }
  // The length takes one byte, so `max` must not be above 255.
  void Text(const std::string& text, size_t max) {
    const size_t n = std::min(text.size(), max);
    bytes_.push_back(UInt8(n));
    bytes_.insert(bytes_.end(), text.begin(), text.begin() + std::ptrdiff_t(n));
  }
  // Moves the bytes out, so this has to be the last call on a writer.
  std::vector<UInt8> Take() { return std::move(bytes_); }

 private:
  std::vector<UInt8> bytes_;
};

// Reads within the bytes only; any read past them fails the whole read.
class ModuleReader {
 public:
  ModuleReader(const UInt8* bytes, size_t size) : bytes_(bytes), size_(size) {}

  // Must be the first read: it sets the byte order that Word and Long go by.
  bool Mark() {
    if (!Has(2)) return false;
    if (bytes_[0] == 0xFE && bytes_[1] == 0xFF)
      little_ = false;
    else if (bytes_[0] == 0xFF && bytes_[1] == 0xFE)
      little_ = true;
    else
      return false;
    at_ = 2;
    return true;
  }
  bool Word(UInt16* v) {
    if (!Has(2)) return false;
    const UInt8 a = bytes_[at_], b = bytes_[at_ + 1];
    *v = little_ ? UInt16(a | (b << 8)) : UInt16((a << 8) | b);
    at_ += 2;
    return true;
  }
  // The halves are swapped as well as the bytes. In the little order 78 56 34 12 gives first
  // 0x5678, then 0x1234, and together 0x12345678.
  bool Long(SInt32* v) {
    UInt16 first = 0, second = 0;
    if (!Word(&first) || !Word(&second)) return false;
    *v = little_ ? SInt32((UInt32(second) << 16) | first) : SInt32((UInt32(first) << 16) | second);
    return true;
  }
  bool Text(std::string* text, size_t max) {
    // The length byte is checked for before it is read, and then the text behind it.
    if (!Has(1) || bytes_[at_] > max || !Has(1 + size_t(bytes_[at_]))) return false;
    const size_t n = bytes_[at_];
    text->assign(reinterpret_cast<const char*>(bytes_ + at_ + 1), n);
    at_ += 1 + n;
    return true;
  }
  // A count of entries of at least `entrySize` bytes each that the rest
  // can hold.
  bool Count(SInt32* n, size_t entrySize) {
    // Keeps a damaged count from causing a huge allocation, as callers size their lists by it.
    // With 40 bytes left and 4 bytes an entry, 10 passes and 11 fails.
    return Long(n) && *n >= 0 && size_t(*n) <= (size_ - at_) / entrySize;
  }

 private:
  // Written as a subtraction because `at_ + n` could overflow; `at_` never passes `size_`, so this
  // cannot wrap.
  bool Has(size_t n) const { return n <= size_ - at_; }
  const UInt8* bytes_;
  size_t size_;
  size_t at_ = 0;
  bool little_ = false;
};

// The manager of the open database and the lookup hook that asks it.
std::unique_ptr<ModuleMgr>& Current() {
  static std::unique_ptr<ModuleMgr> manager;
  return manager;
}

bool MethodCodeAvailable(SInt16 codeId) {
  ModuleMgr* manager = CurrentModuleManager();
  // Without a manager nothing is restricted, and every method counts as available.
  return manager == nullptr || manager->IsObjectAvailable(language::kMethodCodeType, codeId);
}

}  // namespace

// 'Stlx' objects share the list of 'Styl'. Null means that modules keep no list for this kind. The
// list answered belongs to the module.
const std::vector<ModuleObject>* Module::ListOf(ResType kind) const {
  if (kind == 'Stlx') kind = 'Styl';
  for (size_t i = 0; i < kModuleObjectKinds.size(); ++i)
    if (kModuleObjectKinds[i] == kind) return &objects[i];
  return nullptr;
}

// The field order is the format and must match ReadModule. The map is not included; WriteModuleMap
// writes it as a stream of its own.
std::vector<UInt8> WriteModule(const Module& module) {
  ModuleWriter out;
  out.Word(kByteOrderMark);
  out.Long(module.version);
  for (const std::string& name : module.names) out.Text(name, kNameLength);
  out.Long(module.number);
  out.Text(module.description, kDescriptionLength);
  out.Text(module.fifthName, kNameLength);
  const bool scrambled = module.version > kLastPlainModuleVersion;
  for (const std::vector<ModuleObject>& list : module.objects) {
    out.Long(SInt32(list.size()));
    // The key count starts again for each list and advances by one word, id and then state. In the
    // first object id 5 is written as 0x5A3C ^ 5 = 0x5A39, and state 2 as 0xF873 ^ 2 = 0xF871. The
    // list's length stays plain.
    size_t word = 0;
    for (const ModuleObject& object : list) {
      for (SInt16 v : {object.id, object.state})
        out.Word(UInt16(v) ^ (scrambled ? ScrambleKey(word++) : 0));
    }
  }
  return out.Take();
}

bool ReadModule(const UInt8* bytes, size_t size, Module* module) {
  ModuleReader in(bytes, size);
  // Filled on the side, so the caller's module is untouched when the read fails.
  Module m;
  if (!in.Mark() || !in.Long(&m.version)) return false;
  for (std::string& name : m.names)
    if (!in.Text(&name, kNameLength)) return false;
  if (!in.Long(&m.number) || !in.Text(&m.description, kDescriptionLength) ||
      !in.Text(&m.fifthName, kNameLength))
    return false;
  const bool scrambled = m.version > kLastPlainModuleVersion;
  for (std::vector<ModuleObject>& list : m.objects) {
    SInt32 count = 0;
    // 4 is the size of an entry: a word each for id and state.
    if (!in.Count(&count, 4)) return false;
    list.resize(size_t(count));
    size_t word = 0;
    for (ModuleObject& object : list) {
      UInt16 id = 0, state = 0;
      if (!in.Word(&id) || !in.Word(&state)) return false;
      if (scrambled) {
        id ^= ScrambleKey(word++);
        state ^= ScrambleKey(word++);
      }
      object.id = SInt16(id);
      object.state = SInt16(state);
      if (object.state < 0 || object.state > kObjectUnavailable) return false;
    }
  }
  // The map comes from a different stream, so the caller's map is carried over before the whole
  // module is replaced.
  m.map = std::move(module->map);
  *module = std::move(m);
  return true;
}

std::vector<UInt8> WriteModuleMap(const Module& module) {
  ModuleWriter out;
  out.Word(kByteOrderMark);
  out.Long(SInt32(module.map.size()));
  for (const ModuleMapEntry& entry : module.map) {
    out.Text(entry.text, kDescriptionLength);
    out.Word(UInt16(entry.id));
    out.Word(UInt16(entry.value));
  }
  return out.Take();
}

bool ReadModuleMap(const UInt8* bytes, size_t size, Module* module) {
  ModuleReader in(bytes, size);
  SInt32 count = 0;
  // The smallest entry takes 5 bytes: the length byte of an empty text and two words.
  if (!in.Mark() || !in.Count(&count, 5)) return false;
  std::vector<ModuleMapEntry> map(static_cast<size_t>(count));
  for (ModuleMapEntry& entry : map) {
    UInt16 id = 0, value = 0;
    if (!in.Text(&entry.text, kDescriptionLength) || !in.Word(&id) || !in.Word(&value))
      return false;
    entry.id = SInt16(id);
    entry.value = SInt16(value);
  }
  module->map = std::move(map);
  return true;
}

SInt16 ModuleMgr::LoadModules() {
  SInt32 count = 0;
  Handle ids = GetPseudoResourceIds(kModuleResourceType, &count);
  std::vector<SInt16> order;
  for (SInt32 i = 0; ids != nullptr && i < count; ++i) {
    // The ids are stored as two bytes each, high byte first, and are put together by hand so that
    // the machine's own order does not matter.
    const UInt8* p = reinterpret_cast<const UInt8*>(*ids) + i * 2;
    order.push_back(SInt16((p[0] << 8) | p[1]));
  }
  if (ids != nullptr) DisposeHandle(ids);

  for (SInt16 id : order) {
    Module module;
    // Stays false when the resource cannot be fetched, so a listed but absent module is treated as
    // damaged.
    bool read = false;
    if (Handle h = Get1PseudoResource(kModuleResourceType, id)) {
      read = ReadModule(reinterpret_cast<const UInt8*>(*h), size_t(GetHandleSize(h)), &module);
      ReleasePseudoResource(h);
    }
    if (read) {
      // The map is optional: without one the module still loads, but a map that cannot be read
      // refuses it.
      if (Handle map = Get1PseudoResource(kModuleMapResourceType, id)) {
        read = ReadModuleMap(reinterpret_cast<const UInt8*>(*map), size_t(GetHandleSize(map)),
                             &module);
        ReleasePseudoResource(map);
      }
    }
    if (!read) {
      platform::Logf(platform::LogLevel::kError,
                     "component module %d of the structure is damaged: the database is not opened",
                     int(id));
      return kRefused;
    }
    // A bad version ends the loading with earlier modules already added; LoadComponentModules then
    // drops the whole manager.
    if (module.version < kOldestModuleVersion) return kTooOld;
    if (module.version > kNewestModuleVersion) return kTooNew;
    AddModule(std::move(module));
  }
  return kLoaded;
}

void ModuleMgr::AddModule(Module module) {
  modules_.push_back(std::move(module));
  // The remembered answer may be "not found", which the new module could change.
  cached_ = false;
}

// The first module in loading order that lists the object decides. The last question is
// remembered, and the kind is folded to 'Styl' before the comparison so that both style kinds
// share the answer.
SInt16 ModuleMgr::StateOf(ResType kind, SInt16 id) {
  if (kind == 'Stlx') kind = 'Styl';
  if (cached_ && kind == cachedKind_ && id == cachedId_) return cachedState_;
  cached_ = true;
  cachedKind_ = kind;
  cachedId_ = id;
  cachedState_ = 0;  // nothing found counts as available
  for (const Module& module : modules_) {
    const std::vector<ModuleObject>* list = module.ListOf(kind);
    // Whether a list exists depends on the kind alone, so no other module would have one either.
    if (list == nullptr) break;
    auto it = std::find_if(list->begin(), list->end(),
                           [id](const ModuleObject& o) { return o.id == id; });
    if (it != list->end()) {
      cachedState_ = it->state;
      break;
    }
  }
  return cachedState_;
}

bool ModuleMgr::IsObjectAvailable(ResType kind, SInt16 id) {
  return StateOf(kind, id) != kObjectUnavailable;
}

bool ModuleMgr::IsObjectStateLow(ResType kind, SInt16 id) { return StateOf(kind, id) <= 1; }

// Only the first module with this name is searched. `value` is the answer when the module or the
// entry is missing.
SInt16 ModuleMgr::FindMappedValue(const std::string& moduleName, const std::string& text, SInt16 id,
                                  SInt16 value) const {
  for (const Module& module : modules_) {
    if (module.names[0] != moduleName) continue;
    for (const ModuleMapEntry& entry : module.map)
      if (entry.id == id && entry.text == text) return entry.value;
    return value;
  }
  return value;
}

// The type is looked up as its four characters, high byte first, so 'Styl' becomes "Styl". An id
// without an entry maps to itself.
SInt16 ModuleMgr::MapResourceId(const std::string& moduleName, ResType type, SInt16 id) const {
  UInt8 chars[4];
  platform::WriteBE32(chars, type);
  return FindMappedValue(moduleName, std::string(reinterpret_cast<const char*>(chars), 4), id, id);
}

ModuleMgr* CurrentModuleManager() { return Current().get(); }

SInt16 LoadComponentModules() {
  // The old manager goes first, so a failed load leaves none rather than the one of the previous
  // structure.
  UnloadComponentModules();
  auto manager = std::make_unique<ModuleMgr>();
  const SInt16 result = manager->LoadModules();
  if (result != ModuleMgr::kLoaded) return result;
  // Without modules no manager is installed, and everything stays available.
  if (manager->Modules().empty()) return result;
  Current() = std::move(manager);
  language::MethodLookup().isMethodAvailable = MethodCodeAvailable;
  // Rebuilt only once the manager and the hook are both in place, and only if there is a method
  // table.
  if (language::ProjectMethodList().table != nullptr) language::BuildMethodIndex(true);
  return result;
}

void UnloadComponentModules() {
  if (!Current()) return;
  Current().reset();
  // The hook is cleared only if it is still the one set here; one installed by someone else stays.
  if (language::MethodLookup().isMethodAvailable == MethodCodeAvailable) {
    language::MethodLookup().isMethodAvailable = nullptr;
    if (language::ProjectMethodList().table != nullptr) language::BuildMethodIndex(true);
  }
}

}  // namespace plugins
