// The column and header sub-objects of a list box in the layout model: two
// children of the VLayoutGrid per column, through which the layout model
// reaches the column's and the header's properties with the operations it
// uses for variables (VarObject). Every property operation reads or writes
// the column or header of the grid view at columnIndex; the sub-objects keep
// no property of their own. The colour and style sheet setters and the
// column's array name setter raise the list box's change counter.
#pragma once

#include "forms/layout/EditableObject.h"
#include "platform/MacTypes.h"

class VLayoutGridView;

namespace forms {

class VLayoutGrid;

// The kinds GetListBoxPartKind answers.
inline constexpr SInt16 kListBoxColumnPart = 1;
inline constexpr SInt16 kListBoxHeaderPart = 2;
// The longest array name GetLongVariableName answers.
inline constexpr SInt32 kLongVariableNameLimit = 255;

class VGridSubObject : public VarObject {
 public:
  // The layout's object with VarObject's defaults (its default variable
  // name), owned by the list box `grid`, over `view`'s column `column`.
  VGridSubObject(Layout* layout, VLayoutGrid* grid, VLayoutGridView* view, SInt32 column);

  bool IsListBoxPart() const override { return true; }
  // The full name of the bound variable (255 characters at most).
  virtual void GetLongVariableName(VString& out) const = 0;

  // Sub-objects are copied by their list box (Clone of VLayoutGrid): null.
  LayoutObject* Clone() const override;

  VLayoutGrid* GetGrid() const { return grid; }
  VLayoutGridView* GetView() const { return view; }
  SInt32 GetColumnIndex() const { return columnIndex; }
  void SetColumnIndex(SInt32 column) { columnIndex = column; }

 protected:
  // The list box's change counter, raised.
  void Changed() const;

  VLayoutGrid* grid = nullptr;
  VLayoutGridView* view = nullptr;
  SInt32 columnIndex = 0;
};

// The column: its name, font and colours, entry settings, event mask and
// array.
class VGridSubObjectColumn : public VGridSubObject {
 public:
  using VGridSubObject::VGridSubObject;

  SInt16 GetListBoxPartKind() const override { return kListBoxColumnPart; }
  void GetName(Str255 out) const override;
  void SetName(ConstStr255Param name) override;
  // fore: the cell font's text colour; back and alternate: the even and odd
  // row colours.
  void GetColors3(SInt32* fore, SInt32* back, SInt32* alternate) const override;
  void SetColors3(SInt32 fore, SInt32 back, SInt32 alternate) override;
  void SetStyleSheet(SInt16 id) override;
  SInt16 GetStyleSheet() const override;
  void SetEntryFilter(const VString& filter) override;
  bool GetEntryFilter(VString& out) const override;
  void SetChoiceList(SInt16 id) override;
  SInt16 GetChoiceList() const override;
  void SetRequiredList(SInt16 id) override;
  SInt16 GetRequiredList() const override;
  void SetExcludedList(SInt16 id) override;
  SInt16 GetExcludedList() const override;
  void SetEventMask(UInt32 low, UInt32 high) override;
  void GetEventMask(UInt32* low, UInt32* high) const override;
  // The array's name (interprocess with its marker), at most 31
  // characters; the setter binds the array by name, the scope taken from
  // the name's interprocess prefix.
  void GetVariableName(Str255 out) const override;
  void SetVariableName(ConstStr255Param name) override;
  void GetLongVariableName(VString& out) const override;
};

// The header: its name, its font's colour and style sheet, its tip and its
// variable.
class VGridSubObjectHeader : public VGridSubObject {
 public:
  using VGridSubObject::VGridSubObject;

  SInt16 GetListBoxPartKind() const override { return kListBoxHeaderPart; }
  void GetName(Str255 out) const override;
  void SetName(ConstStr255Param name) override;
  // fore: the header font's text colour; back and alternate unchanged.
  void GetColors3(SInt32* fore, SInt32* back, SInt32* alternate) const override;
  void SetColors3(SInt32 fore, SInt32 back, SInt32 alternate) override;
  void SetStyleSheet(SInt16 id) override;
  SInt16 GetStyleSheet() const override;
  // The header's tip number, its string list and item.
  void GetDisplaySettings(SInt16* tipId, SInt16* tipListId, SInt16* tipItem) const override;
  void SetDisplaySettings(SInt16 tipId, SInt16 tipListId, SInt16 tipItem) override;
  void GetVariableName(Str255 out) const override;
  void SetVariableName(ConstStr255Param name) override;
  void GetLongVariableName(VString& out) const override;
};

}  // namespace forms
