// VGridVarData: a list box column's data bound to a language array by name
// and scope. It holds no pointer into the variable between calls: every read
// and write looks the array up again (GetTypedVariable, SetTypedVariable of
// the running process), so an array a method reassigns, resizes or clears is
// seen as it now is at the next access. An unreachable array (scope 10, no
// resolved name, a name no table holds) reads as an empty array: empty
// values, count 0, writes that do nothing.
#pragma once

#include "forms/listbox/VGridData.h"
#include "framework/core/VUniString.h"

class VStream;
class VString;

// The tag a VGridVarData writes ahead of its stream form.
constexpr OSType kGridVarDataTag = 'GVDT';
// Elements of the string arrays a column makes for itself.
constexpr SInt16 kGridStringElementSize = 80;

class VGridVarData : public VGridData, public VGridVarObject {
 public:
  // No name, scope 10, column type 1 (string), no resolved name.
  VGridVarData();
  // A copy of the other's binding (CopyFrom).
  explicit VGridVarData(const VGridData& other);
  ~VGridVarData() override;

  bool IsVariableData() const override;
  bool SetValue(SInt32 row, const VValue* value) override;
  VValue* GetValue(SInt32 row) override;
  bool InsertRows(SInt32 position, SInt32 count) override;
  bool DeleteRows(SInt32 position, SInt32 count) override;
  void CopyFrom(const VGridData& other) override;
  SInt16 GetValueKind() override;
  UInt8 GetLanguageType() override;
  bool Refresh() override;
  void SetCurrentRow(SInt32 row, bool refresh) override;
  SInt32 GetCurrentRow() override;
  bool GetVariablePointer(PointerRecord* pointer) const override;
  SInt32 WriteChunk(forms::IFFGroupContext* context) const override;
  SInt32 ReadChunk(forms::IFFGroupContext* context) override;

  void EnsureVariable() override;
  void SetVariableRef(ConstStr255Param name, SInt32 scope) override;

  // The stream form: 'GVDT', the name, the scope byte, the type byte. The
  // reader expects the tag already read (by the column).
  SInt32 ReadFromStream(VStream* stream, OSType tag) override;
  SInt32 WriteToStream(VStream* stream, OSType tag) const override;

  // Replaces the array by an empty one of the type (14 to 22) unless it is
  // one already; the run-time view forces its selection array to booleans
  // and its row arrays to longints this way.
  void ConvertArrayType(UInt8 type);

  // The name as the form shows it: with U+25CA in front for an interprocess
  // array.
  void GetDisplayName(VString& out) const;
  const VString& GetArrayName() const { return fArrayName; }
  void SetArrayName(const VString& name);
  SInt32 GetArrayScope() const { return fArrayScope; }
  void SetArrayScope(SInt32 scope) { fArrayScope = scope; }
  UInt8 GetArrayType() const { return fArrayType; }
  void SetArrayType(UInt8 type) { fArrayType = type; }
  // The resolved name every access uses (length-prefixed, at most 31).
  ConstStr255Param GetArrayRef() const { return fArrayRef; }

 private:
  VStr<31> fArrayName;
  SInt32 fArrayScope = kGridNoScope;
  UInt8 fArrayType = kGridStringColumn;
  Str31 fArrayRef = {0};
};

// A bound variable's name as the forms show it: the name, with the
// interprocess mark in front for scope 2 (list box arrays and header
// variables alike).
void GridDisplayName(const VString& name, SInt32 scope, VString& out);
