/*
 * Maps four-character codes to creator functions, kept as two parallel arrays in which equal
 * positions belong together. RegisterViewKinds fills one registry for views and one for windows
 * and publishes them only when both are complete; until then, and after UnregisterViewKinds, the
 * getters answer null.
 */
#include "debugger/ui/ARegisterNewArray.h"

#include <iterator>
#include <memory>
#include <utility>

#include "debugger/ui/AViewKinds.h"
#include "debugger/ui/AWindowDesc.h"

namespace debugger {

namespace {

// The two registries of the program, owned here.
struct KitRegistries {
  ARegisterNewArray* viewKinds = nullptr;
  ARegisterNewArray* windowKinds = nullptr;
};

// The static is made on the first call, so the registries do not depend on the order in which
// other globals are initialized.
KitRegistries& Registries() {
  static KitRegistries registries;
  return registries;
}

}  // namespace

ARegisterNewArray::ARegisterNewArray() = default;
ARegisterNewArray::~ARegisterNewArray() = default;

bool ARegisterNewArray::Register(OSType code, ACreatorProc creator) {
  if (codes_.AddLong(static_cast<SInt32>(code)) < 0) return false;
  // If the creator cannot be stored, its code is taken back out, or every later pair would be out
  // of step.
  if (creators_.AddValue(reinterpret_cast<std::uintptr_t>(creator)) < 0) {
    codes_.RemoveLast();
    return false;
  }
  return true;
}

// The first match wins, so a code registered twice keeps its earlier creator. An unknown code
// gives null, both as the result and through creator.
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

namespace {

// The view kinds in registration order. 'hScr' shares the scroller's
// creator: a scroller's kind follows its shape once it has its control.
struct ViewKindRow {
  OSType code;
  AView* (*creator)();
};
constexpr ViewKindRow kViewKindRows[] = {
    {'chck', NewCheckBoxView},   {'rdio', NewRadioButtonView}, {'push', NewPushButtonView},
    {'sTxt', NewStaticTextView}, {'Edit', NewTextEditView},    {'PICT', NewPictureView},
    {'ICON', NewIconView},       {'Line', NewLineView},        {'Rect', NewFrameView},
    {'PopM', NewPopUpMenuView},  {'uItm', NewUserItemView},    {'vScr', NewScrollerView},
    {'hScr', NewScrollerView},   {'List', NewListView},        {'LsTV', NewTreeListView},
    {'eSEP', NewSliderView},     {'Pixb', NewPixButtonView},
};

// The registry stores creators answering the kit's common base; each view
// creator is wrapped once per kind by this template.
template <AView* (*Creator)()>
shell::VMsgHandler* MakeView() {
  return Creator();
}

template <size_t... I>
bool RegisterRows(ARegisterNewArray* registry, std::index_sequence<I...>) {
  // The fold over && registers the rows in order and stops at the first failure.
  return (registry->Register(kViewKindRows[I].code, &MakeView<kViewKindRows[I].creator>) && ...);
}

}  // namespace

// Drops the old registries first, so a failed call leaves none, not the previous ones.
bool RegisterViewKinds() {
  UnregisterViewKinds();
  auto views = std::make_unique<ARegisterNewArray>();
  auto windows = std::make_unique<ARegisterNewArray>();
  if (!RegisterRows(views.get(), std::make_index_sequence<std::size(kViewKindRows)>{}))
    return false;
  if (!windows->Register(kStandardWindowKind, NewStandardWindowDesc)) return false;
  Registries().viewKinds = views.release();
  Registries().windowKinds = windows.release();
  return true;
}

void UnregisterViewKinds() {
  KitRegistries& registries = Registries();
  delete registries.viewKinds;
  delete registries.windowKinds;
  // Clears both pointers, which makes a second call harmless.
  registries = KitRegistries{};
}

ARegisterNewArray* GetViewKindRegistry() { return Registries().viewKinds; }
ARegisterNewArray* GetWindowKindRegistry() { return Registries().windowKinds; }

}  // namespace debugger
