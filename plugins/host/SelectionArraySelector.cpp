#include "plugins/host/SelectionArraySelector.h"

#include <cstring>
#include <memory>
#include <vector>

#include "engine/index/query/ACVCritArray.h"
#include "engine/structure/TableStructureList.h"
#include "language/commands/ArrayCommands.h"
#include "language/commands/ArrayParams.h"
#include "language/core/LangArrayValue.h"
#include "language/core/LangArrays.h"
#include "language/core/LangValue.h"
#include "language/core/VariableRef.h"
#include "platform/Memory.h"
#include "shell/ErrorReporting.h"

namespace plugins {
namespace {

using language::commands::ArrayPlace;

struct SelectionArrayEntry {
  VariableRef ref;
  SInt16 field = 0;
  SInt16 table = 0;
};

// Reads entry i of the list; the caller has checked the handle's size.
SelectionArrayEntry ReadSelectionArrayEntry(const UInt8* bytes) {
  SelectionArrayEntry e;
  const UInt8 length = std::min<UInt8>(bytes[0], 31);
  e.ref.name[0] = length;
  std::memcpy(e.ref.name + 1, bytes + 1, length);
  SInt32 element = 0;
  std::memcpy(&element, bytes + 32, sizeof element);
  e.ref.elementIndex = element < 0 ? -1 : element;
  e.ref.scope = bytes[36];
  std::memcpy(&e.field, bytes + 38, sizeof e.field);
  std::memcpy(&e.table, bytes + 40, sizeof e.table);
  return e;
}

// The array an undefined variable becomes for a field of this kind; 0 for
// a field no array holds.
UInt8 ArrayKindOfField(UInt8 fieldType) {
  switch (fieldType) {
    case kFieldAlpha:
    case kFieldText: return kTextArrayType;
    case kFieldReal: return kRealArrayType;
    case kFieldDate: return kDateArrayType;
    case kFieldBoolean: return kBooleanArrayType;
    case kFieldInteger: return kIntegerArrayType;
    case kFieldLongint: return kLongintArrayType;
    case kFieldTime: return kTimeArrayType;
    case kFieldInteger64: return kInt64ArrayType;
    case kFieldPicture:
    case kFieldPictureLike: return kPictureArrayType;
    case kFieldBlob: return kBlobArrayType;
    default: return 0;
  }
}

// The arrays read from their variables, written back (or released) however
// the copy ends.
class BoundArrays {
 public:
  ~BoundArrays() {
    views_.clear();
    for (size_t i = 0; i < values_.size(); ++i) {
      if (stored_) {
        (void)language::commands::StoreArrayValue(&refs_[i], values_[i].get(), made_[i]);
      } else if (made_[i]) {
        DisposeValue(values_[i].get());
      } else {
        ResetValueForRef(&refs_[i], values_[i].get());
      }
    }
  }
  // Reads the entry's variable as an array (an undefined one made of the
  // field's kind); false with a language error raised when it holds no
  // one-dimensional array.
  bool Add(const SelectionArrayEntry& entry, LangArrayValue** view) {
    VariableRef ref = entry.ref;
    auto value = std::make_unique<LangValue>();
    const ArrayPlace place = language::commands::FetchArrayValue(&ref, value.get());
    if (shell::LanguageErrorCode() != 0) {
      ResetValueForRef(&ref, value.get());
      return false;
    }
    bool made = false;
    if (place == ArrayPlace::kVariable && value->type == kUndefinedType) {
      const TableStructure* s = OpenTableStructures().Structure(entry.table);
      const bool fieldKnown = s != nullptr && entry.field >= 1 && entry.field <= s->FieldCount();
      const UInt8 kind = fieldKnown ? ArrayKindOfField(s->Field(entry.field).Type()) : 0;
      if (kind != 0) MakeArrayValue(value.get(), kind, 0);
      made = value->type != kUndefinedType;
    }
    if (place == ArrayPlace::kElement || !IsArrayType(value->type) ||
        value->type == kTwoDimArrayType) {
      ResetValueForRef(&ref, value.get());
      shell::ReportLanguageErrorCode(language::commands::kErrNotAnArray, entry.ref.name);
      return false;
    }
    refs_.push_back(ref);
    made_.push_back(made);
    values_.push_back(std::move(value));
    views_.push_back(std::make_unique<LangArrayValue>(values_.back().get()));
    *view = views_.back().get();
    return true;
  }
  // From now on the arrays go back into their variables.
  void Keep() { stored_ = true; }

 private:
  std::vector<VariableRef> refs_;
  std::vector<std::unique_ptr<LangValue>> values_;
  std::vector<std::unique_ptr<LangArrayValue>> views_;
  std::vector<bool> made_;  // a new array, owned here until stored
  bool stored_ = false;
};

OSErr CopySelectionToArrays(SInt32 first, SInt32 last,
                            const std::vector<SelectionArrayEntry>& entries) {
  if (entries.empty()) return noErr;
  const SInt16 table = entries.front().table;
  BoundArrays arrays;
  ACVCritArray list(table);
  for (const SelectionArrayEntry& entry : entries) {
    LangArrayValue* view = nullptr;
    if (!arrays.Add(entry, &view)) return noErr;  // the language error says why
    const SInt32 bound =
        list.AddArrayBinding(view, SInt32(UInt32(UInt16(entry.table)) << 16 | UInt16(entry.field)));
    if (bound < 0) return OSErr(bound);
  }
  // Every array is bound before any record is read: a refused entry leaves
  // all of them as they were.
  arrays.Keep();
  return list.SelectRange(first - 1, last - 1, true);
}

void SelectionToArraysSelector(HostParamBlock* block) {
  shell::LanguageErrorCode() = 0;
  const SInt32 count = block->longs[2];
  Handle list = Handle(block->handleOrPtr);
  const SInt64 needed = SInt64(count) * kSelectionArrayEntryBytes;
  if (count < 0 || (count > 0 && (list == nullptr || GetHandleSize(list) < needed))) {
    block->error = -2;
    return;
  }
  std::vector<SelectionArrayEntry> entries;
  for (SInt32 i = 0; i < count; ++i)
    entries.push_back(ReadSelectionArrayEntry(reinterpret_cast<const UInt8*>(*list) +
                                              i * kSelectionArrayEntryBytes));
  const OSErr err = CopySelectionToArrays(block->longs[0], block->longs[1], entries);
  block->error = shell::LanguageErrorCode() != 0 ? shell::LanguageErrorCode() : err;
}

}  // namespace

void RegisterSelectionArraySelector(
    const std::function<void(SInt32, std::function<void(HostParamBlock*)>)>& add) {
  add(166, SelectionToArraysSelector);
}

}  // namespace plugins
