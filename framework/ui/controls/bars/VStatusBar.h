// VStatusBar: the strip along the bottom edge of a dock view that shows
// status items in one line, some from the left edge and, after an 'XTAB'
// entry of its 'XBAR' resource, the rest from the right edge inward. It
// reads only the shown flag and the item list of that format, takes no
// clicks and never docks, drags or floats; the dock view keeps it at the
// bottom with its own height and draws it last.
#pragma once

#include "framework/core/VChainListOf.h"
#include "framework/ui/views/VView.h"

class VDockView;
class VPainter;
class VResourceFile;

// The look colour of the line along the top edge.
constexpr SInt32 kStatusBarLineColor = 21;
// The height of the tallest item when the resource is missing, and the
// space the bar adds to it.
constexpr SInt32 kStatusBarEmptyItemHeight = 21;
constexpr SInt32 kStatusBarExtraHeight = 5;

class VStatusBar : public VView {
 public:
  // Built from the 'XBAR' id of the file; it replaces (and deletes) the dock
  // view's status bar and lays the dock view out.
  VStatusBar(VDockView* dock, VPainter* painter, VResourceFile* file, SInt16 id);
  ~VStatusBar() override;

  // -- VFrame slots replaced --
  void ResizeTo(SInt32 width, SInt32 height, bool redraw) override;
  void Draw(VPainter* painter) override;
  // The bar and its items take no clicks: handled, nothing done.
  bool DispatchClick(VClic* clic) override;
  // -- VView slot replaced --
  void RemoveChild(VFrame* child) override;

  // Writes the shown state into flags bit 7 of the bar's 'XBAR' of the file
  // (nothing when it is missing).
  void SaveState(VResourceFile* file);
  // Places the items: the left ones from 4, the right ones ending 4 pixels
  // from the edge (20 when the bar touches the window's size box).
  void Arrange();

  const VChainListPtrOf<VObject*>& GetLeftItems() const { return leftItems; }
  const VChainListPtrOf<VObject*>& GetRightItems() const { return rightItems; }

 private:
  VChainListPtrOf<VObject*> leftItems;
  VChainListPtrOf<VObject*> rightItems;
};
