// Watch items: one named language object whose value can be read (and, for
// variables and fields, written) on demand. A tokenized line is turned into
// the most specific item it names (a variable, possibly with one or two
// element indexes, a table, a field) and into an expression item otherwise.
//
// The page template tags read their variables, loops and conditions through
// these items; the debugger's watch lists (labels, rows, streams, item ids)
// build on the same classes when they come.
#pragma once

#include "language/core/LangValue.h"
#include "platform/MacTypes.h"

class TableStructure;

namespace language {

// Watch types of the items built here.
enum : SInt32 {
  kWatchInterprocessVariable = 2,
  kWatchProcessVariable = 3,
  kWatchTable = 8,
  kWatchField = 9,
  kWatchExpression = 10,
};

class AWatch {
 public:
  explicit AWatch(SInt32 type) : type_(type) {}
  virtual ~AWatch() = default;
  AWatch(const AWatch&) = delete;
  AWatch& operator=(const AWatch&) = delete;

  SInt32 Type() const { return type_; }

  // The current value into *out (owning nothing on entry; the caller
  // disposes it): undefined (type 5) when it cannot be reached.
  virtual void GetValue(LangValue* out);
  // Stores a value (variables and fields); false when the item takes none.
  // The value stays the caller's.
  virtual bool SetValue(LangValue* value);
  // The type of the value and its length or element count.
  virtual UInt8 GetValueKind(SInt32* length);
  // The language error the last GetValue met (expressions), 0 none.
  virtual SInt16 LastError() const { return 0; }

 private:
  SInt32 type_;
};

// An item whose value may be an array: index 1 and 2 select an element (-1
// the whole value, -2 in index 1 the array's selected-element number).
class AWatchIndexable : public AWatch {
 public:
  using AWatch::AWatch;
  void SetElementIndex(SInt32 index) { index1_ = index; }
  void SetElementIndex2(SInt32 index) { index2_ = index; }
  SInt32 GetElementIndex() const { return index1_; }
  SInt32 GetElementIndex2() const { return index2_; }

 private:
  SInt32 index1_ = -1;
  SInt32 index2_ = -1;
};

// A process (type 3) or interprocess (type 2) variable by name.
class AWatchVariable : public AWatchIndexable {
 public:
  AWatchVariable(SInt32 type, ConstStr255Param name);
  void GetValue(LangValue* out) override;
  bool SetValue(LangValue* value) override;
  UInt8 GetValueKind(SInt32* length) override;
  // The name as written (at most 31 characters).
  const UInt8* Name() const { return name_; }

 private:
  Str31 name_ = {0};
};

// A table (type 8): its value is the size of the running process's current
// selection.
class AWatchFile : public AWatch {
 public:
  explicit AWatchFile(SInt16 table) : AWatch(kWatchTable), table_(table) {}
  SInt16 GetTableNumber() const { return table_; }
  void GetValue(LangValue* out) override;

 private:
  SInt16 table_;
};

// A field of a table (type 9): the field of the table's current record.
class AWatchField : public AWatch {
 public:
  AWatchField(SInt16 table, SInt16 field) : AWatch(kWatchField), table_(table), field_(field) {}
  SInt16 Table() const { return table_; }
  SInt16 Field() const { return field_; }
  void GetValue(LangValue* out) override;
  bool SetValue(LangValue* value) override;

 private:
  SInt16 table_;
  SInt16 field_;
};

// Any other line (type 10): evaluated in the running process on each
// GetValue; a failed evaluation gives undefined and keeps its error.
class AWatchExpression : public AWatch {
 public:
  AWatchExpression(TableStructure* context, Handle code);
  ~AWatchExpression() override;
  void GetValue(LangValue* out) override;
  SInt16 LastError() const override { return error_; }
  Handle Code() const { return code_; }

 private:
  TableStructure* context_;
  Handle code_;
  SInt16 error_ = 0;
};

// The item a tokenized line names (see the header comment); nil without
// code. Takes ownership of `code` in every case. A name followed by element
// indexes ("{" number "}", once or twice) keeps them; any other
// continuation makes the whole line an expression item.
AWatch* NewWatchFromText(TableStructure* context, Handle code);

// The table and field of a field item; 0 and 0 for any other item.
void GetFieldWatchNumbers(const AWatch* item, SInt16* table, SInt16* field);

// The message shown for an item whose value could not be had: the
// evaluation's error ('STR#' 852 item 2 and the number) or, when none was
// recorded (a variable that does not exist), the undefined value's text.
void WatchErrorText(const AWatch* item, Str255 out);

}  // namespace language
