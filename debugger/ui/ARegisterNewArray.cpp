#include "debugger/ui/ARegisterNewArray.h"

#include <new>

#include "debugger/ui/AViewKinds.h"
#include "debugger/ui/AWindowDesc.h"

namespace debugger {

namespace {

// The two registries of the program, owned here.
struct KitRegistries {
  ARegisterNewArray* viewKinds = nullptr;
  ARegisterNewArray* windowKinds = nullptr;
};

KitRegistries& Registries() {
  static KitRegistries registries;
  return registries;
}

}  // namespace

ARegisterNewArray::ARegisterNewArray() = default;
ARegisterNewArray::~ARegisterNewArray() = default;

bool ARegisterNewArray::Register(OSType code, ACreatorProc creator) {
  if (codes_.AddLong(static_cast<SInt32>(code)) < 0) return false;
  if (creators_.AddValue(reinterpret_cast<std::uintptr_t>(creator)) < 0) {
    codes_.RemoveLast();
    return false;
  }
  return true;
}

ACreatorProc ARegisterNewArray::Lookup(OSType code, ACreatorProc* creator) const {
  ACreatorProc found = nullptr;
  for (SInt32 i = 0; i < codes_.GetCount(); ++i) {
    if (static_cast<OSType>(codes_.GetLongAt(i)) == code) {
      found = reinterpret_cast<ACreatorProc>(creators_.GetPtrAt(i));
      break;
    }
  }
  if (creator) *creator = found;
  return found;
}

SInt32 ARegisterNewArray::Count() const { return codes_.GetCount(); }

OSType ARegisterNewArray::CodeAt(SInt32 index) const {
  return static_cast<OSType>(codes_.GetLongAt(index));
}

bool RegisterViewKinds() { return false; }

void UnregisterViewKinds() {}

ARegisterNewArray* GetViewKindRegistry() { return Registries().viewKinds; }
ARegisterNewArray* GetWindowKindRegistry() { return Registries().windowKinds; }

}  // namespace debugger
