/*
 * Turns the object argument of a form object command into a reference and decides which objects
 * and list box parts that reference designates. A reader yields either a parameter pointer or a
 * short pattern; the VFormObjectRef constructor then copies the pattern or builds a pointer
 * record, so matching compares only names or whole records. When a reference carries both, the
 * pattern decides. The two walks create one reference, lend it to the installed walk function
 * together with a callback and a data pointer, and release it before returning.
 */
#include "language/commands/FormObjectRefs.h"

#include <algorithm>
#include <cstring>

#include "framework/system/PStrings.h"
#include "framework/system/SortOrder.h"
#include "language/core/DisplayTexts.h"
#include "language/core/Expressions.h"
#include "language/core/MethodCalls.h"
#include "language/core/TokenizedCode.h"
#include "language/core/ValueOperators.h"
#include "language/core/VariableAccess.h"

namespace language::commands {

namespace {

// The factories go through the public constructor that raises this, which keeps it in step with
// the decrement in the destructor.
SInt32 gLiveFormObjectRefs = 0;

// The cut is made in a full-size copy, so the source stays unchanged and the destination needs
// room for only limit + 1 bytes: a 40-character name with limit 31 writes at most 32 bytes.
void CopyPatternName(ConstStr255Param from, StringPtr to, SInt16 limit) {
  Str255 name;
  std::memcpy(name, from, size_t(from[0]) + 1);
  if (name[0] > limit) TruncatePString(name, limit);
  std::memcpy(to, name, size_t(name[0]) + 1);
}

}  // namespace

FormObjectArgument ReadObjectArgument(const CommandArgs* args) {
  FormObjectArgument argument;
  const CommandParam* first = ArgumentParam(*args, 1);
  if (first != nullptr && first->kind == kParamOperator) {
    // Starts empty, so an operator without a value after it still gives the name form, with an
    // empty pattern and next at 3.
    Str255 text = {0};
    if (const LangValue* value = ArgumentValue(*args, 2)) {
      // Text is taken as it stands; another type goes through display formatting, so the longint
      // 12 becomes the pattern "12".
      if (value->type == kTextType || value->type == kAlphaType || value->type == kFixedStringType)
        ParamText(args, 2, text, kObjectPatternSourceLength);
      else
        FormatValueForDisplay(value, kDisplayWholeArray, text, kObjectPatternSourceLength + 1, 0);
    }
    CopyPatternName(text, argument.pattern, kObjectPatternLength);
    argument.next = 3;
    return argument;
  }
  argument.reference = first;
  argument.next = 2;
  return argument;
}

FormObjectArgument ReadRedrawObjectArgument(const CommandArgs* args) {
  FormObjectArgument argument;
  argument.next = 2;
  const CommandParam* first = ArgumentParam(*args, 1);
  if (first != nullptr && first->kind == kParamField) {
    argument.reference = first;
  } else if (first != nullptr && first->kind == kParamVariable) {
    // Only the name is kept: the scope and element of the variable play no part in a match by
    // pattern.
    CopyPatternName(first->name, argument.pattern, kObjectPatternLength);
  }
  return argument;
}

namespace {

PointerRecord FieldRecord(const FieldRefWords& field) {
  PointerTarget target;
  target.kind = kFieldPointerKind;
  // Fields have no scope: the byte stays 0 as in the records the objects
  // give for their own fields.
  target.scope = 0;
  target.field = field;
  return MakePointerRecord(target);
}

// Command arguments and FromVariableName both build their records here, so the same process
// variable taken whole (element -1, table key 0) gives equal records by either route.
PointerRecord VariableRecord(ConstStr255Param name, UInt8 scope, SInt32 element,
                             SInt32 localTableKey) {
  PointerTarget target;
  target.kind = kVariablePointerKind;
  target.scope = scope;
  ResolveObjectVariableName(name, target.name, scope == kInterprocessScope);
  target.elementIndex = element;
  target.localTableKey = localTableKey;
  return MakePointerRecord(target);
}

PointerRecord ArgumentRecord(const CommandParam* argument, SInt16 defaultTable) {
  if (argument != nullptr && argument->kind == kParamField) {
    // Works on a copy because the parameter is const. Table 0, field 4 with default table 7
    // becomes table 7, field 4; a table already set is kept.
    FieldRefWords field = argument->field;
    if (field.table == 0) field.table = defaultTable;
    return FieldRecord(field);
  }
  if (argument != nullptr && argument->kind == kParamVariable)
    return VariableRecord(argument->name, argument->scope, argument->elementIndex,
                          argument->localTableKey);
  return PointerRecord{};
}

// Goes through a code token so that the subtable path is read back as field words, the same form a
// command's field argument carries.
PointerRecord TableFieldRecord(TableStructure* table, SInt16 field) {
  CodeToken token;
  MakeFieldRefArgument(table, field, &token);
  return FieldRecord(FieldRefFromToken(token.bytes));
}

}  // namespace

VQ7Pointer::VQ7Pointer(const CommandParam* argument, SInt16 defaultTable)
    : VPointer(ArgumentRecord(argument, defaultTable)) {}

VQ7Pointer::VQ7Pointer(TableStructure* table, SInt16 field)
    : VPointer(TableFieldRecord(table, field)) {}

VQ7Pointer::~VQ7Pointer() = default;

VFormObjectRef::VFormObjectRef(const CommandParam* reference, ConstStr255Param name,
                               SInt16 defaultTable) {
  ++gLiveFormObjectRefs;
  // With neither a reference nor a name, both members stay empty and the object designates
  // nothing.
  if (reference == nullptr) {
    if (name != nullptr) CopyPatternName(name, fPattern, kObjectPatternLength);
    return;
  }
  // An operator or a method parameter shows on no form object: no source,
  // rather than the cleared record, which an object showing nothing gives
  // too.
  if (reference->kind != kParamField && reference->kind != kParamVariable) return;
  fSource = VQ7Pointer(reference, defaultTable).GetRecord();
  fHasSource = true;
}

// The result may hold a name and a source together: matching then goes by the name, while the kind
// queries still answer from the source.
VFormObjectRef* VFormObjectRef::FromObjectRecord(ConstStr255Param objectName,
                                                 const PointerRecord* dataSource) {
  auto* ref = new VFormObjectRef(nullptr, objectName);
  if (dataSource != nullptr) {
    ref->fSource = *dataSource;
    ref->fHasSource = true;
  }
  return ref;
}

VFormObjectRef* VFormObjectRef::FromObjectName(ConstStr255Param name) {
  return new VFormObjectRef(nullptr, name);
}

VFormObjectRef* VFormObjectRef::FromVariableName(ConstStr255Param name, bool interprocess) {
  // The name must not be passed on here: as a pattern it would take precedence over the record in
  // matching.
  auto* ref = new VFormObjectRef(nullptr, nullptr);
  ref->fSource = VariableRecord(name, interprocess ? kInterprocessScope : kProcessScope, -1, 0);
  ref->fHasSource = true;
  return ref;
}

VFormObjectRef::~VFormObjectRef() { --gLiveFormObjectRefs; }

SInt16 VFormObjectRef::SourceKind() const {
  // A record can be present and still point at nothing, as a field of table 0 does, so this may
  // give 0 while GetDataSource is not nil.
  return fHasSource ? VPointer(fSource).GetPointerKind() : SInt16(kPointerToNothing);
}

bool VFormObjectRef::IsByVariable() const { return SourceKind() == kPointerToVariable; }

bool VFormObjectRef::IsFieldRef() const { return SourceKind() == kPointerToField; }

void VFormObjectRef::GetName(StringPtr name) const {
  std::memcpy(name, fPattern, size_t(fPattern[0]) + 1);
}

SInt32 VFormObjectRef::LiveCountForTests() { return gLiveFormObjectRefs; }

bool ObjectNameMatchesPattern(ConstStr255Param objectName, ConstStr255Param pattern) {
  // Both names in buffers of their own: the comparison reads whole Str255s.
  Str255 name, wanted;
  // Only the length byte and the used characters are copied, so a caller may pass a Str31.
  std::memcpy(name, objectName, size_t(objectName[0]) + 1);
  std::memcpy(wanted, pattern, size_t(pattern[0]) + 1);
  return CompareVariableNames(name, wanted) == kCompareEqual;
}

bool FormObjectMatchesRef(ConstStr255Param objectName, const PointerRecord* dataSource,
                          const VFormObjectRef& ref) {
  // The pattern's answer is final: a name that fails is not retried by data source.
  if (ref.IsByName())
    return objectName != nullptr && ObjectNameMatchesPattern(objectName, ref.GetPattern());
  const PointerRecord* wanted = ref.GetDataSource();
  if (wanted == nullptr || dataSource == nullptr) return false;
  return PointerRecordsEqual(*wanted, *dataSource);
}

bool ListBoxPartMatchesRef(const ListBoxPart& part, const VFormObjectRef& ref) {
  if (ref.IsByName()) return ObjectNameMatchesPattern(part.name, ref.GetPattern());
  // IsByVariable comes first because it is true only when a source exists, which makes
  // dereferencing GetDataSource valid.
  return ref.IsByVariable() && part.variable != nullptr &&
         PointerRecordsEqual(*ref.GetDataSource(), *part.variable);
}

ListBoxMatch ListBoxMatchesRef(const ListBoxDescription& listBox, const VFormObjectRef& ref,
                               SInt32* index) {
  auto matches = [&ref](const ListBoxPart& part) { return ListBoxPartMatchesRef(part, ref); };
  // Cleared before the search, so the box itself and no match both report 0.
  if (index != nullptr) *index = 0;
  if (matches(listBox.box)) return ListBoxMatch::kListBox;
  for (size_t i = 0; i < listBox.columns.size(); ++i) {
    if (matches(listBox.columns[i])) {
      // Positions count from 1: the third column is found at i = 2 and reported as 3.
      if (index != nullptr) *index = SInt32(i) + 1;
      return ListBoxMatch::kColumn;
    }
  }
  for (size_t i = 0; i < listBox.headers.size(); ++i) {
    if (matches(listBox.headers[i])) {
      if (index != nullptr) *index = SInt32(i) + 1;
      return ListBoxMatch::kHeader;
    }
  }
  return ListBoxMatch::kNone;
}

void ForEachMatchingFormObject(void* formContext, const CommandParam* reference,
                               ConstStr255Param pattern, FormObjectVisitor visitor, void* first,
                               void* second, void* third, SInt16 defaultTable) {
  if (formContext == nullptr) return;
  auto* ref = new VFormObjectRef(reference, pattern, defaultTable);
  if (const auto walk = MethodCallSeams().walkMatchingFormObjects) {
    // The callback captures nothing and receives one data pointer, so the visitor's arguments
    // travel in this stack record, valid only until the walk returns.
    struct Visit {
      FormObjectVisitor visitor;
      void *first, *second, *third;
      VFormObjectRef* ref;
    } visit{visitor, first, second, third, ref};
    walk(
        formContext, ref,
        [](void* record, void*, UInt8, bool onDisplayedPage, void* data) {
          const Visit& v = *static_cast<Visit*>(data);
          v.visitor(record, onDisplayedPage, v.first, v.second, v.third, v.ref);
          return true;
        },
        &visit);
  }
  // Drops the creator's reference; a visitor that retained it keeps it alive beyond the walk.
  ref->Release();
}

void* FindFirstMatchingListBox(void* formContext, const CommandParam* reference,
                               ConstStr255Param pattern, SInt16 defaultTable) {
  if (formContext == nullptr) return nullptr;
  const auto walk = MethodCallSeams().walkMatchingFormObjects;
  // Tested before the reference is made, so this exit has nothing to release.
  if (walk == nullptr) return nullptr;
  auto* ref = new VFormObjectRef(reference, pattern, defaultTable);
  void* found = nullptr;
  walk(
      formContext, ref,
      [](void*, void* object, UInt8 kind, bool, void* data) {
        // Objects of other kinds can match the same pattern; returning true passes over them, and
        // false below ends the walk at the first list box.
        if (kind != kListBoxObjectKind) return true;
        *static_cast<void**>(data) = object;
        return false;
      },
      &found);
  ref->Release();
  return found;
}

}  // namespace language::commands
