// Test support: a grid view that draws its cells and headers as the
// run-time list box view will, and its header strip and body drawn into an
// offscreen world as its pane lays them out. Header only: linked into tests
// alone (the list box's tests and the server's end to end).
#pragma once

#include <memory>
#include <utility>

#include "forms/listbox/VGridVarData.h"
#include "forms/listbox/ui/VGridColumn.h"
#include "forms/listbox/ui/VGridHeader.h"
#include "forms/listbox/ui/VGridView.h"
#include "framework/core/VValue.h"
#include "framework/ui/controls/cells/VCellScrolledView.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/splitters/VSplittedPane.h"
#include "platform/draw/QuickDraw.h"

namespace listbox::test {

// A row is selected when its element of the selection array is true; with
// design set the view answers as the design-mode view.
class DrawingGridView : public VGridView {
 public:
  using VGridView::VGridView;
  void DrawBodyCell(VPainter* painter, VRegion*, VCellScrolledView*, SInt32 column, SInt32 row,
                    SInt32 left, SInt32 top, SInt32 width, SInt32 height, bool, SInt16,
                    bool) override {
    if (VGridColumn* record = GetGridColumn(column))
      record->DrawCell(this, painter, column, row, left, top, width, height, IsRowSelected(row));
  }
  void DrawColumnHeaderCell(VPainter* painter, VRegion*, VCellScrolledView*, SInt32 column,
                            SInt32 left, SInt32 top, SInt32 width, SInt32 height, SInt16,
                            bool) override {
    if (VGridHeader* header = GetGridHeader(column))
      header->Draw(this, painter, column, left, top, width, height, false, !design, true);
  }
  bool IsDesignView() const override { return design; }
  bool IsRuntimeView() const override { return !design; }
  bool IsRowSelected(SInt32 row) const {
    VGridVarData* selection = GetSelectionArray();
    if (!selection) return false;
    std::unique_ptr<VValue> value(selection->GetValue(row));
    return value && value->GetValueKind() == kValueKindBoolean && value->GetBoolean();
  }
  bool design = false;
};

// Binds the column to the array of that name and scope, of the column type.
inline void BindGridColumn(VGridView* view, SInt32 column, const char* name, UInt8 type,
                           SInt32 scope = 1) {
  auto* data = new VGridVarData;
  VStr<31> text(name);
  data->SetArrayName(text);
  data->SetArrayType(type);
  Str255 ref;
  text.ToPString(ref, 31, kCharSetMacRoman);
  data->SetVariableRef(ref, scope);
  view->GetGridColumn(column)->AdoptData(data);
}

// The view's header strip and body drawn into world (as large as the
// view), the header on top.
inline void DrawGridInto(VGridView* view, GWorldPtr world) {
  VPainter painter(world, true);
  VSplittedPane* pane = view->GetCurrentPane();
  auto* strip = dynamic_cast<VCellScrolledView*>(pane->GetSideFrame(VViewSplitter::kTopFrame));
  VCellScrolledView* body = VCellView::GetBodyView(pane);
  const SInt32 top = strip && strip->IsVisible() ? strip->GetHeight() : 0;
  for (const auto& [part, v] : {std::pair{strip, SInt32(0)}, std::pair{body, top}}) {
    if (!part || (part == strip && top == 0)) continue;
    painter.PushOrigin(0, v);
    painter.SaveClip(false);
    painter.ClipToRect(VRect(0, 0, part->GetWidth(), part->GetHeight()), false);
    part->DrawCells(&painter, nullptr);
    painter.RestoreClip();
    painter.PopOrigin();
  }
}

}  // namespace listbox::test
