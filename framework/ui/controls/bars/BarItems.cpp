/*
 * Turns one entry of a bar's item list into a control of that bar. The kind picks the class to
 * construct, and the set decides about two of the choosers and about unlisted kinds, which a tool
 * bar hands on to its dock view. Callers must expect null, since some kinds make no item.
 */
#include "framework/ui/controls/bars/BarItems.h"

#include "framework/ui/controls/bars/BarResources.h"
#include "framework/ui/controls/bars/VDockView.h"
#include "framework/ui/controls/bars/VSpace.h"
#include "framework/ui/controls/controls/VCheckBox.h"
#include "framework/ui/controls/controls/VEditBox.h"
#include "framework/ui/controls/controls/VIconControl.h"
#include "framework/ui/controls/controls/VKeyListener.h"
#include "framework/ui/controls/controls/VMenuButton.h"
#include "framework/ui/controls/controls/VMenuChooser.h"
#include "framework/ui/controls/controls/VPushButton.h"
#include "framework/ui/controls/controls/VTextBox.h"
#include "framework/ui/controls/controls/VTextDropDown.h"

VFrame* MakeBarItem(VView* bar, VPainter* painter, VResourceFile* file, OSType kind, SInt16 id,
                    BarItemSet set) {
  const bool toolBar = set == BarItemSet::kToolBar;
  switch (kind) {
    case kBarItemButton: {
      auto* button = new VPushButton(bar, painter, file, id, 0);
      button->SetRollover(true);
      return button;
    }
    case kBarItemCheckBox: return new VCheckBox(bar, painter, file, id, 0);
    case kBarItemMenuButton: return new VMenuButton(bar, painter, file, id, 0);
    case kBarItemEditBox: return new VEditBox(bar, painter, file, id, 0);
    case kBarItemDropDown: return new VTextDropDown(bar, painter, file, id, 0);
    case kBarItemIcon: return new VIconControl(bar, painter, file, id, 0);
    case kBarItemTextBox: return new VTextBox(bar, painter, file, id, 0);
    case kBarItemKeyState: return new VKeyListener(bar, painter, file, id, 0);
    case kBarItemColorChooser: return new VColorChooser(bar, painter, file, id, 0);
    // In a status bar this kind ends here with null, as the line-width chooser does below.
    case kBarItemPatternChooser:
      return toolBar ? new VPatternChooser(bar, painter, file, id, 0) : nullptr;
    case kBarItemLineWidthChooser:
      return toolBar ? new VLineWidthChooser(bar, painter, file, id, 0) : nullptr;
    case kBarItemSpace: return new VSpace(bar, true);
    case kBarItemBlankSpace: return new VSpace(bar, false);
    // Returning here instead of breaking keeps a tool bar from offering these two to the dock
    // view's factory as unknown kinds.
    case kBarItemGroup:
    case kBarItemTab: return nullptr;
    default: break;
  }
  // A kind the table does not know: a tool bar asks its dock view.
  if (!toolBar) return nullptr;
  // The cast gives null when the bar has no parent or one of another class, and the result is then
  // null too.
  auto* dock = dynamic_cast<VDockView*>(bar->GetParent());
  return dock ? dock->NewToolBarItem(bar, painter, file, kind, id) : nullptr;
}
