#include "framework/ui/controls/menus/VMenuItem.h"

#include "framework/core/VString.h"
#include "framework/system/VIcon.h"
#include "framework/system/VResourceFile.h"
#include "framework/ui/controls/VMenu.h"
#include "framework/ui/views/VCommand.h"
#include "framework/ui/views/VPainter.h"

bool VMenuObject::IsMenuItem() { return false; }

VMenuItem::VMenuItem(VMenu* menu, SInt32 commandNumber, SInt16 position) : VMenuObject(menu) {
  if (!menu) return;
  menu->InsertItem(this, position);
  fCommand = menu->FindCommand(commandNumber);
}

VMenuItem::~VMenuItem() {
  if (fMenu) fMenu->RemoveItem(this);
}

bool VMenuItem::IsMenuItem() { return true; }
bool VMenuItem::HasSubMenu() { return false; }
bool VMenuItem::IsSeparator() { return false; }
bool VMenuItem::HasIcon() { return false; }
bool VMenuItem::HasText() { return false; }

SInt16 VMenuItem::Measure(VPainter*, SInt16 defaultHeight, SInt16* markWidth, SInt16* textWidth,
                          SInt16* keyWidth, SInt16* keyGlyphWidth) {
  fHeight = defaultHeight;
  *markWidth = *textWidth = *keyWidth = *keyGlyphWidth = 0;
  return fHeight;
}

void VMenuItem::Draw(VPainter*, bool, SInt16, SInt16, SInt16, SInt16, SInt16) {}

void VMenuItem::GetText(VString& out) { out.SetLength(0); }

void VMenuItem::SetLook(SInt16 look) { fLook = look; }

SInt32 VMenuItem::GetCommandNumber() const { return fCommand ? fCommand->GetNumber() : 0; }

bool VMenuItem::DrawsEnabled() const {
  return fCommand && fMenu && fEnabled && fCommand->IsEnabled();
}

void VMenuItem::ForgetCommand(const VCommand* command) {
  if (fCommand == command) fCommand = nullptr;
}

VMenuItemLine::VMenuItemLine(VMenu* menu, SInt16 position) : VMenuItem(menu, 0, position) {
  fEnabled = false;
}

bool VMenuItemLine::IsSeparator() { return true; }

SInt16 VMenuItemLine::Measure(VPainter*, SInt16 defaultHeight, SInt16* markWidth, SInt16* textWidth,
                              SInt16* keyWidth, SInt16* keyGlyphWidth) {
  fHeight = SInt16(defaultHeight / 2);
  *markWidth = *textWidth = *keyWidth = *keyGlyphWidth = 0;
  return fHeight;
}

void VMenuItemLine::Draw(VPainter*, bool, SInt16, SInt16, SInt16, SInt16, SInt16) {}

VMenuItemText::VMenuItemText(VMenu* menu, SInt32 commandNumber, VResourceFile* file,
                             ConstStr255Param text, SInt16 iconID, bool checkable, SInt16 position)
    : VMenuItem(menu, commandNumber, position) {
  fCheckable = checkable;
  (void)file;
  (void)text;
  (void)iconID;
}

VMenuItemText::VMenuItemText(VMenu* menu, SInt32 commandNumber, const VString& text, VIcon* icon)
    : VMenuItem(menu, commandNumber, 0), fIcon(icon) {
  fText.AssignString(text);
}

VMenuItemText::~VMenuItemText() { delete fIcon; }

bool VMenuItemText::HasIcon() { return fIcon != nullptr; }
bool VMenuItemText::HasText() { return true; }

SInt16 VMenuItemText::Measure(VPainter* painter, SInt16 defaultHeight, SInt16* markWidth,
                              SInt16* textWidth, SInt16* keyWidth, SInt16* keyGlyphWidth) {
  return VMenuItem::Measure(painter, defaultHeight, markWidth, textWidth, keyWidth, keyGlyphWidth);
}

void VMenuItemText::Draw(VPainter*, bool, SInt16, SInt16, SInt16, SInt16, SInt16) {}

void VMenuItemText::GetText(VString& out) { out.AssignString(fText); }

SInt16 VMenuItemText::GetContentWidth(VPainter*) { return 0; }

void VMenuItemText::DrawContent(VPainter*, bool, SInt16, SInt16, SInt16, SInt16, SInt16) {}

UInt16 VMenuItemText::GetMark(const VValue*, const VValue*, SInt32) { return kMenuGlyphNone; }

UInt16 VMenuItemText::GetCurrentMark() { return kMenuGlyphNone; }

VMenuItemName::VMenuItemName(VMenu* menu, SInt32 commandNumber, VResourceFile* file,
                             ConstStr255Param text, SInt16 iconID, bool checkable, SInt16 position)
    : VMenuItemText(menu, commandNumber, file, text, iconID, checkable, position) {}

void VMenuItemName::GetText(VString& out) {
  if (fCommand)
    fCommand->GetName(out);
  else
    out.SetLength(0);
}
