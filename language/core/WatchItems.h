// Watch items: one line of a watch list, or one value a page template tag
// reads. An item names a language object (a variable, a local, a parameter,
// a constant, a table, a field, an expression, a set, a semaphore, a
// process, a named selection), and gives on demand a label, a value text,
// the value itself, child rows, an item id for a list row and a stream form.
// The category nodes and the statistics are items too; they live with the
// watch lists (debugger/watches) and build on the classes here.
//
// Lifetime: an item counts its holders (list rows, AWatchRef). A new item
// has no holder; whoever made it deletes it unless a holder took it. A row
// never holds the template it was made from: MakeItemID gives the row a copy
// (or a compact id that names the object without one).
//
// Item ids are 32 bits. Compact forms name a parameter (32 to 255) or a
// table and field (low bits 01); the others carry a number of the live-item
// registry (low bits 00: an item, 10 and 11: a process or interprocess
// variable by name), so an id kept after its item died names nothing instead
// of freed memory, and no address has to fit in 32 bits.
//
// Rows: the category and element-row operations speak to the list that
// shows the item through AWatchRows, which the list view implements; the
// items keep no row of their own.
#pragma once

#include "framework/core/VStreamableObject.h"
#include "language/core/LangValue.h"
#include "platform/MacTypes.h"

class TableStructure;
class VStreamVIT;

namespace language {

struct MethodFrame;

// Watch types (the first word of an item's stream form).
enum : SInt32 {
  kWatchCategory = 1,
  kWatchInterprocessVariable = 2,
  kWatchProcessVariable = 3,
  kWatchLocalVariable = 4,
  kWatchParameter = 5,
  kWatchSet = 6,
  kWatchSemaphore = 7,
  kWatchTable = 8,
  kWatchField = 9,
  kWatchExpression = 10,
  kWatchProcess = 11,
  kWatchNamedSelection = 12,
  kWatchSelf = 18,
  kWatchConstant = 19,
  kWatchConstantGroup = 20,
  kWatchDefaultTable = 21,
  kWatchLockedRecords = 29,
};

// Display flags of GetLabel and GetValueText.
enum : SInt32 {
  kWatchShowNumbers = 0x02,  // table and field numbers; detailed statistics
  kWatchShowTypes = 0x04,    // the value's type name
  kWatchHexadecimal = 0x20,
  kWatchQuoteTexts = 0x40,
  kWatchSelectedElement = 0x80,
};
// The FormatValueForDisplay options of a set of display flags.
SInt16 WatchDisplayOptions(SInt32 flags);

// Row icons.
enum : SInt16 {
  kWatchIconConstants = 664,
  kWatchIconTable = 864,
  kWatchIconField = 865,
  kWatchIconVariable = 866,
  kWatchIconSet = 867,
  kWatchIconSemaphore = 868,
  kWatchIconNamedSelection = 872,
  kWatchIconLineObjects = 873,
  kWatchIconProcess = 874,
  kWatchIconExpression = 875,
  kWatchIconStatistic = 877,
};

// The watch lists' texts: 'STR#' 852 (the display words list) and the
// items the watch lists read from it.
inline constexpr SInt16 kWatchTexts = 852;
enum : SInt16 {
  kWatchErrorItem = 2,           // before an evaluation's error number
  kWatchRecordsItem = 6,         // after a table's selection count
  kWatchHeldByItem = 7,          // before a semaphore holder's name
  kWatchRecordsInItem = 8,       // after a set's or selection's count
  kWatchSeparatorItem = 10,      // frames what a label adds ("^0")
  kWatchDestSelectionItem = 25,  // query destinations
  kWatchDestSetItem = 26,
  kWatchDestNamedSelectionItem = 27,
  kWatchDestVariableItem = 28,
  kWatchLockedRecordsItem = 55,
};
// The process labels' word for an ended process, and the process states.
inline constexpr SInt16 kWatchProcessWords = 862;
inline constexpr SInt16 kWatchEndedProcessItem = 3;
inline constexpr SInt16 kWatchProcessStates = 205;

// A row record as an item fills it before its row is inserted.
struct WatchRow {
  UInt32 flags = 0;  // kWatchRow...
  bool hasLabel = false;
  Str255 label = {0};
  SInt16 closedIcon = 0;
  SInt16 openIcon = 0;
};
enum : UInt32 {
  kWatchRowExpanded = 0x02,
  kWatchRowCategory = 0x08,
  kWatchRowHasChildren = 0x20,
};

class AWatch;

// The list an item's rows live in (the list view implements it). Rows are
// numbers the list gives; -1 is none (and, as a parent, the top level).
class AWatchRows {
 public:
  virtual ~AWatchRows() = default;
  // Inserts a row under parent after the sibling `after` (-1: as the first
  // child); the row gets the template's MakeItemID and the row record of its
  // FillRow. The template stays the caller's. The new row, or -1.
  virtual SInt32 InsertRow(SInt32 parent, SInt32 after, AWatch* item) = 0;
  virtual void DeleteChildren(SInt32 row) = 0;
  virtual SInt32 FirstChild(SInt32 row) = 0;
  virtual SInt32 NextSibling(SInt32 row) = 0;
  virtual bool IsExpanded(SInt32 row) = 0;
  // Expands or collapses the row; the row's item hears of it (OnExpand,
  // OnCollapse).
  virtual void SetExpanded(SInt32 row, bool expanded) = 0;
  virtual UInt32 GetRowFlags(SInt32 row) = 0;
  virtual void SetRowFlags(SInt32 row, UInt32 flags) = 0;
  // The frame the list inspects (the debugger's selected level); null in the
  // runtime explorer.
  virtual MethodFrame* Frame() = 0;
  // Tables and fields listed by name instead of by number.
  virtual bool SortsByName() = 0;
};

class AWatch : public VStreamableObject {
 public:
  explicit AWatch(SInt32 type) : type_(type) {}
  ~AWatch() override;
  AWatch(const AWatch&) = delete;
  AWatch& operator=(const AWatch&) = delete;

  SInt32 Type() const { return type_; }
  SInt32 UseCount() const { return useCount_; }
  void AddUse() { ++useCount_; }
  // Lowers the count and deletes the item at 0 or below.
  void ReleaseUse();

  virtual bool IsCategory() const { return false; }
  virtual bool IsValueEditable(MethodFrame* frame) { return (void)frame, false; }
  virtual bool IsLabelEditable() const { return false; }
  virtual bool HasElementRows(MethodFrame* frame) { return (void)frame, false; }
  virtual void SetElementIndex(SInt32 index) { (void)index; }
  virtual void SetElementIndex2(SInt32 index) { (void)index; }
  // True when both items name the same thing; here: equal types.
  virtual bool IsSameKind(const AWatch* other) const;
  // A new item of the same class and identity, no holder; null when memory
  // runs out.
  virtual AWatch* NewInstance() const = 0;
  // Label and value as length-prefixed texts of at most size - 1 characters.
  virtual void GetLabel(StringPtr text, SInt16 size, MethodFrame* frame, SInt32 flags);
  virtual void GetValueText(StringPtr text, SInt16 size, MethodFrame* frame, SInt32 flags);
  // The current value into *out (owning nothing on entry; the caller
  // disposes it): undefined (type 5) when it cannot be reached.
  virtual void GetValue(LangValue* out);
  // Stores a value (variables and fields); false when the item takes none.
  // The value stays the caller's.
  virtual bool SetValue(LangValue* value);
  // The type of the value and its length or element count.
  virtual UInt8 GetValueKind(SInt32* length);
  // The id of a new list row for this item (see the header comment); 0
  // when memory runs out.
  virtual UInt32 MakeItemID() const;
  virtual void FillRow(WatchRow* row, MethodFrame* frame) { (void)row, (void)frame; }
  virtual void OnCollapse(AWatchRows* view, SInt32 row) { (void)view, (void)row; }
  virtual void OnExpand(AWatchRows* view, SInt32 row) { (void)view, (void)row; }
  // Adds the fixed children of a row right after the row is inserted (the
  // list calls it for every row it inserts); nothing here.
  virtual void BuildChildren(AWatchRows* view, SInt32 row) { (void)view, (void)row; }
  // Assigns a typed text; false when the item cannot take it.
  virtual bool SetValueFromText(ConstStr255Param text, MethodFrame* frame);
  // Called for each shown row at a refresh; true when the rows below it
  // must be refreshed too.
  virtual bool Refresh(AWatchRows* view, SInt32 row, bool rebuild);
  virtual SInt16 GetIconId() const { return 0; }
  // The language error the last evaluation met (expressions), 0 none.
  virtual SInt16 LastError() const { return 0; }

 protected:
  // A copy's holder count starts at 0 whatever the original's.
  SInt32 useCount_ = 0;

 private:
  SInt32 type_;
  friend struct WatchItemRegistryAccess;
  UInt32 registryNumber_ = 0;  // its number in the live-item registry; 0 none
};

// Holds one use of an item.
class AWatchRef : public VObject {
 public:
  AWatchRef() = default;
  explicit AWatchRef(AWatch* item) { SetWatch(item); }
  AWatchRef(const AWatchRef& other) { SetWatch(other.item_); }
  AWatchRef& operator=(const AWatchRef& other);
  ~AWatchRef() override { ReleaseWatch(); }
  // Releases the held item, then holds `item` (may be null).
  void SetWatch(AWatch* item);
  void ReleaseWatch();
  AWatch* Get() const { return item_; }

 private:
  AWatch* item_ = nullptr;
};

// --- Item ids.
enum : UInt32 {
  kWatchIdFirstParameter = 32,
  kWatchIdLastParameter = 255,
  kWatchIdFormMask = 3,
  kWatchIdObject = 0,
  kWatchIdTableField = 1,
  kWatchIdProcessVariable = 2,
  kWatchIdInterprocessVariable = 3,
};
// The live item of an object id; null when it names none.
AWatch* FindLiveWatchItem(UInt32 id);
// The scope (1 process, 2 interprocess) and name of a variable id; false
// when it names none.
bool FindWatchVariableId(UInt32 id, UInt8* scope, StringPtr name);
// The id of a variable by scope and name (made on first use); 0 when the
// registry cannot grow.
UInt32 WatchVariableId(UInt8 scope, ConstStr255Param name);
// A row lets go of its id: an object id's item loses that use.
void ReleaseWatchItemID(UInt32 id);
// Live items the registry holds (tests).
SInt32 LiveWatchItemCount();

// --- Items that may be arrays.
class AWatchIndexable : public AWatch {
 public:
  using AWatch::AWatch;
  void SetElementIndex(SInt32 index) override { index1_ = index; }
  void SetElementIndex2(SInt32 index) override { index2_ = index; }
  SInt32 GetElementIndex() const { return index1_; }
  SInt32 GetElementIndex2() const { return index2_; }
  bool IsLabelEditable() const override { return true; }
  bool HasElementRows(MethodFrame* frame) override;
  bool IsValueEditable(MethodFrame* frame) override;
  void GetLabel(StringPtr text, SInt16 size, MethodFrame* frame, SInt32 flags) override;
  void GetValueText(StringPtr text, SInt16 size, MethodFrame* frame, SInt32 flags) override;
  void FillRow(WatchRow* row, MethodFrame* frame) override;
  void OnExpand(AWatchRows* view, SInt32 row) override;
  void OnCollapse(AWatchRows* view, SInt32 row) override;
  bool Refresh(AWatchRows* view, SInt32 row, bool rebuild) override;
  bool SetValueFromText(ConstStr255Param text, MethodFrame* frame) override;
  SInt16 GetIconId() const override { return kWatchIconVariable; }
  // Adds the rows of the value's elements (or of what a pointer names).
  virtual void BuildElementRows(AWatchRows* view, SInt32 row);
  // A copy of the whole value the caller owns; undefined when unreachable.
  virtual void GetRawValue(LangValue* out, MethodFrame* frame) = 0;
  // The name without indexes.
  virtual void GetName(StringPtr text, SInt16 size, MethodFrame* frame) = 0;

  SInt32 LoadFromStreamVIT(VStreamVIT* stream, OSType tag) override;
  SInt32 SaveToStreamVIT(VStreamVIT* stream) override;

 protected:
  // Stores the whole value back after an edit; false when it cannot.
  virtual bool StoreRawValue(LangValue* value, MethodFrame* frame);
  // Copies the indexes into a new item of the same kind.
  AWatch* WithIndexes(AWatchIndexable* copy) const;

 private:
  SInt32 index1_ = -1;
  SInt32 index2_ = -1;
};

// A process (type 3) or interprocess (type 2) variable by name. It is
// resolved once the variable has been seen; every use looks the variable up
// again, so a cleared variable reads as undefined and never as freed memory.
class AWatchVariable : public AWatchIndexable {
 public:
  AWatchVariable(SInt32 type, ConstStr255Param name);
  const UInt8* Name() const { return name_; }
  bool IsResolved() const { return resolved_; }
  UInt8 Scope() const;
  // Looks the name up; true (and resolved from now on) when it exists.
  bool Resolve();

  bool IsSameKind(const AWatch* other) const override;
  AWatch* NewInstance() const override;
  UInt32 MakeItemID() const override;
  void GetValue(LangValue* out) override;
  bool SetValue(LangValue* value) override;
  UInt8 GetValueKind(SInt32* length) override;
  void GetRawValue(LangValue* out, MethodFrame* frame) override;
  void GetName(StringPtr text, SInt16 size, MethodFrame* frame) override;
  bool SetValueFromText(ConstStr255Param text, MethodFrame* frame) override;

  SInt32 LoadFromStreamVIT(VStreamVIT* stream, OSType tag) override;
  SInt32 SaveToStreamVIT(VStreamVIT* stream) override;

 protected:
  bool StoreRawValue(LangValue* value, MethodFrame* frame) override;

 private:
  Str31 name_ = {0};
  bool resolved_ = false;
};

// A local variable of a call-chain level: the one with its stamp when
// bound, else the level of the frame shown.
class AWatchLocalVariable : public AWatchIndexable {
 public:
  explicit AWatchLocalVariable(ConstStr255Param name);
  AWatchLocalVariable(ConstStr255Param name, UInt32 stamp);
  const UInt8* Name() const { return name_; }
  bool IsBound() const { return bound_; }
  UInt32 Stamp() const { return stamp_; }

  bool IsSameKind(const AWatch* other) const override;
  AWatch* NewInstance() const override;
  void GetValue(LangValue* out) override;
  bool SetValue(LangValue* value) override;
  void GetRawValue(LangValue* out, MethodFrame* frame) override;
  void GetName(StringPtr text, SInt16 size, MethodFrame* frame) override;

  SInt32 LoadFromStreamVIT(VStreamVIT* stream, OSType tag) override;
  SInt32 SaveToStreamVIT(VStreamVIT* stream) override;

 protected:
  bool StoreRawValue(LangValue* value, MethodFrame* frame) override;

 private:
  void* LevelLocals(MethodFrame* frame) const;
  Str31 name_ = {0};
  UInt32 stamp_ = 0;
  bool bound_ = false;
};

// Parameter n of the frame shown ($0 the result).
class AWatchParameter : public AWatchIndexable {
 public:
  explicit AWatchParameter(SInt16 number) : AWatchIndexable(kWatchParameter), number_(number) {}
  SInt16 Number() const { return number_; }

  bool IsSameKind(const AWatch* other) const override;
  AWatch* NewInstance() const override;
  UInt32 MakeItemID() const override;
  void GetRawValue(LangValue* out, MethodFrame* frame) override;
  void GetName(StringPtr text, SInt16 size, MethodFrame* frame) override;

  SInt32 LoadFromStreamVIT(VStreamVIT* stream, OSType tag) override;
  SInt32 SaveToStreamVIT(VStreamVIT* stream) override;

 protected:
  bool StoreRawValue(LangValue* value, MethodFrame* frame) override;

 private:
  LangValue* Slot(MethodFrame* frame) const;
  SInt16 number_;
};

// The object the frame's level runs for, as a pointer.
class AWatchSelf : public AWatchIndexable {
 public:
  AWatchSelf() : AWatchIndexable(kWatchSelf) {}
  AWatch* NewInstance() const override;
  bool IsLabelEditable() const override { return false; }
  void GetRawValue(LangValue* out, MethodFrame* frame) override;
  void GetName(StringPtr text, SInt16 size, MethodFrame* frame) override;
  SInt32 LoadFromStreamVIT(VStreamVIT* stream, OSType tag) override;
  SInt32 SaveToStreamVIT(VStreamVIT* stream) override;
};

// A named constant of the language.
class AWatchConstant : public AWatchIndexable {
 public:
  explicit AWatchConstant(ConstStr255Param name);
  const UInt8* Name() const { return name_; }
  bool IsSameKind(const AWatch* other) const override;
  AWatch* NewInstance() const override;
  bool IsValueEditable(MethodFrame*) override { return false; }
  SInt16 GetIconId() const override { return kWatchIconConstants; }
  void GetRawValue(LangValue* out, MethodFrame* frame) override;
  void GetName(StringPtr text, SInt16 size, MethodFrame* frame) override;
  SInt32 LoadFromStreamVIT(VStreamVIT* stream, OSType tag) override;
  SInt32 SaveToStreamVIT(VStreamVIT* stream) override;

 private:
  Str31 name_ = {0};
};

// --- Tables and fields.

// A table (type 8): the size of the running process's current selection;
// its rows are its locked records and its fields.
class AWatchFile : public AWatch {
 public:
  explicit AWatchFile(SInt16 table) : AWatch(kWatchTable), table_(table) {}
  SInt16 GetTableNumber() const { return table_; }
  bool IsCategory() const override { return true; }
  bool IsLabelEditable() const override { return true; }
  bool IsSameKind(const AWatch* other) const override;
  AWatch* NewInstance() const override;
  UInt32 MakeItemID() const override;
  void GetLabel(StringPtr text, SInt16 size, MethodFrame* frame, SInt32 flags) override;
  void GetValueText(StringPtr text, SInt16 size, MethodFrame* frame, SInt32 flags) override;
  void GetValue(LangValue* out) override;
  void FillRow(WatchRow* row, MethodFrame* frame) override;
  void OnExpand(AWatchRows* view, SInt32 row) override;
  void OnCollapse(AWatchRows* view, SInt32 row) override;
  SInt16 GetIconId() const override { return kWatchIconTable; }
  SInt32 LoadFromStreamVIT(VStreamVIT* stream, OSType tag) override;
  SInt32 SaveToStreamVIT(VStreamVIT* stream) override;

 private:
  SInt16 table_;
};

// A field of a table (type 9): the field of the table's current record.
class AWatchField : public AWatch {
 public:
  AWatchField(SInt16 table, SInt16 field) : AWatch(kWatchField), table_(table), field_(field) {}
  SInt16 Table() const { return table_; }
  SInt16 Field() const { return field_; }
  bool IsLabelEditable() const override { return true; }
  bool IsValueEditable(MethodFrame* frame) override;
  bool IsSameKind(const AWatch* other) const override;
  AWatch* NewInstance() const override;
  void GetLabel(StringPtr text, SInt16 size, MethodFrame* frame, SInt32 flags) override;
  void GetValueText(StringPtr text, SInt16 size, MethodFrame* frame, SInt32 flags) override;
  void GetValue(LangValue* out) override;
  bool SetValue(LangValue* value) override;
  bool SetValueFromText(ConstStr255Param text, MethodFrame* frame) override;
  SInt16 GetIconId() const override { return kWatchIconField; }
  SInt32 LoadFromStreamVIT(VStreamVIT* stream, OSType tag) override;
  SInt32 SaveToStreamVIT(VStreamVIT* stream) override;

 private:
  // The field's type code; 255 when the table or field does not exist.
  UInt8 FieldType() const;
  SInt16 table_;
  SInt16 field_;
};

// The records of a table locked by any process.
class AWatchLockedRecords : public AWatch {
 public:
  explicit AWatchLockedRecords(SInt16 table) : AWatch(kWatchLockedRecords), table_(table) {}
  SInt16 GetTableNumber() const { return table_; }
  bool IsSameKind(const AWatch* other) const override;
  AWatch* NewInstance() const override;
  void GetLabel(StringPtr text, SInt16 size, MethodFrame* frame, SInt32 flags) override;
  void GetValueText(StringPtr text, SInt16 size, MethodFrame* frame, SInt32 flags) override;
  SInt16 GetIconId() const override { return kWatchIconTable; }
  SInt32 LoadFromStreamVIT(VStreamVIT* stream, OSType tag) override;
  SInt32 SaveToStreamVIT(VStreamVIT* stream) override;

 private:
  SInt16 table_;
};

// Any other line (type 10): evaluated in the running process on each use.
// It keeps its text, recomputed from the code whenever the code is set.
class AWatchExpression : public AWatch {
 public:
  // Takes ownership of the code; context may be null.
  AWatchExpression(TableStructure* context, Handle code);
  ~AWatchExpression() override;
  Handle Code() const { return code_; }
  // The source text (length-prefixed, cut to 255).
  const UInt8* Text() const { return text_; }
  bool IsLabelEditable() const override { return true; }
  bool IsSameKind(const AWatch* other) const override;
  AWatch* NewInstance() const override;
  void GetLabel(StringPtr text, SInt16 size, MethodFrame* frame, SInt32 flags) override;
  void GetValueText(StringPtr text, SInt16 size, MethodFrame* frame, SInt32 flags) override;
  void GetValue(LangValue* out) override;
  UInt8 GetValueKind(SInt32* length) override;
  SInt16 LastError() const override { return error_; }
  SInt16 GetIconId() const override { return kWatchIconExpression; }
  SInt32 LoadFromStreamVIT(VStreamVIT* stream, OSType tag) override;
  SInt32 SaveToStreamVIT(VStreamVIT* stream) override;

 private:
  void ComputeText();
  // Evaluates with the frame's level (none: an expression level of its
  // own); the error it met (0 none).
  SInt16 Evaluate(MethodFrame* frame, LangValue* out);
  TableStructure* context_;
  Handle code_;
  Str255 text_ = {0};
  SInt16 error_ = 0;
};

// --- Named objects of the engine and the shell.

class AWatchSet : public AWatch {
 public:
  explicit AWatchSet(ConstStr255Param name);
  const UInt8* Name() const { return name_; }
  bool IsSameKind(const AWatch* other) const override;
  AWatch* NewInstance() const override;
  void GetLabel(StringPtr text, SInt16 size, MethodFrame* frame, SInt32 flags) override;
  void GetValueText(StringPtr text, SInt16 size, MethodFrame* frame, SInt32 flags) override;
  SInt16 GetIconId() const override { return kWatchIconSet; }
  SInt32 LoadFromStreamVIT(VStreamVIT* stream, OSType tag) override;
  SInt32 SaveToStreamVIT(VStreamVIT* stream) override;

 private:
  UInt8 name_[81] = {0};
};

class AWatchNamedSelection : public AWatch {
 public:
  explicit AWatchNamedSelection(ConstStr255Param name);
  const UInt8* Name() const { return name_; }
  bool IsSameKind(const AWatch* other) const override;
  AWatch* NewInstance() const override;
  void GetLabel(StringPtr text, SInt16 size, MethodFrame* frame, SInt32 flags) override;
  void GetValueText(StringPtr text, SInt16 size, MethodFrame* frame, SInt32 flags) override;
  SInt16 GetIconId() const override { return kWatchIconNamedSelection; }
  SInt32 LoadFromStreamVIT(VStreamVIT* stream, OSType tag) override;
  SInt32 SaveToStreamVIT(VStreamVIT* stream) override;

 private:
  UInt8 name_[81] = {0};
};

class AWatchSemaphore : public AWatch {
 public:
  explicit AWatchSemaphore(ConstStr255Param name);
  const UInt8* Name() const { return name_; }
  bool IsSameKind(const AWatch* other) const override;
  AWatch* NewInstance() const override;
  void GetLabel(StringPtr text, SInt16 size, MethodFrame* frame, SInt32 flags) override;
  void GetValueText(StringPtr text, SInt16 size, MethodFrame* frame, SInt32 flags) override;
  SInt16 GetIconId() const override { return kWatchIconSemaphore; }
  SInt32 LoadFromStreamVIT(VStreamVIT* stream, OSType tag) override;
  SInt32 SaveToStreamVIT(VStreamVIT* stream) override;

 private:
  Str31 name_ = {0};
};

class AWatchProcess : public AWatch {
 public:
  explicit AWatchProcess(SInt16 number) : AWatch(kWatchProcess), number_(number) {}
  SInt16 Number() const { return number_; }
  bool IsSameKind(const AWatch* other) const override;
  AWatch* NewInstance() const override;
  void GetLabel(StringPtr text, SInt16 size, MethodFrame* frame, SInt32 flags) override;
  void GetValueText(StringPtr text, SInt16 size, MethodFrame* frame, SInt32 flags) override;
  SInt16 GetIconId() const override { return kWatchIconProcess; }
  SInt32 LoadFromStreamVIT(VStreamVIT* stream, OSType tag) override;
  SInt32 SaveToStreamVIT(VStreamVIT* stream) override;

 private:
  SInt16 number_;
};

// The constants of one 'Q7K#' resource; its rows are the constants.
class AWatchConstantGroup : public AWatch {
 public:
  AWatchConstantGroup(SInt16 resourceId, ConstStr255Param name);
  SInt16 ResourceId() const { return resourceId_; }
  bool IsSameKind(const AWatch* other) const override;
  AWatch* NewInstance() const override;
  void GetLabel(StringPtr text, SInt16 size, MethodFrame* frame, SInt32 flags) override;
  void FillRow(WatchRow* row, MethodFrame* frame) override;
  void OnExpand(AWatchRows* view, SInt32 row) override;
  void OnCollapse(AWatchRows* view, SInt32 row) override;
  SInt16 GetIconId() const override { return kWatchIconConstants; }
  SInt32 LoadFromStreamVIT(VStreamVIT* stream, OSType tag) override;
  SInt32 SaveToStreamVIT(VStreamVIT* stream) override;

 private:
  SInt16 resourceId_;
  Str31 name_ = {0};
};

// --- Making items.

// The item a tokenized line names; null without code. Takes ownership of
// `code` in every case. A name followed by element indexes ("{" number "}",
// once or twice; what follows the second is not looked at) keeps them; any
// other continuation makes the whole line an expression item.
AWatch* NewWatchFromText(TableStructure* context, Handle code);
// The item of the token at `position` of a line; when a bracket pair opens
// right after it, the item of the tokens through the matching closing one
// (*count tells how many tokens it covers). Null when the token names
// nothing. The line stays the caller's.
AWatch* NewWatchAtToken(TableStructure* context, Handle line, SInt16 position, SInt16* count);
// The item one token names; null for any other token.
AWatch* NewWatchFromToken(TableStructure* context, const UInt8* token);

// The table and field of a field item; 0 and 0 for any other item.
void GetFieldWatchNumbers(const AWatch* item, SInt16* table, SInt16* field);

// The message shown for an item whose value could not be had: the
// evaluation's error ('STR#' 852 item 2 and the number) or, when none was
// recorded (a variable that does not exist), the undefined value's text.
void WatchErrorText(const AWatch* item, Str255 out);
// A field reference of a stream payload: the table number, then, when it
// is not 0, the field number and a subtable path of at most 5 steps (read
// and skipped; its length is given back).
SInt32 ReadWatchFieldRef(VStreamVIT* stream, SInt16* table, SInt16* field, SInt16* pathLength);

// --- Stream helpers the item payloads share (16-bit length, then the
// bytes; a reader keeps at most `capacity` characters and skips the rest).
// Damaged lengths (negative, or more than the stream holds) fail without
// allocating.
[[nodiscard]] SInt32 ReadWatchText(VStreamVIT* stream, StringPtr text, SInt16 capacity);
[[nodiscard]] SInt32 WriteWatchText(VStreamVIT* stream, ConstStr255Param text);
// Tokenized code: a 32-bit byte count, then the line. A count outside what a
// line can be, bytes the stream does not hold, or a line whose length word or
// tokens do not fit fails (-1 or the stream's error) with *code null and
// nothing kept.
[[nodiscard]] SInt32 ReadWatchCode(VStreamVIT* stream, Handle* code);

// The registry's variables forgotten, its numbering restarted.
void ResetWatchItemsForTests();

}  // namespace language
