// The line-width chooser: its width menu, read from an 'XMNU' resource and
// shared with its copies, and the width chosen in it.
#include <algorithm>

#include "framework/ui/controls/ControlsState.h"
#include "framework/ui/controls/controls/VMenuChooser.h"
#include "framework/ui/controls/menus/VMenuItem.h"
#include "framework/ui/controls/menus/VTextMenu.h"
#include "framework/ui/views/VPainter.h"

// The base constructor runs first, since the menu id and the command used here are inherited
// members.
VLineWidthChooser::VLineWidthChooser(VView* parent, VPainter* painter, VResourceFile* file,
                                     SInt16 resourceId, SInt32 commandOverride)
    : VMenuChooser(parent, painter, file, resourceId, commandOverride) {
  // The menu's own command is the resource's.
  widthMenu = new VTextMenu(this, painter, 0, file, menuId);
  ownsWidthMenu = true;
  // A bound command without a value starts at width 1, so the swatch has a line to draw.
  if (command && command->IsValueNull()) command->SetLongValue(nullptr, 1, kInvalPending);
  // Finds the first item with tag 0 and keeps its text, which DrawSwatch shows for a width of 0 or
  // less. Items count from 1.
  for (SInt16 i = 1; i <= widthMenu->GetItemCount(); ++i) {
    VMenuItem* item = widthMenu->GetItemAt(i);
    if (!item) break;
    if (item->GetTag() == 0) {
      VStr<255> text;
      item->GetText(text);
      noneLabel.AssignString(text);
      break;
    }
  }
}

VLineWidthChooser::VLineWidthChooser(VView* parent, SInt32 commandNumber)
    : VMenuChooser(parent, commandNumber) {}

VLineWidthChooser::~VLineWidthChooser() { DropWidthMenu(); }

// Gives up this chooser's one reference. The field is cleared before Release, so nothing run by
// the release can reach the menu through it, and a second call does nothing.
void VLineWidthChooser::DropWidthMenu() {
  if (!widthMenu) return;
  if (Controls().poppedUpWidthMenu == widthMenu) Controls().poppedUpWidthMenu = nullptr;
  // Copies may still hold the menu: it must not reach this chooser again.
  if (widthMenu->GetOwnerFrame() == this) widthMenu->SetOwnerFrame(nullptr);
  VTextMenu* held = widthMenu;
  widthMenu = nullptr;
  held->Release();
}

void VLineWidthChooser::DrawSwatch(VPainter* painter, const VRect& rect) {
  if (HasNoValue()) {
    painter->FillRectChecker(rect);
    return;
  }
  // Reading the command without a test relies on HasNoValue being true for an unbound chooser.
  const SInt32 v = command->GetLongValue();
  if (v <= 0) {
    DrawSwatchText(painter, rect, noneLabel);
    return;
  }
  // The line stays within the swatch: a width of 20 in a rectangle 12 high is drawn 10 thick,
  // centred 6 below the top.
  painter->SetLineWidth(std::min<SInt32>(v, rect.GetHeight() - 2));
  painter->SetLineColor(kChooserSwatchColor);
  const SInt32 y = rect.GetTop() + rect.GetHeight() / 2;
  painter->DrawLine(rect.GetLeft(), y, rect.GetLeft() + rect.GetWidth() - 1, y);
}

// An item's tag is its width, while the menu's own command takes an item's command number. The
// loop translates one into the other before the menu opens; a width that no item has sets 0.
bool VLineWidthChooser::Click(VClic*) {
  if (!command || !commandEnabled || !widthMenu || !widthMenu->GetCommand()) return true;
  const SInt32 width = command->GetLongValue();
  VMenuItem* current = nullptr;
  for (SInt16 i = 1; i <= widthMenu->GetItemCount() && !current; ++i) {
    VMenuItem* item = widthMenu->GetItemAt(i);
    if (!item) return true;
    if (item->GetTag() == width) current = item;
  }
  widthMenu->GetCommand()->SetLongValue(nullptr, current ? current->GetCommandNumber() : 0,
                                        kInvalPending);
  // The menu and this chooser may go with the choice: the menu is held,
  // and the chooser's fields are not touched after.
  VTextMenu* menu = widthMenu;
  menu->Retain();
  // The previous pointer is put back afterwards, so a pop-up opened inside another leaves the
  // outer one's mark intact.
  VMenu* outer = Controls().poppedUpWidthMenu;
  Controls().poppedUpWidthMenu = menu;
  PopUpBelow(menu);
  Controls().poppedUpWidthMenu = outer;
  menu->Release();
  return true;
}

// Turns a choice in the width menu into a new command value. It counts as one only with no sender,
// a positive message, a param below the limit and this menu marked by Click. The mark names the
// menu, not the chooser clicked, so another chooser sharing that menu passes the test too.
SInt32 VLineWidthChooser::HandleMessage(VFrame* sender, SInt32 message, intptr_t param) {
  const bool fromWidthMenu = !sender && widthMenu && Controls().poppedUpWidthMenu == widthMenu;
  if (!fromWidthMenu || param >= kFirstNonWidthParam || message <= 0)
    return VMenuChooser::HandleMessage(sender, message, param);
  if (command) {
    command->SetLongValue(this, SInt32(param), kInvalPending);
    Invalidate(kInvalNow);
    // The menu's message is replaced by the command's number, with this chooser as the sender.
    return VMenuChooser::HandleMessage(this, command->GetNumber(), 0);
  }
  return VMenuChooser::HandleMessage(sender, message, param);
}

VFrame* VLineWidthChooser::Clone(VView* newParent, SInt32 options) {
  // This constructor makes no width menu; CopyFrom supplies the shared one.
  auto* copy = new VLineWidthChooser(newParent, GetCommandNumber());
  copy->CopyFrom(newParent, *this, options);
  return copy;
}

void VLineWidthChooser::CopyFrom(VView* newParent, const VFrame& source, SInt32 options) {
  VMenuChooser::CopyFrom(newParent, source, options);
  const auto* chooser = dynamic_cast<const VLineWidthChooser*>(&source);
  // Leaving when both hold the same menu keeps the reference count unchanged. Past this point the
  // menus differ, so dropping the old one cannot delete the one about to be retained.
  if (!chooser || chooser->widthMenu == widthMenu) return;
  DropWidthMenu();
  widthMenu = chooser->widthMenu;
  if (widthMenu) widthMenu->Retain();
  ownsWidthMenu = false;
}
