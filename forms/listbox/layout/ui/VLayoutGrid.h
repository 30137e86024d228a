// VLayoutGrid: a list box in the layout model of a form (layout object kind
// 37, run-time record kind 22). It owns its design-mode grid view
// (VLayoutGridView) and, for every column, two children: the column's and
// the header's sub-object (VGridSubObject.h), through which the layout model
// reaches each column's and header's properties as it reaches a variable's.
//
// In the layout chunk stream a list box is one run of chunks: its own
// 'GDTL' (the frame part of VLayoutFrame, then the list box's fields), then
// what the view writes and reads ('GRID' and the columns' chunks,
// docs/formats/layout-stream.md). Both stream readers reach it through the
// list box makers (LayoutListBoxMakers, forms/layout/LayoutStream.h) that
// InstallListBoxLayoutObjects fills; the run-time reader turns it into its
// kind-22 record at once (MakeObjectRecord), whose settings block the
// running list box reads (forms/listbox/form/ui/VFormGrid.h).
//
// A compact form's list box item (docs/formats/compact-form.md, opcode 22)
// is read whole (ReadFromBlock): the record's fields and the settings block
// into the view, so a form text's list box written as a stream
// (tools/form/stream) carries all of its settings.
#pragma once

#include "forms/layout/ui/VLayoutFrame.h"
#include "forms/listbox/layout/ui/VLayoutGridView.h"
#include "platform/MacTypes.h"

class VGridFont;

namespace forms {

class VGridSubObject;

// The chunk id of a list box object.
inline constexpr OSType kListBoxObjectChunk = MakeOSType("GDTL");
// The layout object kind of a list box.
inline constexpr SInt16 kListBoxLayoutKind = 37;
// The event mask's byte count 'GDTL' stores (two 32-bit words).
inline constexpr SInt32 kListBoxEventMaskBytes = 8;
// The drop action the record's drag-and-drop properties accept.
inline constexpr UInt32 kListBoxDropAction = 0x400;

class VLayoutGrid : public VLayoutFrame, public VLayoutGridViewOwner {
 public:
  // A view with no parent and this object as owner, sized 0 x 0 (none in a
  // process without the framework); no
  // sub-objects; the program-wide default list box font and format set from
  // the form editor's defaults (SetDefaultFonts, SetDefaultFormat) when the
  // object belongs to a layout a form editor edits.
  explicit VLayoutGrid(Layout* layout = nullptr);
  // The sub-objects of every column, then the frame with the view.
  ~VLayoutGrid() override;
  VLayoutGrid& operator=(const VLayoutGrid&) = delete;

  // ---- The layout object interface.
  SInt16 GetObjectKind() const override { return kListBoxLayoutKind; }
  UInt8 GetRecordKind() const override;
  // 'GDTL', then the view's 'GRID' and column chunks; the sub-objects made
  // for every column read. The first IFF error is answered; kIFFDamaged
  // when the run is cut or out of order (the columns read stay), and for a
  // list box without a view (a process without the framework).
  SInt32 ReadFromIFF(LayoutReadState& state, IFFGroupContext* context) override;
  // The columns take the method ids of their sub-objects, then 'GDTL' and
  // the view's chunks; the first IFF error. kIFFMisuse, writing nothing,
  // for a list box without a view (a process without the framework).
  SInt32 WriteToIFF(LayoutWriteState& state, IFFGroupContext* context) override;
  // The compact item: the bytes used, -1 when it passes the block or is
  // damaged.
  SInt32 ReadFromBlock(const UInt8* data, SInt32 size) override;
  // The kind-22 record with the view's settings block and, when draggable
  // or droppable, its drag-and-drop properties; null when memory is short.
  Handle MakeObjectRecord() override;
  // A copy with a view of its own holding copies of the columns (and their
  // sub-objects) and row arrays; null when memory is short.
  LayoutObject* Clone() const override;
  bool HasListContents() const override { return true; }
  LayoutObject* GetFirstChild() const override { return firstChild_; }

  // ---- The list box's own operations.
  // The frame's (nothing), then every column designed hidden shown again;
  // the change counter raised.
  virtual void RevealHiddenColumns();
  // Inserts count columns at position (held at subObjectColumns + 1) in
  // the view, with their sub-objects; the later sub-objects renumbered.
  // Nothing without a view or a layout, or for position or count <= 0.
  void InsertColumns(SInt32 position, SInt32 count);
  // Deletes the columns position .. position + count - 1 (cut at
  // subObjectColumns) with their sub-objects; the later ones renumbered.
  // Nothing without a view or sub-objects, or past subObjectColumns.
  void DeleteColumns(SInt32 position, SInt32 count);
  // The first column sub-object of the column gets the id.
  void SetColumnMethodId(SInt32 column, SInt16 id);
  // 0: the layout model makes no method for a copied column.
  SInt16 NewColumnMethodId(SInt32 column);
  // DefaultCellFont from the editor's default font (all fields), and
  // DefaultHeaderFont the same at size 11 without style sheet.
  static void SetDefaultFonts(Layout* layout);
  // DefaultCellFormat: empty text and number formats, date, time and
  // picture formats 1, a check box, the false and true texts of 'STR#'
  // 9003 items 1 and 2.
  static void SetDefaultFormat();
  // The form editor's default font of `layout` (its style sheet's font when
  // it names one), or font 1 at 9 points without a layout. Justification 8,
  // 9 and 11 give alignments 1, 2 and 3; every other code 0.
  static void GetEditorDefaultFont(Layout* layout, VGridFont* out);

  VLayoutGridView* GetGridView() const { return gridView; }
  SInt32 GetSubObjectColumns() const { return subObjectColumns; }

  // ---- VLayoutGridViewOwner: the view's design commands reach these.
  void InsertGridColumns(SInt32 position, SInt32 count) override;
  void DeleteGridColumns(SInt32 position, SInt32 count) override;
  SInt16 NewGridColumnMethodId(SInt32 column) override;
  void SetGridColumnMethodId(SInt32 column, SInt16 id) override;
  void InvalidateGridRect(const VRect& rect) override;
  void GetGridVisibleRect(VRect& out) override;

  // The view (also held by VLayoutFrame::view, which owns it).
  VLayoutGridView* gridView = nullptr;
  // The columns whose sub-object pairs exist.
  SInt32 subObjectColumns = 0;
  // The character set code of the list box's text.
  SInt32 textEncoding = 0;

 protected:
  // The frame part; no view, no sub-objects (Clone makes them).
  VLayoutGrid(const VLayoutGrid& other);

 private:
  // 'GDTL' after the frame part (fields 9 to 16), each optional group
  // while bytes remain.
  SInt32 ReadOwnFields(ChunkBodyReader& in);
  void WriteOwnFields(ChunkBodyWriter& out) const;
  // The column and header sub-objects of `column`, appended.
  void AppendSubObjects(SInt32 column);
  void AppendChild(LayoutObject* child);
  void RemoveChild(LayoutObject* child);

  LayoutObject* firstChild_ = nullptr;
  LayoutObject* lastChild_ = nullptr;
};

// Fills (on) or empties the list box makers of the layout stream readers
// and of the layout editor's compact reader (the 'GDTL' maker): called from
// app/FormsRuntimeServices.cpp before any form is read, and by tests.
void InstallListBoxLayoutObjects(bool on);

}  // namespace forms
