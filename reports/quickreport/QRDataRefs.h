// What a quick report column shows: a field of a table (or a subfield of a
// subtable field), a tokenized formula of the language, or a language
// variable by name; how it is named, evaluated, sorted on and stored. The
// column owns its reference and deletes it when the source changes.
#pragma once

#include "framework/core/VObject.h"
#include "framework/core/VUniString.h"
#include "platform/MacTypes.h"

class VValue;

namespace forms {
class CIFF_File;
}

namespace quickreport {

// A formula's type before it has been run once.
constexpr UInt8 QRValueTypeUnknown = 127;
// Field types and language value types share one numbering; 5 is also
// "unknown".
constexpr UInt8 kQRValueUndefined = 5;
constexpr UInt8 kQRValueSubtable = 7;
// A reference outside the structure, or a formula that does not validate.
constexpr SInt32 kQRBadReference = -7;

class CQR_Data_Ref : public VObject {
 public:
  ~CQR_Data_Ref() override;

  // The column's title when the user gave none; the base has none.
  virtual void GetDefaultTitle(VString& out);
  // The reference as the user reads it; alternate asks for the structure's
  // alternative names (a formula's name).
  virtual void GetText(VString& out, SInt16 table, bool alternate) = 0;
  // A new value the caller owns, or null.
  virtual VValue* Evaluate() = 0;
  // Adds the reference as the next level of the sorted table's list of
  // sort criteria (the running process's); true when the list grew.
  virtual bool AppendSortCriterion(SInt16 sortTable, bool ascending) = 0;
  virtual UInt8 GetValueType() = 0;
  virtual SInt32 WriteToIFF(forms::CIFF_File& file) const = 0;
  virtual SInt32 ReadFromIFF(forms::CIFF_File& file) = 0;
  virtual SInt16 GetTableNumber() const { return 0; }
  // Defined on GetValueType, alike for every kind.
  bool IsTextOrNumber();
  // Whether the computation must load related records for it.
  virtual bool UsesOtherTable(SInt16 /*table*/) const { return false; }
  bool IsSortable();
  virtual SInt16 GetFormulaNumber() const { return 0; }
  virtual void SetFormulaNumber(SInt16 /*number*/) {}
  virtual SInt32 GetSubRecordCount() { return 1; }
  virtual VValue* EvaluateSubRecord(SInt32 /*index*/) { return nullptr; }
  virtual bool IsSubfield() const { return false; }
};

bool IsTextOrNumberType(UInt8 type);
bool IsSortableType(UInt8 type);

class CQR_Data_Field_Ref : public CQR_Data_Ref {
 public:
  // -1 and -1 until read: a reference made for a reading.
  CQR_Data_Field_Ref() = default;
  CQR_Data_Field_Ref(SInt16 table, SInt16 field, SInt16 subfield = 0)
      : tableNumber(table), fieldNumber(field), subfieldNumber(subfield) {}

  void GetDefaultTitle(VString& out) override;
  void GetText(VString& out, SInt16 table, bool alternate) override;
  VValue* Evaluate() override;
  bool AppendSortCriterion(SInt16 sortTable, bool ascending) override;
  UInt8 GetValueType() override;
  // 'Fild': table, field and subfield as 32-bit values. Reading refuses
  // (-7) a table or field outside the structure, leaving the numbers.
  SInt32 WriteToIFF(forms::CIFF_File& file) const override;
  SInt32 ReadFromIFF(forms::CIFF_File& file) override;
  SInt16 GetTableNumber() const override { return tableNumber; }
  bool UsesOtherTable(SInt16 table) const override { return tableNumber != table; }
  SInt32 GetSubRecordCount() override;
  VValue* EvaluateSubRecord(SInt32 index) override;
  bool IsSubfield() const override { return subfieldNumber != 0; }

  SInt16 tableNumber = -1;
  SInt16 fieldNumber = -1;
  SInt16 subfieldNumber = 0;
};

class CQR_Data_Formula_Ref : public CQR_Data_Ref {
 public:
  // Takes code (null for a reference made for a reading).
  explicit CQR_Data_Formula_Ref(Handle code = nullptr, void* area = nullptr);
  CQR_Data_Formula_Ref(const CQR_Data_Formula_Ref&) = delete;
  CQR_Data_Formula_Ref& operator=(const CQR_Data_Formula_Ref&) = delete;
  ~CQR_Data_Formula_Ref() override;

  void GetText(VString& out, SInt16 table, bool alternate) override;
  VValue* Evaluate() override;
  bool AppendSortCriterion(SInt16 sortTable, bool ascending) override;
  UInt8 GetValueType() override;
  // 'Frml': the code's byte count (32-bit), the code, the number (16-bit).
  // Reading checks the count against the chunk before anything is
  // allocated and validates the code against table 1 (-7 and no code when
  // it fails); a chunk without the number leaves it -1.
  SInt32 WriteToIFF(forms::CIFF_File& file) const override;
  SInt32 ReadFromIFF(forms::CIFF_File& file) override;
  bool UsesOtherTable(SInt16 /*table*/) const override { return true; }
  SInt16 GetFormulaNumber() const override { return formulaNumber; }
  // "C" and the number become the name (empty whenever it is called).
  void SetFormulaNumber(SInt16 number) override;

  Handle code = nullptr;
  VStr<8> formulaName;
  SInt16 formulaNumber = -1;
  UInt8 valueType = QRValueTypeUnknown;
  void* ownerArea = nullptr;  // not owned
};

class CQR_Data_Var_Ref : public CQR_Data_Ref {
 public:
  CQR_Data_Var_Ref() = default;
  explicit CQR_Data_Var_Ref(const VString& name) : variableName(name) {}

  void GetText(VString& out, SInt16 table, bool alternate) override;
  VValue* Evaluate() override;
  bool AppendSortCriterion(SInt16 /*sortTable*/, bool /*ascending*/) override { return false; }
  UInt8 GetValueType() override { return kQRValueUndefined; }
  // 'Var ': the name as a string field.
  SInt32 WriteToIFF(forms::CIFF_File& file) const override;
  SInt32 ReadFromIFF(forms::CIFF_File& file) override;

  VStr<63> variableName;
};

}  // namespace quickreport
