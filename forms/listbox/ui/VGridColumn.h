// VGridColumn: one column of a list box, the grid view's column record.
//
// A column keeps its name, the binding to its array (a VGridVarData), its
// header (the record's header cell, a VGridHeader), its own font and format
// (null: the program-wide defaults, GridDefaults.h), its row colours, the
// lists that restrict what may be entered, its in-cell control and the
// hidden text frame that draws its cells' texts. It owns all of them: the
// destructor and every read start with DisposeOwned.
//
// The required list and the required items exclude each other: setting one
// clears the other. The pop-up source of a column is its required items,
// else its required list, else its choice list.
#pragma once

#include "forms/listbox/VGridColor.h"
#include "forms/listbox/ui/VGridFont.h"
#include "forms/listbox/ui/VGridFormat.h"
#include "framework/core/VUniString.h"
#include "framework/ui/controls/cells/VCellColumn.h"

class VArrayValue;
class VArrayString;
class VFrameTextEdit;
class VGridControlView;
class VGridData;
class VGridHeader;
class VGridInputControl;
class VGridView;
class VPainter;
namespace forms {
struct IFFGroupContext;
}

class VGridColumn : public VCellColumn {
 public:
  // The width given (-1: the view's default), limits -1, visible; both
  // row colours white.
  explicit VGridColumn(SInt16 width = -1);
  // DisposeOwned.
  ~VGridColumn() override;
  VGridColumn(const VGridColumn&) = delete;
  VGridColumn& operator=(const VGridColumn&) = delete;

  // The column's stream form (docs/formats/list-box-settings.md). Reading
  // runs DisposeOwned first, stops at the first error and keeps what it
  // read; the tag is ignored.
  SInt32 ReadFromStream(VStream* stream, OSType tag) override;
  SInt32 WriteToStream(VStream* stream, OSType tag) const override;
  // The same with another width in place of the column's (the grid view
  // stores a stretched column's width before the stretch).
  SInt32 WriteWithWidth(VStream* stream, SInt16 width) const;
  // The 'GCLM' chunk: the column's own fields (its header, font, format,
  // colours and array are chunks of their own before it), with the width
  // given (the view's writer gives a stretched column's former width).
  // Reading runs DisposeOwned first; the optional groups of fields read
  // while the chunk holds them. Answer the IFF error.
  SInt32 WriteChunk(forms::IFFGroupContext* context, SInt16 width) const;
  SInt32 ReadChunk(forms::IFFGroupContext* context);

  // Deletes the header, font, format, data, control, text renderer and
  // required items; every pointer becomes null.
  void DisposeOwned();

  // -- the parts --
  VGridHeader* GetHeader() const;
  // The header becomes the record's header cell (the previous one deleted).
  void SetHeader(VGridHeader* header);
  VGridData* GetData() const { return fData; }
  // The column takes data over, deleting what it had.
  void AdoptData(VGridData* data);
  void GetName(VString& out) const { out.FromString(fName); }
  void SetName(const VString& name) { fName.FromString(name); }

  // Makes the column's own font (the constructor's values) when it has
  // none and copies the masked fields into it; then gives a text renderer
  // the masked fields.
  void SetFont(const VGridFont& font, UInt32 mask);
  // The effective font: the column's own, else the default cell font.
  void GetFont(VGridFont& out) const;
  const VGridFont& GetEffectiveFont() const;
  bool HasOwnFont() const { return fFont != nullptr; }
  // The same for the format; a change of the boolean texts or display
  // rebuilds the control while controls are enabled.
  void SetFormat(const VGridFormat& format, UInt32 mask);
  void GetFormat(VGridFormat& out) const;
  const VGridFormat& GetEffectiveFormat() const;
  bool HasOwnFormat() const { return fFormat != nullptr; }

  VGridColor& GetColors() { return fColors; }
  const VGridColor& GetColors() const { return fColors; }

  // -- lists and control --
  void SetChoiceList(SInt16 listId);
  SInt16 GetChoiceList() const { return fChoiceListId; }
  void SetRequiredList(SInt16 listId);
  SInt16 GetRequiredList() const { return fRequiredListId; }
  // The items (null clears them); with adopt the column keeps the object,
  // otherwise a clone of it.
  void SetRequiredItems(VArrayValue* items, bool adopt);
  VArrayValue* GetRequiredItems() const { return fRequiredItems; }
  void SetExcludedList(SInt16 listId) { fExcludedListId = listId; }
  SInt16 GetExcludedList() const { return fExcludedListId; }
  bool HasChoiceList() const { return fChoiceListId != -1; }
  bool HasRequiredList() const { return fRequiredListId != -1 || fRequiredItems != nullptr; }
  // Turns in-cell controls on or off; on builds the control the column's
  // data and formats ask for.
  void SetControlsEnabled(bool on);
  bool GetControlsEnabled() const { return fControlsEnabled; }
  VGridControlView* GetControl() const { return fControl; }
  // The control view goes by another owner (a pane that held it in a
  // cell): the column forgets it without deleting it.
  void ForgetControl(const VGridControlView* view) {
    if (view == fControl) fControl = nullptr;
  }
  // Enables the in-cell control's command while the column is enterable
  // and disables it otherwise (a rebuilt control is synchronised too).
  void SyncControlWithEntry();

  // -- plain settings --
  UInt8 GetNumberDisplay() const { return fNumberDisplay; }
  void SetNumberDisplay(UInt8 display) { fNumberDisplay = display; }
  bool IsEnterable() const { return fEnterable; }
  void SetEnterable(bool on) { fEnterable = on; }
  bool IsResizable() const { return fResizable; }
  void SetResizable(bool on) { fResizable = on; }
  bool IsDesignVisible() const { return fDesignVisible; }
  void SetDesignVisible(bool on) { fDesignVisible = on; }
  void GetEntryFilter(VString& out) const { out.FromString(fEntryFilter); }
  void SetEntryFilter(const VString& filter) { fEntryFilter.FromString(filter); }
  SInt16 GetMethodId() const { return fMethodId; }
  void SetMethodId(SInt16 id) { fMethodId = id; }
  UInt32 GetEventMaskWord(int which) const { return fEventMask[which & 1]; }
  void SetEventMask(UInt32 low, UInt32 high) {
    fEventMask[0] = low;
    fEventMask[1] = high;
  }
  bool IsEditing() const { return fEditing; }
  void SetEditing(bool on) { fEditing = on; }

  // A new cell editor for the row (the caller owns it), a child view of
  // the view: a text box, or one with the choices when the column has a
  // choice list; given the effective font (the row's colour and style in
  // place of its own), the entry filter, the lists and a white background.
  // Null for a row outside 1 .. the data's row count, data that is not
  // array data or of booleans or pictures, a column with a required list
  // or items, and number display 2.
  VGridInputControl* NewCellEditor(VGridView* view, SInt32 row);

  // Copies another column: sizes, binding, effective font and format,
  // flags, lists and mask; the own name is kept and the method id becomes
  // 0 (the caller gives the copy its own).
  void CopyFrom(const VGridColumn& source);

  // -- drawing --
  // Draws one cell: background, grid lines, control and value.
  void DrawCell(VGridView* view, VPainter* painter, SInt32 columnNumber, SInt32 row, SInt32 left,
                SInt32 top, SInt32 width, SInt32 height, bool selected);
  // The hidden text frame that draws the cells' texts; null until the
  // first drawn cell.
  VFrameTextEdit* GetTextRenderer() const { return fTextRenderer; }

 private:
  void RebuildControl();
  void MakeControl();
  // The parts a copy makes anew: font, data, control and text renderer.
  void DisposeCopiedParts();
  void MakeTextRenderer(VGridView* view);

  VStr<63> fName;
  VGridData* fData = nullptr;
  bool fEnterable = true;
  VStr<255> fEntryFilter;
  SInt16 fChoiceListId = -1;
  SInt16 fRequiredListId = -1;
  VArrayValue* fRequiredItems = nullptr;
  SInt16 fExcludedListId = -1;
  UInt8 fNumberDisplay = 1;
  bool fResizable = true;
  VGridFont* fFont = nullptr;
  VGridFormat* fFormat = nullptr;
  VGridColor fColors;
  VGridControlView* fControl = nullptr;
  bool fDesignVisible = true;
  bool fControlsEnabled = false;
  SInt16 fMethodId = 0;
  UInt32 fEventMask[2] = {0, 0};
  VFrameTextEdit* fTextRenderer = nullptr;
  bool fEditing = false;
};

// The texts of choice list listId in list order (the array emptied first);
// nothing more for -1 or a list that does not load.
void FillFromChoiceList(SInt16 listId, VArrayString& out);
