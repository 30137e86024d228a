// Component modules: 'MODQ' resources of the structure, each describing a
// component installed into the database and the structure objects (methods'
// code, forms, choice lists, menu bars, pictures, styles, ...) that belong to
// it, each with a state. The manager loads them when a database opens and
// answers whether a structure object may be used: an object of state 3 may
// not, an object no module lists may.
//
// The stored form (docs/formats/component-modules.md) is read only within
// its bytes; a damaged module refuses the opening.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/MacTypes.h"

namespace plugins {

constexpr ResType kModuleResourceType = 'MODQ';
constexpr ResType kModuleMapResourceType = 'MAPQ';
// The version this program writes, and the versions it accepts.
constexpr SInt32 kModuleVersion = 769;
constexpr SInt32 kOldestModuleVersion = 512;
constexpr SInt32 kNewestModuleVersion = 1023;
// Up to this version the object lists are stored plainly.
constexpr SInt32 kLastPlainModuleVersion = 767;
// The state of an object that may not be used.
constexpr SInt16 kObjectUnavailable = 3;

// The ten object kinds in their stored order; 'Stlx' shares the list of
// 'Styl'.
constexpr std::array<ResType, 10> kModuleObjectKinds = {'#GMO', 'BAQ7', 'CCQ7', 'FIQ7', 'FOQ7',
                                                        'List', 'MENQ', 'PICT', 'STQ7', 'Styl'};

struct ModuleObject {
  SInt16 id = 0;
  SInt16 state = 0;  // 0 to 3
  bool operator==(const ModuleObject&) const = default;
};

struct ModuleMapEntry {
  std::string text;  // at most 255 characters
  SInt16 id = 0;
  SInt16 value = 0;
  bool operator==(const ModuleMapEntry&) const = default;
};

struct Module {
  SInt32 version = kModuleVersion;
  // The first name is the module's name; names keep at most 31 characters,
  // the description 255.
  std::array<std::string, 4> names;
  SInt32 number = 0;
  std::string description;
  std::string fifthName;
  std::array<std::vector<ModuleObject>, kModuleObjectKinds.size()> objects;
  std::vector<ModuleMapEntry> map;  // from the 'MAPQ' of the same id

  // The list of that kind, nil for a kind modules do not list.
  const std::vector<ModuleObject>* ListOf(ResType kind) const;
};

// The 'MODQ' image of a module (its map apart), in big-endian order; and
// back, honouring the byte-order mark. False when the bytes are damaged
// (a count or a text past the end, no mark, a state outside 0 to 3).
std::vector<UInt8> WriteModule(const Module& module);
bool ReadModule(const UInt8* bytes, size_t size, Module* module);
// The 'MAPQ' image of the module's map, and back.
std::vector<UInt8> WriteModuleMap(const Module& module);
bool ReadModuleMap(const UInt8* bytes, size_t size, Module* module);

class ModuleMgr {
 public:
  enum : SInt16 { kLoaded = 0, kTooOld = 1, kTooNew = 2, kRefused = 3 };

  // Reads the current structure file's 'MODQ' resources in its order, each
  // with the 'MAPQ' of its id. kTooOld or kTooNew at the first module of a
  // version outside 512 to 1023; kRefused for a damaged one (logged).
  SInt16 LoadModules();
  void AddModule(Module module);
  const std::vector<Module>& Modules() const { return modules_; }

  // True unless the first module listing the object has it in state 3.
  bool IsObjectAvailable(ResType kind, SInt16 id);
  // True when the object found is in state 0 or 1 (nothing found: state 0).
  bool IsObjectStateLow(ResType kind, SInt16 id);
  // The value the module of that name maps (text, id) to, else `value`.
  SInt16 FindMappedValue(const std::string& moduleName, const std::string& text, SInt16 id,
                         SInt16 value) const;
  // The id the module of that name gives the resource (its map entry for
  // the type's four characters and the id), else the id.
  SInt16 MapResourceId(const std::string& moduleName, ResType type, SInt16 id) const;

 private:
  SInt16 StateOf(ResType kind, SInt16 id);

  std::vector<Module> modules_;
  // The last object asked for and its state.
  bool cached_ = false;
  ResType cachedKind_ = 0;
  SInt16 cachedId_ = 0;
  SInt16 cachedState_ = 0;
};

// The open database's manager, nil while none is loaded.
ModuleMgr* CurrentModuleManager();

// The opening's module step: loads the structure's modules, makes the
// methods whose code is unavailable invisible to lookups by name, and keeps
// the manager for the database. Answers ModuleMgr's result; on a refusal
// nothing is kept.
SInt16 LoadComponentModules();
// Drops the database's manager; every object is available again.
void UnloadComponentModules();

}  // namespace plugins
