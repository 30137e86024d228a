// VGridData: where a list box column's cells come from, one value per row;
// and VGridVarObject, the mix-in of list box objects bound to a language
// variable by name and scope (the array data of a column, and a column's
// header with its sort variable).
//
// A grid keeps no cell values: it asks its columns' data for every value it
// draws, sorts or edits. Rows are numbered from 1; row 0 is the array's
// element 0, readable and writable but never shown.
#pragma once

#include "framework/core/VObject.h"
#include "framework/system/VPointer.h"
#include "platform/MacTypes.h"

class VValue;
namespace forms {
struct IFFGroupContext;
}

// The column types a form declares for a column's array.
enum GridArrayType : UInt8 {
  kGridTextColumn = 0,
  kGridStringColumn = 1,
  kGridTextColumn2 = 2,
  kGridNumberColumn = 3,
  kGridDateColumn = 4,
  kGridTimeColumn = 5,
  kGridPictureColumn = 6,
  kGridBooleanColumn = 7,
  // What a copy from data that is not array-bound takes.
  kGridNoColumnType = 255,
};

// Scopes of list box bindings (besides the language's 0 local, 1 process,
// 2 interprocess): no variable at all.
constexpr SInt32 kGridNoScope = 10;

class VGridData : public VObject {
 public:
  VGridData() = default;
  ~VGridData() override;

  // True for data bound to a language array.
  virtual bool IsVariableData() const;
  // The second question of the interface; false for array data.
  virtual bool IsSharedData() const;
  // Stores the value into the row; null stands for an empty value. Answers
  // whether the value was written back.
  virtual bool SetValue(SInt32 row, const VValue* value) = 0;
  // A new value (the caller owns it) of the row; an empty value for a row
  // that does not exist.
  virtual VValue* GetValue(SInt32 row) = 0;
  // Inserts count rows before position (above the count: appends); false
  // when nothing was inserted.
  virtual bool InsertRows(SInt32 position, SInt32 count) = 0;
  virtual bool DeleteRows(SInt32 position, SInt32 count) = 0;
  virtual void CopyFrom(const VGridData& other) = 0;
  // The row count seen at the last Refresh.
  virtual SInt32 GetRowCount() const;
  // The VValue kind of the cells (0 when no value can be made).
  virtual SInt16 GetValueKind() = 0;
  // The language's scalar type of one cell (5, undefined, when none).
  virtual UInt8 GetLanguageType() = 0;
  // Looks at the data again; true when it changed since the last look.
  virtual bool Refresh() = 0;
  // The row the data marks as chosen (an array's selected element).
  virtual void SetCurrentRow(SInt32 row, bool refresh) = 0;
  virtual SInt32 GetCurrentRow() = 0;
  // A language pointer to the data; false when there is none to give.
  virtual bool GetVariablePointer(PointerRecord* pointer) const = 0;
  // The data's chunk of a form's layout stream ('GVDT' for array data).
  virtual SInt32 WriteChunk(forms::IFFGroupContext* context) const = 0;
  virtual SInt32 ReadChunk(forms::IFFGroupContext* context) = 0;

 protected:
  SInt32 fCachedCount = 0;
  SInt32 fCachedStamp = -1;
};

class VGridVarObject {
 public:
  VGridVarObject() = default;
  virtual ~VGridVarObject();
  VGridVarObject(const VGridVarObject&) = default;
  VGridVarObject& operator=(const VGridVarObject&) = default;

  // Creates the variable when it does not exist yet (its kind by the
  // object's declared type); nothing for a defined one.
  virtual void EnsureVariable() = 0;
  // Binds the object to the resolved name (at most 31 characters, longer
  // names are cut) in the scope, then EnsureVariable.
  virtual void SetVariableRef(ConstStr255Param name, SInt32 scope) = 0;
};
