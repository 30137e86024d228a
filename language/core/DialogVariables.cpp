// Dialog variables by name: array variables made, filled and changed element
// by element in a variable table.
#include "language/core/DialogVariables.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/structure/TableStructureList.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/PStrings.h"
#include "framework/system/RealFunctions.h"
#include "framework/system/StringLists.h"
#include "language/core/ArrayStorage.h"
#include "language/core/LangArrays.h"
#include "language/core/MultiArraySort.h"
#include "language/core/VariableAccess.h"
#include "platform/Endian.h"
#include "platform/Resources.h"

namespace {

// The longest text a Str255 can carry, its length being one byte. The cutting routines below keep
// to the same limit, so NewTextArrayOf finds nothing left to cut in what they deliver.
constexpr SInt32 kMaxElementLength = 255;
constexpr UInt8 kReturn = 13;
constexpr UInt8 kTab = 9;

// Reads the variable, lets change() work on the shared value, and writes it
// back when change() answers true.
template <typename Change>
void UpdateVariable(VQ7Variables* table, ConstStr255Param name, Change&& change) {
  // The element storage behind v is the table's own, so change() may already have altered stored
  // elements when it returns. The write-back is still needed for what sits in the value itself,
  // such as the count after an append.
  LangValue v;
  table->GetValue(name, &v, nullptr, nullptr, nullptr);
  if (change(&v)) table->SetValue(name, &v, nullptr, nullptr);
}

// Frees the variable's contents and stores the array make() builds in their
// place; a store that fails leaves the variable undefined, not holding the
// freed contents.
template <typename Make>
void ReplaceWithArray(VQ7Variables* table, ConstStr255Param name, Make&& make) {
  LangValue v;
  table->GetValue(name, &v, nullptr, nullptr, nullptr);
  // From here until SetValue the table's entry still refers to freed contents, so make() must not
  // read this variable.
  DisposeValue(&v);
  make(&v);
  // Tells the store that the old contents are gone already and must not be freed again. The flag
  // is shared state, so it is cleared right after this one store, whether that worked or not; left
  // set, it would affect later stores of other variables.
  VariableAccess().oldContentsReleased = 1;
  // After a failed store v is the only owner of the new array, so it is freed here.
  if (!table->SetValue(name, &v, nullptr, nullptr)) DisposeValue(&v);
  VariableAccess().oldContentsReleased = 0;
}

// Elements are cut to 255 characters, unless `whole` keeps each as long as
// it is (a text array holds texts, not strings).
void NewTextArrayOf(VQ7Variables* table, ConstStr255Param name,
                    const std::vector<std::string>& elements, bool whole = false) {
  // Capturing by reference is sound because ReplaceWithArray calls make() before it returns. When
  // an element cannot be added, the loop stops and the array is stored with the elements it has so
  // far, without gaps.
  ReplaceWithArray(table, name, [&elements, whole](LangValue* v) {
    NewTextArrayValue(v);
    for (const std::string& e : elements) {
      if (whole) {
        Handle h = nullptr;
        if (PtrToHand(e.data(), &h, Size(e.size())) != noErr) break;
        // The temporary handle is disposed whatever the result, so the array must hold a copy of
        // its own and not h.
        const bool added = AppendTextArrayHandle(v, h);
        DisposeHandle(h);
        if (!added) break;
        continue;
      }
      Str255 s;
      // The length is cut before it is narrowed to 16 bits: 40,000 narrowed first would become
      // -25,536.
      MakePString(e.data(), s, SInt16(std::min<size_t>(e.size(), kMaxElementLength)));
      if (!AppendArrayElement(v, s)) break;
    }
  });
}

// Positions and counts compare as signed 16-bit numbers.
bool Appends(const LangValue* v, SInt16 position) {
  // Position 0 is in range and names element zero. With a count of 3, positions 0 to 3 change an
  // element in place, while 4, 9 or -1 each add a single element, number 4, however far off the
  // position was. A count of 40,000 reads as -25,536, so any position then appends.
  return position < 0 || position > SInt16(v->array.count);
}

// Does no range check of its own; callers ask Appends() first. It does not serve boolean arrays,
// whose elements are single bits.
SInt32 OffsetOfElement(const LangValue* v, SInt16 position) {
  return ArrayElementOffset(v->type, ArrayElementSize(v), position);
}

bool IsNumberArray(UInt8 type) {
  return type == kRealArrayType || type == kIntegerArrayType || type == kLongintArrayType;
}

// Truncated toward zero; reals outside the 32-bit range go through the
// rounding function rather than a conversion that would be undefined.
SInt32 TruncateReal(double d) {
  // Truncating before the range test lets 2147483647.6 pass as 2147483647. 2.9 gives 2 and -2.9
  // gives -2; a NaN fails both comparisons and so takes the rounding path.
  const double t = std::trunc(d);
  if (t >= -2147483648.0 && t <= 2147483647.0) return SInt32(t);
  return RoundToLong(&t);
}

// Mode 0: lines, each cut into pieces of 255; the control characters after a
// line are skipped, so only an empty first line gives an empty element.
void LinesOf(const UInt8* p, SInt32 n, std::vector<std::string>* out) {
  SInt32 pos = 0;
  while (pos < n) {
    SInt32 end = pos;
    while (end < n && p[end] != kReturn) ++end;
    SInt32 at = pos;
    // The body runs once even for an empty line, which is how an empty first line yields its
    // element. A line of 600 characters gives pieces of 255, 255 and 90.
    do {
      const SInt32 take = std::min<SInt32>(end - at, kMaxElementLength);
      out->emplace_back(reinterpret_cast<const char*>(p + at), size_t(take));
      at += take;
    } while (at < end);
    // end is at a return or at n, and a return is itself below 0x20, so the skip moves forward and
    // the outer loop ends. Tabs at the start of the next line are swallowed too: A, return,
    // return, tab, B gives A and B.
    pos = end;
    while (pos < n && p[pos] < 0x20) ++pos;
  }
}

// Mode 1: the first cell of every line, cut at 255.
void FirstCellsOf(const UInt8* p, SInt32 n, std::vector<std::string>* out) {
  SInt32 pos = 0;
  while (pos < n) {
    // A text that starts with a tab gives an empty first element, as end stays at pos.
    SInt32 end = pos;
    while (end < n && p[end] != kTab && p[end] != kReturn) ++end;
    out->emplace_back(reinterpret_cast<const char*>(p + pos),
                      size_t(std::min<SInt32>(end - pos, kMaxElementLength)));
    // The rest of the line is passed over up to its return, then the return and the control
    // characters after it. Leading tabs of a later line go with them, so "a, tab, b, return, tab,
    // c" gives a and c.
    pos = end;
    while (pos < n && p[pos] != kReturn) ++pos;
    while (pos < n && p[pos] < 0x20) ++pos;
  }
}

// The lines of a text, without the empty one after a final return.
std::vector<std::string> SplitLines(const UInt8* p, SInt32 n) {
  // Unlike LinesOf, this keeps empty lines in the middle, so that rows stay aligned for ColumnsOf:
  // a, return, return, b, return gives a, an empty line and b.
  std::vector<std::string> lines;
  SInt32 pos = 0;
  while (pos < n) {
    SInt32 end = pos;
    while (end < n && p[end] != kReturn) ++end;
    lines.emplace_back(reinterpret_cast<const char*>(p + pos), size_t(end - pos));
    // Steps over the return; when the text ended without one, pos becomes n + 1 and the loop
    // stops.
    pos = end + 1;
  }
  return lines;
}

// The result has one cell more than the line has tabs, so an empty line still has one empty cell,
// and ColumnsOf gives at least one column for a text that has lines.
std::vector<std::string> CellsOf(const std::string& line) {
  std::vector<std::string> cells(1);
  for (char c : line) {
    if (UInt8(c) == kTab)
      cells.emplace_back();
    else
      cells.back() += c;
  }
  return cells;
}

// Mode 2: one element per column of the first line, holding that column's
// cell of every line, each followed by a tab.
void ColumnsOf(const UInt8* p, SInt32 n, std::vector<std::string>* out) {
  // The first line alone sets the number of columns; further cells of longer lines are left out.
  // The lines "a, tab, b" and "c" give two elements: "a, tab, c, tab" and "b, tab, tab".
  const std::vector<std::string> lines = SplitLines(p, n);
  if (lines.empty()) return;
  const size_t columns = CellsOf(lines[0]).size();
  for (size_t k = 0; k < columns; ++k) {
    std::string element;
    for (const std::string& line : lines) {
      const std::vector<std::string> cells = CellsOf(line);
      // A line too short for this column adds an empty cell but still its tab, so the nth cell of
      // an element belongs to the nth line.
      element += k < cells.size() ? cells[k] : std::string();
      element += char(kTab);
    }
    // The cut comes after joining, so a long column loses its last lines. The minimum keeps resize
    // from padding a short element.
    element.resize(std::min<size_t>(element.size(), kMaxElementLength));
    out->push_back(element);
  }
}

// Mode 3: the cells of the first line, each cut into pieces of 255.
void FirstLineCellsOf(const UInt8* p, SInt32 n, std::vector<std::string>* out) {
  const std::vector<std::string> lines = SplitLines(p, n);
  if (lines.empty()) return;
  for (const std::string& cell : CellsOf(lines[0])) {
    // An empty cell still gives one empty element. A later pass runs only while at is below the
    // cell's size, so substr stays in range; a cell of 300 characters gives 255 and 45.
    size_t at = 0;
    do {
      out->push_back(cell.substr(at, kMaxElementLength));
      at += kMaxElementLength;
    } while (at < cell.size());
  }
}

std::string CutName(const std::string& name) { return name.substr(0, kMaxVariableNameLength); }
std::string StringText(ConstStr255Param s) {
  return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}
// A Str31 has room for 31 characters after its length byte. Capping a larger length byte keeps the
// copy from running into the fields that follow the name.
std::string NameOf(ConstStr255Param s) {
  return std::string(reinterpret_cast<const char*>(s + 1), std::min<size_t>(s[0], 31));
}

// Whether the table has a visible field other than a subtable field.
bool HasVisiblePlainField(SInt16 t) {
  TableStructure* s = OpenTableStructures().Structure(t);
  // A substitute entry may name a table the structure does not have; it counts as having no
  // visible field and is left out for ordinary processes.
  if (!s) return false;
  for (SInt16 f = 1; f <= s->FieldCount(); ++f)
    if (!s->Field(f).IsSubtable() && s->Field(f).IsVisibleEntry()) return true;
  return false;
}

// The list ends at its first zero byte, so type code 0 cannot be excluded, and bytes from 0x80 up
// match nothing.
bool IsExcludedType(UInt8 type, const char* excluded) {
  if (!excluded) return false;
  for (const char* c = excluded; *c != 0; ++c)
    if (UInt8(*c) < 0x80 && UInt8(*c) == type) return true;
  return false;
}

// The texts of a 'TXT#' resource: a signed 16-bit count, then each text up
// to its zero byte; a text the resource's end cuts off ends the list.
std::vector<std::string> TextListOf(const UInt8* p, SInt32 n) {
  std::vector<std::string> texts;
  if (n < 2) return texts;
  // A count above 32,767 reads as negative and gives no texts. The count is only an upper limit: a
  // count of 2 followed by "A", zero, "B" gives A alone, as B has no zero byte before the end.
  const SInt16 count = SInt16(platform::ReadBE16(p));
  SInt32 at = 2;
  for (SInt16 i = 0; i < count; ++i) {
    SInt32 end = at;
    while (end < n && p[end] != 0) ++end;
    if (end >= n) break;
    texts.emplace_back(reinterpret_cast<const char*>(p + at), size_t(end - at));
    at = end + 1;
  }
  return texts;
}

// The item texts of a 'MENU' resource: after the menu's id, width, height,
// definition id and enable flags (14 bytes) its title, then each item's text
// followed by its icon, key, mark and style bytes, up to an empty text.
std::vector<std::string> MenuItemsOf(const UInt8* p, SInt32 n) {
  std::vector<std::string> items;
  constexpr SInt32 kTitleOffset = 14;
  // Ensures that the title's length byte, at offset 14, can be read.
  if (n <= kTitleOffset) return items;
  // Past the title's length byte and its characters: a title of 4 characters puts the first item
  // at 19.
  SInt32 at = kTitleOffset + 1 + p[kTitleOffset];
  while (at < n && p[at] != 0) {
    const SInt32 length = p[at];
    // An item takes its length byte, its text and four attribute bytes, so "Open" fills 9 bytes.
    // One that would cross the end of the resource ends the list.
    if (at + 1 + length + 4 > n) break;
    items.emplace_back(reinterpret_cast<const char*>(p + at + 1), size_t(length));
    at += 1 + length + 4;
  }
  return items;
}

// Nil covers three cases alike: the caller wants no substitutes, no hook is set, or the hook has
// no list. Callers then fall back to the structure's own names.
const SubstituteTableList* InstalledSubstitutes(bool substitute) {
  auto& list = DialogVariableServices().substituteTables;
  return substitute && list ? list() : nullptr;
}

// The order is kept, so element k of a filled array matches entry k - 1 of the list that
// ShownTableNames or ShownFieldNames gives for the same arguments.
std::vector<std::string> TextsOf(const std::vector<ShownStructureName>& names) {
  std::vector<std::string> texts;
  texts.reserve(names.size());
  for (const ShownStructureName& n : names) texts.push_back(n.name);
  return texts;
}

}  // namespace

// One instance for the whole program, made on the first call. Its hooks start out nil, so each use
// tests the pointer before calling.
DialogVariableHooks& DialogVariableServices() {
  static DialogVariableHooks hooks;
  return hooks;
}

void ResetDialogStringArray(VQ7Variables* table, ConstStr255Param name, SInt16 elementSize) {
  ReplaceWithArray(table, name,
                   [elementSize](LangValue* v) { NewStringArrayValue(v, elementSize); });
}
void CreateTextArrayVariable(VQ7Variables* table, ConstStr255Param name) {
  ReplaceWithArray(table, name, NewTextArrayValue);
}
void ResetDialogLongintArray(VQ7Variables* table, ConstStr255Param name) {
  ReplaceWithArray(table, name, NewLongintArrayValue);
}
void ResetDialogRealArray(VQ7Variables* table, ConstStr255Param name) {
  ReplaceWithArray(table, name, NewRealArrayValue);
}
void ResetDialogPictureArray(VQ7Variables* table, ConstStr255Param name) {
  ReplaceWithArray(table, name, NewPictureArrayValue);
}
void ResetDialogDateArray(VQ7Variables* table, ConstStr255Param name) {
  ReplaceWithArray(table, name, NewDateArrayValue);
}
void ResetDialogBooleanArray(VQ7Variables* table, ConstStr255Param name) {
  ReplaceWithArray(table, name, NewBooleanArrayValue);
}

void SetTextArrayVariableElement(VQ7Variables* table, ConstStr255Param name, SInt16 position,
                                 ConstStr255Param text) {
  UpdateVariable(table, name, [&](LangValue* v) {
    // The kind is tested before the array part of the value is read. Answering false also keeps
    // UpdateVariable from storing anything, so a variable of another kind is not rewritten.
    if (v->type != kTextArrayType && v->type != kStringArrayType) return false;
    if (Appends(v, position))
      AppendArrayElement(v, text);
    else
      SetTextArrayElement(v, position, text);
    return true;
  });
}

// Works like SetTextArrayVariableElement, but the text comes in a handle, so it may be longer than
// a Str255 holds; no cut is made here.
void SetTextArrayVariableElementFromHandle(VQ7Variables* table, ConstStr255Param name,
                                           SInt16 position, Handle text) {
  UpdateVariable(table, name, [&](LangValue* v) {
    if (v->type != kTextArrayType && v->type != kStringArrayType) return false;
    if (Appends(v, position))
      AppendTextArrayHandle(v, text);
    else
      SetTextArrayElementFromHandle(v, position, text);
    return true;
  });
}

void SetDialogNumberElement(VQ7Variables* table, ConstStr255Param name, SInt16 position,
                            SInt32 number) {
  UpdateVariable(table, name, [&](LangValue* v) {
    if (!IsNumberArray(v->type)) return false;
    if (Appends(v, position))
      AppendArrayNumber(v, number);
    else
      SetArrayNumberElement(v, position, number);
    return true;
  });
}

void SetDialogRealElement(VQ7Variables* table, ConstStr255Param name, SInt16 position,
                          double number) {
  UpdateVariable(table, name, [&](LangValue* v) {
    if (!IsNumberArray(v->type)) return false;
    // In a longint array of 3 elements, 2.7 set at position 2 is stored as 2, while 2.7 at
    // position 4 is appended as 3.
    if (Appends(v, position)) {
      if (v->type == kRealArrayType)
        AppendRealArrayElement(v, number);
      else
        AppendArrayNumber(v, RoundToLong(&number));
    } else if (v->type == kRealArrayType) {
      // Written straight into the storage, because SetArrayNumberElement is given whole numbers
      // and the fraction would be lost.
      StoreArrayElement(v->array.storage, OffsetOfElement(v, position), number);
    } else {
      SetArrayNumberElement(v, position, TruncateReal(number));
    }
    return true;
  });
}

void SetDialogPictureElement(VQ7Variables* table, ConstStr255Param name, SInt16 position,
                             Handle picture) {
  UpdateVariable(table, name, [&](LangValue* v) {
    if (v->type != kPictureArrayType) return false;
    if (Appends(v, position)) {
      // A borrowed view of the caller's picture, made only to pass it to AppendValueToArray. It
      // must not go through DisposeValue, which would free the caller's handle.
      LangValue given;
      given.type = kPictureType;
      given.handle = picture;
      given.size = picture ? SInt32(GetHandleSize(picture)) : 0;
      AppendValueToArray(v, &given);  // appends a copy: the picture stays the caller's
      return true;
    }
    const SInt32 offset = OffsetOfElement(v, position);
    // The old picture goes first, so the storage holds a dead handle until the store below.
    // Nothing may return or read the element in between.
    FreeHandle(LoadArrayElement<Handle>(v->array.storage, offset));
    Handle copy = nullptr;
    if (picture) DuplicateHandleQuiet(picture, &copy);
    StoreArrayElement(v->array.storage, offset, copy);
    return true;
  });
}

void SetDialogDateElement(VQ7Variables* table, ConstStr255Param name, SInt16 position, SInt16 day,
                          SInt16 month, SInt16 year) {
  UpdateVariable(table, name, [&](LangValue* v) {
    if (v->type != kDateArrayType) return false;
    // The three numbers are stored as given, with no check that they form a real date.
    const DateRecord date{day, month, year};
    if (Appends(v, position))
      AppendDateArrayElement(v, date);
    else
      StoreArrayElement(v->array.storage, OffsetOfElement(v, position), date);
    return true;
  });
}

void SetDialogBooleanElement(VQ7Variables* table, ConstStr255Param name, SInt16 position,
                             bool flag) {
  UpdateVariable(table, name, [&](LangValue* v) {
    if (v->type != kBooleanArrayType) return false;
    if (Appends(v, position)) {
      AppendBooleanArrayElement(v, flag);
      return true;
    }
    // Eight elements share a byte, so the byte is read, one bit changed and the byte written back
    // to keep the other seven. Position 10 is bit 2 of byte 1, mask 0x04. Appends() has already
    // ruled out a negative position, for which the division and remainder would not work.
    UInt8 byte = LoadArrayElement<UInt8>(v->array.storage, position / 8);
    const UInt8 bit = UInt8(1u << (position % 8));
    byte = flag ? UInt8(byte | bit) : UInt8(byte & ~bit);
    StoreArrayElement(v->array.storage, position / 8, byte);
    return true;
  });
}

void FillTextArrayFromText(VQ7Variables* table, ConstStr255Param name, Handle text, SInt16 mode) {
  std::vector<std::string> elements;
  const SInt32 n = text ? SInt32(GetHandleSize(text)) : 0;
  // A pointer into the caller's handle. The cutting routines copy from it into strings, and it is
  // no longer used when NewTextArrayOf starts to free and allocate. A nil text has length 0 and
  // gives an empty array.
  const UInt8* p = text ? reinterpret_cast<const UInt8*>(*text) : nullptr;
  switch (mode) {
    case 0: LinesOf(p, n, &elements); break;
    case 1: FirstCellsOf(p, n, &elements); break;
    case 2: ColumnsOf(p, n, &elements); break;
    case 3: FirstLineCellsOf(p, n, &elements); break;
    default: break;
  }
  NewTextArrayOf(table, name, elements);
}

std::vector<ShownStructureName> ShownTableNames(bool substitute) {
  TableStructureList& tables = OpenTableStructures();
  std::vector<ShownStructureName> names;
  if (const SubstituteTableList* list = InstalledSubstitutes(substitute)) {
    auto& design = DialogVariableServices().isDesignProcess;
    const bool designer = design && design();
    // Entries of the list beyond the structure's own table count are not shown, to the design
    // process either.
    const SInt16 n = std::min<SInt16>(list->count, tables.Count());
    for (SInt16 i = 0; i < n; ++i) {
      const SubstituteTable& e = list->tables[i];
      // The design process skips both tests. For others the real table must be visible and have a
      // visible field that is not a subtable. An entry at index 0 that stands for table 3 is given
      // number 3 and position 1.
      if (designer || (tables.IsTableVisibleEntry(e.table) && HasVisiblePlainField(e.table)))
        names.push_back({NameOf(e.name), e.table, SInt16(i + 1)});
    }
  } else {
    for (SInt16 t = 1; t <= tables.Count(); ++t)
      if (tables.IsTableVisibleEntry(t)) names.push_back({CutName(tables.Name(t)), t, t});
  }
  return names;
}

std::vector<ShownStructureName> ShownFieldNames(UInt8 tableNumber, bool substitute,
                                                const char* excludedTypes) {
  TableStructureList& tables = OpenTableStructures();
  const SubstituteTableList* list = InstalledSubstitutes(substitute);
  std::vector<ShownStructureName> names;
  // The range of tableNumber follows the list when there is one, since the number is then a
  // position in it and not a table of the structure.
  const SInt16 count = list ? list->count : tables.Count();
  const SubstituteTable* entry =
      list && tableNumber >= 1 && tableNumber <= count ? &list->tables[tableNumber - 1] : nullptr;
  // With a list whose second entry stands for table 5, tableNumber 2 leads to structure 5.
  const SInt16 real = entry ? entry->table : SInt16(tableNumber);
  // A number out of range leaves both s and entry nil, so neither branch below runs and the result
  // is empty.
  TableStructure* s = tableNumber >= 1 && tableNumber <= count ? tables.Structure(real) : nullptr;
  // A field count of 0 is a real, empty list and gives no names; only a negative one falls through
  // to the table's own fields.
  if (entry && entry->fieldCount >= 0) {
    for (SInt16 i = 0; i < entry->fieldCount; ++i) {
      const SubstituteField& f = entry->fields[i];
      // The type can be looked up only for a field that the real table has. An entry with any
      // other field number is kept whatever types are excluded, and the field's visibility is not
      // asked for in this branch.
      const bool known = s && f.field >= 1 && f.field <= s->FieldCount();
      if (known && IsExcludedType(s->Field(f.field).Type(), excludedTypes)) continue;
      names.push_back({NameOf(f.name), f.field, SInt16(i + 1)});
    }
  } else if (s) {
    for (SInt16 f = 1; f <= s->FieldCount(); ++f) {
      const FieldDescriptor d = s->Field(f);
      if (!d.IsVisibleEntry() || IsExcludedType(d.Type(), excludedTypes)) continue;
      names.push_back({CutName(d.Name()), f, f});
    }
  }
  return names;
}

void FillTableNamesArray(VQ7Variables* table, ConstStr255Param name, bool substitute) {
  NewTextArrayOf(table, name, TextsOf(ShownTableNames(substitute)));
}

void FillFieldNamesArray(VQ7Variables* table, ConstStr255Param name, UInt8 tableNumber,
                         bool substitute, const char* excludedTypes) {
  NewTextArrayOf(table, name, TextsOf(ShownFieldNames(tableNumber, substitute, excludedTypes)));
}

void FillTextArrayFromStringList(VQ7Variables* table, ConstStr255Param name, SInt16 id) {
  std::vector<std::string> strings;
  // The condition on item ends the loop after 32,767, when the 16-bit number wraps to a negative
  // one.
  for (SInt16 item = 1; item > 0; ++item) {
    // Cleared on each pass, so that a lookup which writes nothing reads as an empty string and
    // ends the list, not as the previous string again.
    Str255 s = {0};
    GetIndStringText(s, id, item);
    if (s[0] == 0) break;
    strings.push_back(StringText(s));
  }
  NewTextArrayOf(table, name, strings);
}

void FillTextArrayFromTextList(VQ7Variables* table, ConstStr255Param name, SInt16 id) {
  Handle list = GetResource('TXT#', id);
  if (list == nullptr) return;
  // The texts are copied out of the resource before the array is built. The last argument keeps
  // texts longer than 255 characters whole.
  NewTextArrayOf(table, name,
                 TextListOf(reinterpret_cast<const UInt8*>(*list), SInt32(GetHandleSize(list))),
                 true);
}

void FillTextArrayFromMenu(VQ7Variables* table, ConstStr255Param name, SInt16 id) {
  std::vector<std::string> items;
  auto& installed = DialogVariableServices().installedMenuItems;
  if (!installed || !installed(id, &items)) {
    // Only when no menu of that id is installed: the resource, read and let go.
    Handle menu = GetResource('MENU', id);
    if (menu == nullptr) return;
    // Copies the texts out, so the resource can be released before the array is built.
    items = MenuItemsOf(reinterpret_cast<const UInt8*>(*menu), SInt32(GetHandleSize(menu)));
    ReleaseResource(menu);
  }
  NewTextArrayOf(table, name, items);
}

void DeleteDialogArrayElements(VQ7Variables* table, ConstStr255Param name, SInt16 first, SInt32 n) {
  UpdateVariable(table, name, [&](LangValue* v) {
    // Relies on the array kinds having consecutive type codes, from the two-dimensional array to
    // the boolean one; a new array kind outside that run would be ignored here and in
    // SortDialogArray.
    if (v->type < kTwoDimArrayType || v->type > kBooleanArrayType) return false;
    DeleteArrayElements(v, first, n);
    return true;
  });
}

void SortDialogArray(VQ7Variables* table, ConstStr255Param name, bool ascending) {
  UpdateVariable(table, name, [&](LangValue* v) {
    if (v->type < kTwoDimArrayType || v->type > kBooleanArrayType) return false;
    SortArrayValue(v, ascending);
    return true;
  });
}

void AppendDialogPictureResources(VQ7Variables* table, ConstStr255Param name, SInt16 n,
                                  const SInt16* ids) {
  UpdateVariable(table, name, [&](LangValue* v) {
    if (v->type != kPictureArrayType) return false;
    // With n at 0 or below, ids is not read and the array keeps its elements.
    for (SInt16 i = 0; i < n; ++i) {
      LangValue picture;
      picture.type = kPictureType;
      // A missing resource is still appended, as a nil picture of size 0, so that new elements
      // stay in step with ids: for two ids of which the second is missing, a picture and then a
      // nil one are added.
      picture.handle = GetResource('PICT', ids[i]);
      picture.size = picture.handle ? SInt32(GetHandleSize(picture.handle)) : 0;
      // The element is a copy (nil when the copy fails); the resource goes.
      AppendValueToArray(v, &picture);
      if (picture.handle) ReleaseResource(picture.handle);
    }
    return true;
  });
}
