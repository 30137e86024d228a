// The binding objects of the ODBC commands: each ties one language object, a
// variable (or array) or a field, to one result column or one statement
// parameter. A binding answers what the driver must know of its object
// (buffer size, rows, value type, direction) and moves values: from a fetched
// column (or an output parameter) into the variable or field, and from the
// variable or field into a parameter's buffer. It keeps no copy of the data:
// every call reads or writes the object as it stands, so a method that
// changes a variable between two executions sends the new value.
//
// The conversions of single values belong to the ODBC layer
// (CODBCBind::CopyToLangValue and SetFromLangValue).
#pragma once

#include "language/core/LangValue.h"
#include "language/core/VariableRef.h"
#include "platform/MacTypes.h"

class CODBCBind;
class CODBCParameter;

namespace server::odbc {

struct SqlMarker;

// The value type a binding answers when it has none (a field whose type the
// engine cannot give).
inline constexpr UInt8 kNoBindValueType = 255;

class BindQsevenVar {
 public:
  BindQsevenVar(SInt16 number, SInt16 direction) : number_(number), direction_(direction) {}
  virtual ~BindQsevenVar() = default;
  BindQsevenVar(const BindQsevenVar&) = delete;
  BindQsevenVar& operator=(const BindQsevenVar&) = delete;

  // Bytes the driver buffer of the object needs (0 for an empty alpha).
  virtual SInt32 GetBufferSize() { return 0; }
  // Rows the object carries as a parameter: an array's element count, 1
  // for anything else; a field parameter the records of its selection.
  virtual SInt32 GetRowCount() { return 1; }
  // The LangValueType of the object's current value.
  virtual UInt8 GetValueType() { return kNoBindValueType; }
  // Stores the column's (or output parameter's) current value into the
  // object: 0 stored, non-zero failed.
  virtual SInt16 StoreColumn(CODBCBind* column) {
    (void)column;
    return -1;
  }
  // Writes the object's value into the parameter's buffer: row 0 every row
  // (one per array element), row n > 0 element n into buffer row 1.
  virtual SInt16 LoadParameter(CODBCParameter* parameter, SInt32 row) {
    (void)parameter;
    (void)row;
    return -1;
  }
  // 1 input, 2 input and output, 4 output.
  virtual SInt16 GetDirection() { return direction_; }
  // Around the rows one command loads: an object may keep what it receives
  // and write it once at the end (an array keeps its elements).
  virtual void BeginRows() {}
  virtual void EndRows() {}

  SInt16 Number() const { return number_; }

 private:
  SInt16 number_;
  SInt16 direction_;
};

// A field of a table's current record.
class BindQsevenField : public BindQsevenVar {
 public:
  // The field's type comes from the open structure (-1 when it has none).
  BindQsevenField(SInt16 number, SInt16 direction, SInt16 table, SInt16 field);

  SInt32 GetBufferSize() override;
  UInt8 GetValueType() override;
  SInt16 StoreColumn(CODBCBind* column) override;

  SInt16 Table() const { return table_; }
  SInt16 Field() const { return field_; }
  SInt32 FieldType() const { return fieldType_; }

 private:
  SInt32 fieldType_;
  SInt16 table_;
  SInt16 field_;
};

// A field used as a parameter array over its table's current selection.
class BindQsevenFieldParam : public BindQsevenField {
 public:
  using BindQsevenField::BindQsevenField;
  SInt32 GetRowCount() override;
  // Row n of the selection made current and its field written; row 0 walks
  // the whole selection and leaves its last record current.
  SInt16 LoadParameter(CODBCParameter* parameter, SInt32 row) override;
};

// A variable, an array or one element.
class BindQsevenVariable : public BindQsevenVar {
 public:
  BindQsevenVariable(SInt16 number, SInt16 direction, const VariableRef& ref)
      : BindQsevenVar(number, direction), ref_(ref) {}

  SInt32 GetBufferSize() override;
  SInt32 GetRowCount() override;
  UInt8 GetValueType() override;
  // An array gets the value as one more element; anything else takes it
  // converted to its own type.
  SInt16 StoreColumn(CODBCBind* column) override;
  // An array variable is read once, grows in its own storage (whose handle
  // the variable keeps) and is written back once with its new count, which
  // spares two look-ups of the variable by name at every row.
  void BeginRows() override;
  void EndRows() override;
  ~BindQsevenVariable() override { EndRows(); }

  const VariableRef& Ref() const { return ref_; }

 protected:
  // The variable's current value, released by the destructor.
  class CurrentValue {
   public:
    explicit CurrentValue(VariableRef* ref);
    ~CurrentValue();
    CurrentValue(const CurrentValue&) = delete;
    CurrentValue& operator=(const CurrentValue&) = delete;
    LangValue value;

   private:
    VariableRef* ref_;
  };
  VariableRef ref_;
  bool holdingRows_ = false;
  LangValue heldArray_;  // a shallow copy of the variable's array while rows load
};

// A variable or array used as a statement parameter.
class BindQsevenParam : public BindQsevenVariable {
 public:
  using BindQsevenVariable::BindQsevenVariable;
  SInt16 LoadParameter(CODBCParameter* parameter, SInt32 row) override;
};

// The type a value of an array is read as, element by element; other types
// are read as they are.
UInt8 ColumnReadTypeForValueType(UInt8 type);

// Whether a statement marker names a field or a variable whose current value
// has a defined type (not 5).
bool IsBindableReference(const SqlMarker& marker);

}  // namespace server::odbc
