// The hierarchical-list commands. Every reference a method passes is turned
// into a list through listOfReference, which answers only for a live list:
// an invented number or the reference of a disposed list is refused with
// runtime error 68 (or, for the commands that read without complaining,
// leaves their variables as they were), and never reaches memory.
//
// Positions are rows as the list shows them (collapsed items hidden), so
// every command that reads rows has the rows rebuilt first.
#include "language/commands/HierarchicalListCommands.h"

#include <vector>

#include "framework/system/HandleBuffer.h"
#include "language/commands/BlobCommands.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/CommandFamilies.h"
#include "language/commands/HierarchicalListHooks.h"
#include "language/core/CommandParams.h"
#include "language/core/LangArrays.h"
#include "language/core/LangValue.h"
#include "language/core/RuntimeErrors.h"
#include "language/core/StructureLookups.h"
#include "language/core/ValueOperators.h"
#include "platform/Memory.h"
#include "shell/ErrorReporting.h"

namespace language::commands {

HierarchicalListHooks& GetHierarchicalListHooks() {
  static HierarchicalListHooks hooks;
  return hooks;
}

namespace {

// The longest text an item of the lists these commands make keeps.
constexpr SInt16 kLanguageListTextLength = 255;
// The longest choice-list name each command reads.
constexpr UInt8 kChoiceListNameLength = 31;
constexpr UInt8 kSavedChoiceListNameLength = 80;
constexpr UInt8 kArrayChoiceListNameLength = 30;
// The default expand icons of the two appearances.
constexpr SInt32 kTriangleExpandIcon = 140;
constexpr SInt32 kTreeLineExpandIcon = 138;
// 557 gives up on an offset further than this past the BLOB's end.
constexpr SInt32 kBlobListOffsetSlack = 10;

HierarchicalListHooks& Hooks() { return GetHierarchicalListHooks(); }

// The live list of a reference, or null.
HListHandle ListOf(SInt32 reference) {
  const HierarchicalListHooks& h = Hooks();
  return h.listOfReference != nullptr ? h.listOfReference(reference) : nullptr;
}

// The live list of parameter i; null (no error).
HListHandle ListParam(const CommandArgs* args, SInt16 i) { return ListOf(ParamLong(args, i)); }

// The live list of parameter i; null after runtime error 68.
HListHandle LiveListParam(const CommandArgs* args, SInt16 i) {
  HListHandle list = ListParam(args, i);
  if (list == nullptr) (void)RaiseArgumentError(kErrInvalidHList);
  return list;
}

SInt32 ReferenceOf(HListHandle list) {
  return list != nullptr && Hooks().referenceOfList != nullptr ? Hooks().referenceOfList(list) : 0;
}

bool IsStar(const CommandArgs* args, SInt16 i) {
  return args->count >= i && OperatorMarker(args, i) == kAsteriskMarker;
}

// Parameter i as an item: `*` the selected item, else the item of that
// reference; null when there is none.
HListItemHandle ItemParam(const CommandArgs* args, HListHandle list, SInt16 i) {
  const HierarchicalListHooks& h = Hooks();
  if (IsStar(args, i)) return h.selectedItem != nullptr ? h.selectedItem(list) : nullptr;
  return h.findItem != nullptr ? h.findItem(list, ParamLong(args, i)) : nullptr;
}

void UpdateRows(HListHandle list) {
  if (Hooks().updateRows != nullptr) Hooks().updateRows(list);
}
void MarkDirty(HListHandle list) {
  if (Hooks().markDirty != nullptr) Hooks().markDirty(list);
}
SInt32 RowCount(HListHandle list) {
  return Hooks().rowCount != nullptr ? Hooks().rowCount(list) : 0;
}
HListItemHandle RowItem(HListHandle list, SInt32 row) {
  return Hooks().rowItem != nullptr ? Hooks().rowItem(list, row) : nullptr;
}
HListItemFields ReadItem(HListHandle list, HListItemHandle item) {
  HListItemFields fields;
  if (item != nullptr && Hooks().readItem != nullptr) Hooks().readItem(list, item, &fields);
  return fields;
}
HListOptions Options(HListHandle list) {
  HListOptions options;
  if (Hooks().getOptions != nullptr) Hooks().getOptions(list, &options);
  return options;
}
SInt32 StoredSelectedRow(HListHandle list) {
  return Hooks().selectedRow != nullptr ? Hooks().selectedRow(list) : 0;
}

// The selected row as the commands read it: in a multiple selection it
// counts only while some row is marked.
SInt32 SelectedRow(HListHandle list) {
  return Hooks().selectedRowIfMarked != nullptr ? Hooks().selectedRowIfMarked(list) : 0;
}

// The selected rows in row order: the marked ones in a list that allows
// several, else the one selected row.
std::vector<SInt32> SelectedRows(HListHandle list) {
  std::vector<SInt32> rows;
  if (Options(list).multiSelectAllowed) {
    const SInt32 count = RowCount(list);
    for (SInt32 r = 1; r <= count; ++r)
      if (ReadItem(list, RowItem(list, r)).marked) rows.push_back(r);
  } else if (const SInt32 row = StoredSelectedRow(list); row > 0 && row <= RowCount(list)) {
    rows.push_back(row);
  }
  return rows;
}

HListHandle NewLanguageList(SInt16 maxTextLength) {
  return Hooks().newList != nullptr ? Hooks().newList(maxTextLength) : nullptr;
}
void DisposeList(HListHandle list, bool disposeSublists) {
  if (list != nullptr && Hooks().disposeList != nullptr) Hooks().disposeList(list, disposeSublists);
}

// Attaches parameter i's list as the item's children when it names a live
// list, expanded by parameter i + 1.
void AttachSublistParam(const CommandArgs* args, HListHandle list, HListItemHandle item, SInt16 i) {
  HListHandle sublist = ListParam(args, i);
  if (sublist != nullptr && Hooks().attachSublist != nullptr)
    (void)Hooks().attachSublist(list, item, sublist, ParamFlag(args, SInt16(i + 1)));
}

// The numbers of a numeric array parameter; false when it is none.
bool NumberArrayParam(CommandArgs* args, SInt16 i, std::vector<SInt32>* out) {
  const UInt8 type = GetArgumentType(*args, i);
  if (type != kIntegerArrayType && type != kLongintArrayType && type != kRealArrayType)
    return false;
  LangValue array;
  const SInt32 count = GetNumberArrayArgumentCount(*args, i, &array);
  if (count < 0) return false;
  for (SInt32 k = 1; k <= count; ++k) out->push_back(GetLongintArrayElement(&array, k));
  return true;
}

bool IsIntegerArrayParam(CommandArgs* args, SInt16 i) {
  const UInt8 type = GetArgumentType(*args, i);
  return type == kIntegerArrayType || type == kLongintArrayType;
}

// Stores the numbers into array parameter i: an integer or longint array
// takes them, an undefined variable becomes a longint array, any other kind
// is left as it was.
void StoreNumberArrayResult(CommandArgs* args, SInt16 i, const std::vector<SInt32>& numbers) {
  const UInt8 type = GetArgumentType(*args, i);
  if (type == kUndefinedType) {
    SetArgumentLong(*args, i, 0);  // the variable exists before it takes an array
    LangValue fresh;
    NewLongintArrayValue(&fresh);
    StoreArrayArgument(*args, i, &fresh);
  } else if (type != kIntegerArrayType && type != kLongintArrayType) {
    return;
  }
  LangValue array;
  if (PrepareNumberArrayArgument(*args, i, SInt32(numbers.size()), &array)) {
    if (LastFileError() != noErr && shell::LanguageErrorCode() == 0) {
      array = LangValue{};
      PreviousValue() = LangValue{};
      ReportMemoryFailure(kChoiceListLoadItem);
    }
    return;
  }
  for (size_t k = 0; k < numbers.size(); ++k)
    SetArrayNumberElement(&array, SInt32(k + 1), numbers[k]);
  StoreArrayArgument(*args, i, &array);
}

// The texts of a text or string array parameter; false when it is none.
bool TextArrayParam(CommandArgs* args, SInt16 i, std::vector<std::vector<UInt8>>* out) {
  if (GetArgumentVariable(*args, i) == nullptr) return false;
  const LangValue& array = PreviousValue();
  if (array.type != kTextArrayType && array.type != kStringArrayType) return false;
  for (SInt32 k = 1; k <= array.array.count; ++k) {
    Str255 text;
    if (array.type == kStringArrayType)
      GetStringArrayElement(&array, k, text, kLanguageListTextLength);
    else
      GetTextArrayElement(&array, k, text, kLanguageListTextLength);
    out->emplace_back(text, text + text[0] + 1);
  }
  return true;
}

// Fills the list from the choice list of that name (nothing when there is
// none); the load's error, 0 otherwise.
OSErr LoadChoiceListByName(ConstStr255Param name, HListHandle list, bool* found) {
  const SInt16 id = FindChoiceListByName(name);
  *found = id >= 0;
  if (id < 0 || Hooks().loadChoiceList == nullptr) return noErr;
  return Hooks().loadChoiceList(id, list);
}

OSErr SaveChoiceList(HListHandle list, ConstStr255Param name) {
  return Hooks().saveChoiceList != nullptr ? Hooks().saveChoiceList(list, name) : OSErr(paramErr);
}

}  // namespace

// HIERARCHICAL LIST FROM ARRAY: the list (or a choice list) becomes the
// texts of the array, numbered by the references given or 1, 2, 3...
void Command287(CommandArgs* args, const CommandConstants&) {
  SetOK(0);
  HListHandle list = nullptr;
  const UInt8 type = GetArgumentType(*args, 2);
  const bool byReference = type == kLongintType || type == kRealType || type == kIntegerType;
  Str255 name = {0};
  if (byReference) {
    list = ListParam(args, 2);
    if (list == nullptr) return;
  } else {
    ParamText(args, 2, name, kArrayChoiceListNameLength);
    list = NewLanguageList(kLanguageListTextLength);
    if (list == nullptr) {
      ReportMemoryFailure(kChoiceListSaveItem);
      return;
    }
  }
  std::vector<std::vector<UInt8>> texts;
  (void)TextArrayParam(args, 1, &texts);
  std::vector<SInt32> references;
  const bool numbered = args->count >= 3 && NumberArrayParam(args, 3, &references);
  if (Hooks().clearItems != nullptr) Hooks().clearItems(list);
  for (size_t k = 0; k < texts.size(); ++k) {
    const SInt32 reference = numbered ? (k < references.size() ? references[k] : 0) : SInt32(k + 1);
    if (Hooks().appendItem == nullptr ||
        Hooks().appendItem(list, texts[k].data(), reference) == nullptr) {
      ReportMemoryFailure(kChoiceListSaveItem);
      break;
    }
  }
  MarkDirty(list);
  SetOK(1);
  if (!byReference) {
    if (const OSErr err = SaveChoiceList(list, name); err != noErr) {
      shell::ReportCommandError(kChoiceListSaveItem, err);
      SetOK(0);
    }
    DisposeList(list, false);
  }
}

// HIERARCHICAL LIST TO ARRAYS: the top-level items' texts and references.
void Command288(CommandArgs* args, const CommandConstants&) {
  HListHandle list = nullptr;
  HListHandle loaded = nullptr;
  const UInt8 type = GetArgumentType(*args, 1);
  if (type == kLongintType || type == kRealType || type == kIntegerType) {
    list = ListParam(args, 1);
  } else {
    Str255 name;
    ParamText(args, 1, name, kChoiceListNameLength);
    loaded = NewLanguageList(kLanguageListTextLength);
    if (loaded != nullptr) {
      bool found = false;
      if (const OSErr err = LoadChoiceListByName(name, loaded, &found); err != noErr)
        shell::ReportCommandError(kChoiceListLoadItem, err);
      if (found) list = loaded;
    }
  }
  std::vector<std::vector<UInt8>> texts;
  std::vector<SInt32> references;
  if (list != nullptr) {
    UpdateRows(list);
    // Top-level items are always rows, in list order.
    const SInt32 rows = RowCount(list);
    for (SInt32 r = 1; r <= rows; ++r) {
      HListItemHandle row = RowItem(list, r);
      if (Hooks().parentItem != nullptr && Hooks().parentItem(list, row) != nullptr) continue;
      const HListItemFields fields = ReadItem(list, row);
      texts.emplace_back(fields.text, fields.text + fields.text[0] + 1);
      references.push_back(fields.reference);
    }
  }
  PrepareTextArrayArgument(*args, 2, 0);
  for (const auto& text : texts) AppendTextArrayElement(text.data());
  if (LastFileError() == noErr) {
    StoreArrayArgument(*args, 2, &WorkValue());
  } else if (shell::LanguageErrorCode() == 0) {
    ReportMemoryFailure(kChoiceListLoadItem);
  }
  if (args->count >= 3) {
    LangValue numbers;
    if (!PrepareNumberArrayArgument(*args, 3, SInt32(references.size()), &numbers)) {
      for (size_t k = 0; k < references.size(); ++k)
        SetArrayNumberElement(&numbers, SInt32(k + 1), references[k]);
      StoreArrayArgument(*args, 3, &numbers);
    } else if (LastFileError() != noErr && shell::LanguageErrorCode() == 0) {
      numbers = LangValue{};
      PreviousValue() = LangValue{};
      ReportMemoryFailure(kChoiceListLoadItem);
    }
  }
  DisposeList(loaded, false);
}

// HIERARCHICAL LIST APPEND ITEM.
void Command376(CommandArgs* args, const CommandConstants&) {
  HListHandle list = LiveListParam(args, 1);
  if (list == nullptr || Hooks().appendItem == nullptr) return;
  Str255 text;
  ParamText(args, 2, text, kLanguageListTextLength);
  HListItemHandle item = Hooks().appendItem(list, text, ParamLong(args, 3));
  if (item == nullptr) return;
  if (args->count >= 4) AttachSublistParam(args, list, item, 4);
  MarkDirty(list);
}

// HIERARCHICAL LIST CLEAR: disposes the list; with the option its attached
// sublists go too.
void Command377(CommandArgs* args, const CommandConstants&) {
  HListHandle list = LiveListParam(args, 1);
  if (list == nullptr) return;
  DisposeList(list, args->count >= 2);
}

// HIERARCHICAL LIST GET ITEM: a row outside the list gives 0, "", 0 and
// false; a list that is not live leaves the variables alone.
void Command378(CommandArgs* args, const CommandConstants&) {
  HListHandle list = ListParam(args, 1);
  if (list == nullptr) return;
  UpdateRows(list);
  const SInt32 row = IsStar(args, 2) ? SelectedRow(list) : ParamLong(args, 2);
  HListItemHandle item = row >= 1 && row <= RowCount(list) ? RowItem(list, row) : nullptr;
  const HListItemFields fields = ReadItem(list, item);
  SetArgumentLong(*args, 3, item != nullptr ? fields.reference : 0);
  if (args->count >= 4) {
    const Str255 empty = {0};
    StoreTextInVariableArgument(*args, 4, item != nullptr ? fields.text : empty);
  }
  if (args->count >= 5) {
    HListHandle sublist = nullptr;
    if (item != nullptr && fields.hasChildren && Hooks().itemSublist != nullptr)
      sublist = Hooks().itemSublist(list, item);
    SetArgumentLong(*args, 5, ReferenceOf(sublist));
  }
  if (args->count >= 6) SetArgumentBoolean(*args, 6, item != nullptr && fields.expanded);
}

// HIERARCHICAL LIST SELECTED ITEM: the selected row, or its reference with a
// star; with an array, every selected row (or reference).
void Command379(CommandArgs* args, const CommandConstants&) {
  SetNumber(args, 0);
  HListHandle list = LiveListParam(args, 1);
  if (list == nullptr) return;
  UpdateRows(list);
  const bool withArray = args->count >= 2 && !IsStar(args, 2);
  const bool references = IsStar(args, 2) || IsStar(args, 3);
  const SInt32 row = SelectedRow(list);
  if (withArray) {
    std::vector<SInt32> numbers;
    for (SInt32 r : SelectedRows(list))
      numbers.push_back(references ? ReadItem(list, RowItem(list, r)).reference : r);
    StoreNumberArrayResult(args, 2, numbers);
  }
  if (row == 0) return;
  SetNumber(args, references ? ReadItem(list, RowItem(list, row)).reference : row);
}

// HIERARCHICAL LIST ITEM COUNT: the rows, or with a star every item at every
// level.
void Command380(CommandArgs* args, const CommandConstants&) {
  SetNumber(args, 0);
  HListHandle list = LiveListParam(args, 1);
  if (list == nullptr) return;
  if (IsStar(args, 2)) {
    SetNumber(args, Hooks().countAllItems != nullptr ? Hooks().countAllItems(list) : 0);
    return;
  }
  UpdateRows(list);
  SetNumber(args, RowCount(list));
}

namespace {

// Selecting by row (381) or by item (630): `select` selects one number's
// row or item. With a multiple-selection list an integer or longint array
// names the rest of the selection; without a third parameter the list
// leaves its several-rows state.
void SelectWithArray(CommandArgs* args, HListHandle list, void (*select)(HListHandle, SInt32),
                     void (*mark)(HListHandle, SInt32)) {
  const HierarchicalListHooks& h = Hooks();
  UpdateRows(list);
  select(list, ParamLong(args, 2));
  if (!Options(list).multiSelectAllowed) return;
  const auto unmarkOthers = [&] {
    UpdateRows(list);
    const SInt32 current = StoredSelectedRow(list);
    const SInt32 rows = RowCount(list);
    for (SInt32 r = 1; r <= rows; ++r)
      if (r != current && h.setItemMarked != nullptr)
        h.setItemMarked(list, RowItem(list, r), false);
  };
  if (args->count >= 3) {
    if (!IsIntegerArrayParam(args, 3)) return;
    std::vector<SInt32> numbers;
    (void)NumberArrayParam(args, 3, &numbers);
    unmarkOthers();
    if (h.setMultiSelectOn != nullptr) h.setMultiSelectOn(list, true);
    for (SInt32 n : numbers) mark(list, n);
  } else if (h.multiSelectOn != nullptr && h.multiSelectOn(list)) {
    // Leaving the several-rows state keeps only the current row marked.
    unmarkOthers();
    if (h.setMultiSelectOn != nullptr) h.setMultiSelectOn(list, false);
  }
}

void SelectRowNumber(HListHandle list, SInt32 row) {
  if (Hooks().selectRow != nullptr) Hooks().selectRow(list, StoredSelectedRow(list), row);
}
void MarkRowNumber(HListHandle list, SInt32 row) {
  HListItemHandle item = row >= 1 && row <= RowCount(list) ? RowItem(list, row) : nullptr;
  if (item != nullptr && Hooks().setItemMarked != nullptr) Hooks().setItemMarked(list, item, true);
}
void SelectItemReference(HListHandle list, SInt32 reference) {
  const HierarchicalListHooks& h = Hooks();
  HListItemHandle item = h.findItem != nullptr ? h.findItem(list, reference) : nullptr;
  if (item != nullptr && h.selectItem != nullptr) h.selectItem(list, item);
}
void MarkItemReference(HListHandle list, SInt32 reference) {
  const HierarchicalListHooks& h = Hooks();
  HListItemHandle item = h.findItem != nullptr ? h.findItem(list, reference) : nullptr;
  if (item == nullptr) return;
  if (h.showItem != nullptr) h.showItem(list, item);
  if (h.setItemMarked != nullptr) h.setItemMarked(list, item, true);
}

}  // namespace

// HIERARCHICAL LIST SELECT ROW.
void Command381(CommandArgs* args, const CommandConstants&) {
  HListHandle list = LiveListParam(args, 1);
  if (list == nullptr) return;
  SelectWithArray(args, list, SelectRowNumber, MarkRowNumber);
}

// HIERARCHICAL LIST REDRAW: the variable takes its own value again, so that
// the object showing it draws the list anew.
void Command382(CommandArgs* args, const CommandConstants&) {
  SInt32 reference = 0;
  if (!GetVariableArgumentLong(*args, 1, &reference)) return;
  HListHandle list = ListOf(reference);
  if (list == nullptr) return;
  UpdateRows(list);
  MarkDirty(list);
  SetArgumentLong(*args, 1, reference);
}

// HIERARCHICAL LIST LOAD: a new list from a choice list; 0 when none has the
// name.
void Command383(CommandArgs* args, const CommandConstants&) {
  SetNumber(args, 0);
  Str255 name;
  ParamText(args, 1, name, kChoiceListNameLength);
  HListHandle list = NewLanguageList(kLanguageListTextLength);
  if (list == nullptr) {
    ReportMemoryFailure(kChoiceListLoadItem);
    return;
  }
  bool found = false;
  const OSErr err = LoadChoiceListByName(name, list, &found);
  if (!found) {
    DisposeList(list, false);
    return;
  }
  // A list that stopped short keeps the items read; the method has it.
  if (err != noErr) shell::ReportCommandError(kChoiceListLoadItem, err);
  SetNumber(args, ReferenceOf(list));
}

// HIERARCHICAL LIST SAVE.
void Command384(CommandArgs* args, const CommandConstants&) {
  HListHandle list = LiveListParam(args, 1);
  if (list == nullptr) return;
  Str255 name;
  ParamText(args, 2, name, kSavedChoiceListNameLength);
  if (const OSErr err = SaveChoiceList(list, name); err != noErr)
    shell::ReportCommandError(kChoiceListSaveItem, err);
}

// HIERARCHICAL LIST SET ITEM: sublist -1 keeps it, 0 removes it, a live list
// becomes it, anything else changes nothing.
void Command385(CommandArgs* args, const CommandConstants&) {
  HListHandle list = LiveListParam(args, 1);
  if (list == nullptr) return;
  HListItemHandle item = ItemParam(args, list, 2);
  if (item == nullptr) return;
  Str255 text;
  ParamText(args, 3, text, kLanguageListTextLength);
  if (Hooks().setItemText != nullptr) Hooks().setItemText(list, item, text, ParamLong(args, 4));
  if (args->count > 4) {
    const SInt32 sublist = ParamLong(args, 5);
    if (sublist == 0) {
      if (Hooks().detachSublist != nullptr) Hooks().detachSublist(list, item);
    } else if (sublist != -1) {
      AttachSublistParam(args, list, item, 5);
    }
  }
  MarkDirty(list);
}

// HIERARCHICAL LIST SET ITEM LOOK.
void Command386(CommandArgs* args, const CommandConstants&) {
  HListHandle list = LiveListParam(args, 1);
  if (list == nullptr) return;
  HListItemHandle item = ItemParam(args, list, 2);
  if (item == nullptr) return;
  if (Hooks().setItemLook != nullptr)
    Hooks().setItemLook(list, item, UInt8(ParamFlag(args, 3) ? 1 : 0), UInt8(ParamLong(args, 4)),
                        ParamLong(args, 5));
  if (args->count >= 6 && Hooks().setItemColor != nullptr)
    Hooks().setItemColor(list, item, ParamLong(args, 6));
  MarkDirty(list);
}

// HIERARCHICAL LIST SET OPTIONS.
void Command387(CommandArgs* args, const CommandConstants&) {
  HListHandle list = LiveListParam(args, 1);
  if (list == nullptr) return;
  HListOptions options = Options(list);
  const SInt32 appearance = ParamLong(args, 2);
  if (appearance == 1) options.triangleStyle = true;
  if (appearance == 2) options.triangleStyle = false;
  if (appearance != 0) options.styleSetByProgram = true;
  if (args->count < 3) {
    options.expandIconRef = options.triangleStyle ? kTriangleExpandIcon : kTreeLineExpandIcon;
  } else if (const SInt32 icon = ParamLong(args, 3); icon != 0) {
    options.expandIconRef = icon;
  }
  if (args->count >= 4) options.minRowHeight = ParamShort(args, 4);
  if (args->count >= 5) options.doubleClickToggles = ParamLong(args, 5) == 0;
  if (args->count >= 6) options.multiSelectAllowed = ParamFlag(args, 6);
  if (args->count >= 7) options.editable = ParamFlag(args, 7);
  if (Hooks().setOptions != nullptr) Hooks().setOptions(list, options);
  MarkDirty(list);
}

// HIERARCHICAL LIST SORT: descending with `<`.
void Command391(CommandArgs* args, const CommandConstants&) {
  HListHandle list = LiveListParam(args, 1);
  if (list == nullptr || Hooks().sort == nullptr) return;
  Hooks().sort(list, args->count >= 2 && OperatorMarker(args, 2) == kOpLess);
}

// LIST TO BLOB: 'BLLS', the choice list's header and its items; an items
// error writes nothing.
void Command556(CommandArgs* args, const CommandConstants&) {
  SetOK(0);
  HListHandle list = ListParam(args, 1);
  if (list == nullptr || Hooks().writeListBytes == nullptr) return;
  HandleBuffer buffer;
  OSErr err = InitHandleBuffer(&buffer, 0, 0);
  if (err == noErr) err = PutBufferLong(&buffer, SInt32(kBlobListTag));
  if (err == noErr) err = Hooks().writeListBytes(list, &buffer);
  if (err == noErr) WriteBlobBytes(args, LockBufferData(&buffer), GetBufferLength(&buffer));
  DisposeHandleBuffer(&buffer);
}

// BLOB TO LIST: a new list read at the offset, which moves past it; 0 and
// OK 0 when nothing whole was read.
void Command557(CommandArgs* args, const CommandConstants&) {
  SetOK(0);
  SetNumber(args, 0);
  LangValue blobBuffer;
  Handle blob = GetArgumentBlob(*args, 1, &blobBuffer);
  if (blob == nullptr || Hooks().readListBytes == nullptr) return;
  SInt32 offset = 0;
  const bool placed = args->count >= 2 && GetVariableArgumentLong(*args, 2, &offset);
  if (offset < 0 || SInt64(offset) > SInt64(GetHandleSize(blob)) + kBlobListOffsetSlack) return;
  HandleBuffer reader;
  AttachHandleBufferAt(&reader, 0, blob, offset);
  OSErr err = noErr;
  const auto tag = OSType(GetBufferLong(&reader, &err));
  if (err != noErr || (tag != kBlobListTag && tag != kBlobListTagSwapped)) return;
  HListHandle list = NewLanguageList(kLanguageListTextLength);
  if (list == nullptr) return;
  if (Hooks().readListBytes(&reader, list) != noErr) {
    DisposeList(list, false);
    return;
  }
  if (placed) SetArgumentLong(*args, 2, GetBufferPosition(&reader));
  SetOK(1);
  SetNumber(args, ReferenceOf(list));
}

// HIERARCHICAL LIST DELETE ITEM: with a third parameter its sublists go too.
void Command624(CommandArgs* args, const CommandConstants&) {
  HListHandle list = LiveListParam(args, 1);
  if (list == nullptr) return;
  HListItemHandle item = ItemParam(args, list, 2);
  if (item == nullptr || Hooks().deleteItem == nullptr) return;
  Hooks().deleteItem(list, item, args->count >= 3);
}

// HIERARCHICAL LIST INSERT ITEM: before the item (the selected one for `*`);
// nothing when there is none.
void Command625(CommandArgs* args, const CommandConstants&) {
  HListHandle list = LiveListParam(args, 1);
  if (list == nullptr) return;
  HListItemHandle before = ItemParam(args, list, 2);
  if (before == nullptr || Hooks().insertItemBefore == nullptr) return;
  Str255 text;
  ParamText(args, 3, text, kLanguageListTextLength);
  HListItemHandle item = Hooks().insertItemBefore(list, before, text, ParamLong(args, 4));
  if (item == nullptr) return;
  if (args->count > 4) AttachSublistParam(args, list, item, 5);
  MarkDirty(list);
}

// HIERARCHICAL LIST COPY.
void Command626(CommandArgs* args, const CommandConstants&) {
  SetNumber(args, 0);
  HListHandle source = LiveListParam(args, 1);
  if (source == nullptr) return;
  const SInt16 longest =
      Hooks().maxTextLength != nullptr ? Hooks().maxTextLength(source) : kLanguageListTextLength;
  HListHandle copy = NewLanguageList(longest);
  if (copy == nullptr) return;
  if (Hooks().copyItems != nullptr) Hooks().copyItems(source, copy);
  SetNumber(args, ReferenceOf(copy));
}

// HIERARCHICAL LIST ITEM POSITION: an item hidden in a collapsed branch is
// shown, and the selection goes back where it was.
void Command629(CommandArgs* args, const CommandConstants&) {
  SetNumber(args, 0);
  HListHandle list = LiveListParam(args, 1);
  if (list == nullptr || Hooks().findItem == nullptr) return;
  UpdateRows(list);
  HListItemHandle item = Hooks().findItem(list, ParamLong(args, 2));
  if (item == nullptr) return;
  const SInt32 rows = RowCount(list);
  for (SInt32 r = 1; r <= rows; ++r) {
    if (RowItem(list, r) == item) {
      SetNumber(args, r);
      return;
    }
  }
  if (Hooks().selectItem == nullptr) return;
  const SInt32 previousRow = StoredSelectedRow(list);
  HListItemHandle previous = previousRow > 0 ? RowItem(list, previousRow) : nullptr;
  Hooks().selectItem(list, item);
  SetNumber(args, StoredSelectedRow(list));
  if (previous != nullptr) {
    Hooks().selectItem(list, previous);
  } else if (Hooks().selectRow != nullptr) {
    Hooks().selectRow(list, StoredSelectedRow(list), 0);
  }
}

// HIERARCHICAL LIST SELECT ITEM.
void Command630(CommandArgs* args, const CommandConstants&) {
  HListHandle list = LiveListParam(args, 1);
  if (list == nullptr) return;
  SelectWithArray(args, list, SelectItemReference, MarkItemReference);
}

// HIERARCHICAL LIST GET ITEM LOOK: nothing when the item is not found.
void Command631(CommandArgs* args, const CommandConstants&) {
  HListHandle list = LiveListParam(args, 1);
  if (list == nullptr) return;
  HListItemHandle item = ItemParam(args, list, 2);
  if (item == nullptr) return;
  const HListItemFields fields = ReadItem(list, item);
  SetArgumentBoolean(*args, 3, fields.enterable != 0);
  if (args->count >= 4) SetArgumentLong(*args, 4, fields.style);
  if (args->count >= 5) SetArgumentLong(*args, 5, fields.iconRef);
  if (args->count >= 6) SetArgumentLong(*args, 6, fields.color);
}

// HIERARCHICAL LIST GET OPTIONS: appearance 1 or 2, option 5 as the method
// gave it.
void Command632(CommandArgs* args, const CommandConstants&) {
  HListHandle list = LiveListParam(args, 1);
  if (list == nullptr) return;
  const HListOptions options = Options(list);
  SetArgumentLong(*args, 2, options.triangleStyle ? 1 : 2);
  if (args->count >= 3) SetArgumentLong(*args, 3, options.expandIconRef);
  if (args->count >= 4) SetArgumentLong(*args, 4, options.minRowHeight);
  if (args->count >= 5) SetArgumentLong(*args, 5, options.doubleClickToggles ? 0 : 1);
  if (args->count >= 6) SetArgumentLong(*args, 6, options.multiSelectAllowed ? 1 : 0);
  if (args->count >= 7) SetArgumentLong(*args, 7, options.editable ? 1 : 0);
}

// HIERARCHICAL LIST ITEM PARENT: 0 at the top level or when not found.
void Command633(CommandArgs* args, const CommandConstants&) {
  SetNumber(args, 0);
  HListHandle list = LiveListParam(args, 1);
  if (list == nullptr) return;
  UpdateRows(list);
  HListItemHandle item = ItemParam(args, list, 2);
  if (item == nullptr || Hooks().parentItem == nullptr) return;
  HListItemHandle parent = Hooks().parentItem(list, item);
  if (parent != nullptr) SetNumber(args, ReadItem(list, parent).reference);
}

void RegisterHierarchicalListCommands() {
  RegisterCommandRoutine(287, Command287);
  RegisterCommandRoutine(288, Command288);
  RegisterCommandRoutine(376, Command376);
  RegisterCommandRoutine(377, Command377);
  RegisterCommandRoutine(378, Command378);
  RegisterCommandRoutine(379, Command379);
  RegisterCommandRoutine(380, Command380);
  RegisterCommandRoutine(381, Command381);
  RegisterCommandRoutine(382, Command382);
  RegisterCommandRoutine(383, Command383);
  RegisterCommandRoutine(384, Command384);
  RegisterCommandRoutine(385, Command385);
  RegisterCommandRoutine(386, Command386);
  RegisterCommandRoutine(387, Command387);
  RegisterCommandRoutine(391, Command391);
  RegisterCommandRoutine(556, Command556);
  RegisterCommandRoutine(557, Command557);
  RegisterCommandRoutine(624, Command624);
  RegisterCommandRoutine(625, Command625);
  RegisterCommandRoutine(626, Command626);
  RegisterCommandRoutine(629, Command629);
  RegisterCommandRoutine(630, Command630);
  RegisterCommandRoutine(631, Command631);
  RegisterCommandRoutine(632, Command632);
  RegisterCommandRoutine(633, Command633);
}

}  // namespace language::commands
