// VLayoutGridView: the grid view of a list box in the form's layout (design
// mode), and the list box's run of chunks in the layout stream.
//
// WriteChunks and ReadChunks carry the 'GRID' chunk, the list box's own
// 'GFON'/'GCLR' pair and, per column, 'GFON' (header font), 'GHDR', 'GFON'
// (cell font), 'GFOR', 'GCLR', 'GVDT' (only with an array) and 'GCLM'
// (docs/formats/layout-stream.md). They are distinct from the settings
// stream the view inherits (ReadFromStream/WriteToStream), which is the
// run-time record's form of the same settings.
//
// The view keeps each column's designed visibility (the column's
// designVisible, what the running form shows) apart from its displayed
// visibility: while showHiddenColumns is set the editor still displays the
// columns designed hidden.
#pragma once

#include "forms/listbox/ui/VGridView.h"

class VCommand;
class VLayoutGridViewOwner;

namespace forms {
struct IFFGroupContext;
class Layout;
}  // namespace forms

// What the design-mode view asks of the list box object that owns it
// (VLayoutGrid). Every member has a body that stands for "no layout
// object": no column is inserted or deleted, no method id is given, nothing
// is invalidated, the visible rectangle stays empty.
class VLayoutGridViewOwner {
 public:
  VLayoutGridViewOwner() = default;
  virtual ~VLayoutGridViewOwner();
  VLayoutGridViewOwner(const VLayoutGridViewOwner&) = delete;
  VLayoutGridViewOwner& operator=(const VLayoutGridViewOwner&) = delete;

  // The layout object's column operations (with their sub-objects).
  virtual void InsertGridColumns(SInt32 position, SInt32 count);
  virtual void DeleteGridColumns(SInt32 position, SInt32 count);
  // The method id a copy of the column takes (0: a copied column has no
  // method), and giving the column and its sub-object that id.
  virtual SInt16 NewGridColumnMethodId(SInt32 column);
  virtual void SetGridColumnMethodId(SInt32 column, SInt16 id);
  // The rectangle (view coordinates already moved by the view's position)
  // redrawn in the layout window.
  virtual void InvalidateGridRect(const VRect& rect);
  // The list box's visible rectangle in the layout window.
  virtual void GetGridVisibleRect(VRect& out);
};

class VLayoutGridView : public VGridView {
 public:
  // The design commands' numbers (GetCommand, HandleMessage).
  enum DesignCommand : SInt32 {
    kCommandFirst = 100,
    kCommandInsertColumn = 101,
    kCommandDuplicateColumn = 102,
    kCommandDeleteColumn = 103,
    kCommandShowHiddenColumns = 104,
    kCommandLast = 104,
  };
  // The pendingActions bit asking IdleTree for a redraw.
  static constexpr SInt32 kPendingRedraw = 0x10;

  // owner (not owned; null: none) is the layout object.
  VLayoutGridView(VView* parent, VLayoutGridViewOwner* owner);
  // The auxiliary object, the commands, then the grid view.
  ~VLayoutGridView() override;

  // -- the layout stream --
  // 'GRID', the list box's 'GFON' and 'GCLR', then every column's chunks;
  // 0, or the first IFF error, after which nothing more is written.
  SInt32 WriteChunks(forms::IFFGroupContext* context);
  // Positioned in the 'GRID' chunk of context: reads it and the chunks
  // after it. Every IFF error stops at once; the columns read stay.
  SInt32 ReadChunks(forms::Layout* layout, forms::IFFGroupContext* context);

  // The settings of a duplicated layout object.
  void CopySettingsFrom(VLayoutGridView* source);
  // Null toggles.
  void SetShowHiddenColumns(const UInt8* value);
  bool GetShowHiddenColumns() const { return fShowHiddenColumns != 0; }

  // -- VGridView and frame slots --
  SInt32 HandleMessage(VFrame* sender, SInt32 message, intptr_t param) override;
  void IdleTree(bool eventPending) override;
  void InvalidateShape(VShape* shape) override;
  void InvalidateOwnerRect(VRect& rect) override;
  void GetVisibleRect(VRect& out) override;
  SInt32 GetLastVisibleColumn() override;
  void SetColumnVisible(SInt32 column, bool visible) override;
  using VGridView::SetColumnVisible;
  bool GetColumnVisible(SInt32 column) override;
  bool IsDesignView() const override;
  // 100 to 104: the design commands; null otherwise.
  VCommand* GetCommand(SInt32 number) const;
  // The layout editor handles clicks on the object: nothing here.
  void ClickBody(VCellScrolledView* view, SInt32 column, SInt32 row, VClic* click) override;
  void ClickColumnHeader(VCellScrolledView* view, SInt32 column, SInt32 row, VClic* click) override;
  // The column draws the cell with its design flag as the selected state
  // (false past the flags' count); the header with its pressed flag.
  void DrawBodyCell(VPainter* painter, VRegion* region, VCellScrolledView* pane, SInt32 column,
                    SInt32 row, SInt32 left, SInt32 top, SInt32 width, SInt32 height,
                    bool currentPane, SInt16 pass, bool zoomed) override;
  void DrawColumnHeaderCell(VPainter* painter, VRegion* region, VCellScrolledView* pane,
                            SInt32 column, SInt32 left, SInt32 top, SInt32 width, SInt32 height,
                            SInt16 pass, bool zoomed) override;

  VLayoutGridViewOwner* GetLayoutOwner() const { return fLayoutOwner; }
  void SetLayoutOwner(VLayoutGridViewOwner* owner) { fLayoutOwner = owner; }
  // The view takes the object over (null: none), deleting the previous one.
  void AdoptAuxiliaryObject(VObject* object);
  VObject* GetAuxiliaryObject() const { return fAuxiliaryObject; }
  // The view takes the command over for number (100 to 104; others are
  // deleted at once).
  void AdoptCommand(SInt32 number, VCommand* command);

 private:
  // Reading's last steps: the column flags sized and cleared, the layouts,
  // the right gadget.
  void FinishColumns();

  VObject* fAuxiliaryObject = nullptr;
  VCommand* fDesignCommands[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
  VLayoutGridViewOwner* fLayoutOwner = nullptr;
  UInt8 fShowHiddenColumns = 1;
};
