/*
 * Shows a command's colour or pattern as a swatch on a button and pops up a menu to change it. The
 * base constructor takes place, size, command and icon from a record. Draw then paints the button
 * and any icon and calls the subclass's DrawSwatch, which reads the command's value afresh, so no
 * chooser keeps a value of its own. Click makes a menu for the same command number and drops its
 * reference once the pop-up call returns. Clone binds a new chooser to the command and lets
 * CopyFrom share the icon, which stays the source's to delete.
 */
#include "framework/ui/controls/controls/VMenuChooser.h"

#include "framework/core/VValueMultiple.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VIcon.h"
#include "framework/system/VResourceFile.h"
#include "framework/ui/controls/menus/VColorMenu.h"
#include "framework/ui/controls/menus/VPatternMenu.h"
#include "framework/ui/views/VPainter.h"
#include "platform/Endian.h"

namespace {

// The swatch's text and line.
constexpr SInt32 kSwatchFont = 5;
constexpr SInt32 kSolidFillPattern = 6;
// The margins of the swatch and of the icon in the button.
constexpr SInt32 kSwatchInset = 3;
constexpr SInt32 kIconInset = 2;

// The 'XCCH' record.
struct ChooserRecord {
  // Filled field by field, not laid over the bytes: the record is big-endian, and its bytes 20 and
  // 21 have no field here.
  SInt32 command, left, top, width, height;
  SInt16 iconId, menuId;
};

// Fills the output only when it answers true. Once the handle is found, every path releases it,
// and the lock is undone first.
bool ReadChooserRecord(VResourceFile* file, SInt16 id, ChooserRecord& out) {
  Handle record = file->GetResource(kMenuChooserRecordType, id, nullptr);
  if (!record) return false;
  bool found = false;
  // The last read ends at byte 26, so the size has to be checked before any field is read.
  if (file->GetResourceSize(record) >= kMenuChooserRecordSize) {
    if (const auto* bytes = static_cast<const UInt8*>(file->LockResource(record))) {
      out.command = SInt32(platform::ReadBE32(bytes));
      out.left = SInt32(platform::ReadBE32(bytes + 4));
      out.top = SInt32(platform::ReadBE32(bytes + 8));
      out.width = SInt32(platform::ReadBE32(bytes + 12));
      out.height = SInt32(platform::ReadBE32(bytes + 16));
      out.iconId = SInt16(platform::ReadBE16(bytes + 22));
      out.menuId = SInt16(platform::ReadBE16(bytes + 24));
      found = true;
      file->UnlockResource(record);
    }
  }
  file->ReleaseResource(record);
  return found;
}

}  // namespace

// ---- the base ----

VMenuChooser::VMenuChooser(VView* parent, SInt32 commandNumber) : VControl(parent, commandNumber) {}

VMenuChooser::VMenuChooser(VView* parent, VPainter* painter, VResourceFile* file, SInt16 resourceId,
                           SInt32 commandOverride)
    : VControl(parent, commandOverride) {
  // Leaves the size, the place and the override's command as VControl set them.
  if (resourceId == 0 || !file) return;
  ChooserRecord record{};
  if (!ReadChooserRecord(file, resourceId, record)) {
    MoveTo(0, 0, true);
    ResizeTo(kMenuChooserDefaultSide, kMenuChooserDefaultSide, true);
    return;
  }
  // The override wins: the record's command counts only when the override is 0.
  if (commandOverride == 0 && record.command != 0) SetCommand(record.command);
  SInt32 width = record.width, height = record.height;
  if (record.iconId != 0) {
    // The file's icon, else the application's (VIcon looks there next).
    icon = new VIcon(painter, file, record.iconId);
    ownsIcon = true;
    // Room for the icon and a swatch 2 narrower than it. For a 20 x 12 icon the chooser is 46 x
    // 16, and GetSwatchRect gives left 25, width 46 - 25 - 3 = 18 and height 10.
    if (width == 0) width = icon->GetWidth() * 2 + 6;
    // Replaces even a height the record gives; the 4 is kIconInset above and below the icon.
    height = icon->GetHeight() + 4;
  }
  menuId = record.menuId;
  MoveTo(record.left, record.top, true);
  ResizeTo(width, height, true);
}

VMenuChooser::~VMenuChooser() {
  // A clone holds the same pointer with ownsIcon false, so the icon is deleted once.
  if (ownsIcon) delete icon;
  icon = nullptr;
}

bool VMenuChooser::CanBecomeTarget() { return false; }

bool VMenuChooser::HasNoValue() const { return !command || command->IsValueNull(); }

VRect VMenuChooser::GetSwatchRect() const {
  if (!icon)
    return VRect(kSwatchInset, kSwatchInset, fWidth - 2 * kSwatchInset, fHeight - 2 * kSwatchInset);
  const SInt32 left = icon->GetWidth() + 5;
  return VRect(left, kSwatchInset, fWidth - left - kSwatchInset, fHeight - 2 * kSwatchInset);
}

void VMenuChooser::Draw(VPainter* painter) {
  if (!painter) return;
  DrawBox(painter, kBoxChooserButton, kBoxStateOff, nullptr, nullptr);
  if (!command) return;
  const VRect swatch = GetSwatchRect();
  if (!icon) {
    DrawSwatch(painter, swatch);
    return;
  }
  icon->SetPosition(kIconInset, kIconInset);
  painter->DrawColorIcon(icon, commandEnabled ? VPainter::kIconNormal : VPainter::kIconDimmed);
  DrawSwatch(painter, swatch);
  // Drawn after the swatch, so that the fill does not cover the frame.
  DrawBox(painter, kBoxChooserSwatchFrame, kBoxStateOff, nullptr, &swatch);
}

void VMenuChooser::DrawSwatchText(VPainter* painter, const VRect& rect, const VString& text) {
  painter->PushFont();
  painter->SetSystemFont(kSwatchFont);
  painter->SetTextColor(kChooserSwatchColor);
  painter->DrawTextBox(text, 0, 1, rect, false);
  painter->PopFont();
}

// Turns the chooser's origin into screen coordinates and adds its height, so the menu's corner
// meets the button's lower left.
void VMenuChooser::PopUpBelow(VMenu* menu) {
  SInt32 h = 0, v = 0;
  GetScreenOrigin(&h, &v);
  menu->PopUpAt(h, v + fHeight, false);
}

void VMenuChooser::CopyFrom(VView* newParent, const VFrame& source, SInt32 options) {
  VControl::CopyFrom(newParent, source, options);
  const auto* chooser = dynamic_cast<const VMenuChooser*>(&source);
  if (!chooser) return;
  // An icon this chooser made has to go before the pointer is overwritten, or it would leak.
  if (ownsIcon) delete icon;
  // The source keeps its icon: it must outlive the copy.
  icon = chooser->icon;
  ownsIcon = false;
  menuId = chooser->menuId;
}

// ---- colours ----

VColorChooser::VColorChooser(VView* parent, VPainter* painter, VResourceFile* file,
                             SInt16 resourceId, SInt32 commandOverride)
    : VMenuChooser(parent, painter, file, resourceId, commandOverride) {}

VColorChooser::VColorChooser(VView* parent, SInt32 commandNumber)
    : VMenuChooser(parent, commandNumber) {}

void VColorChooser::DrawSwatch(VPainter* painter, const VRect& rect) {
  if (HasNoValue()) {
    painter->FillRectChecker(rect);
    return;
  }
  const UInt32 v = UInt32(command->GetLongValue());
  // A high byte that is not 0 marks an index: 0xFF000003 shows the text of entry 3. If the target
  // has only two entries, or is no VValueMultiple, the low 24 bits are painted as a colour
  // instead, here 0x000003, a very dark red.
  if (v >> 24 != 0) {
    // An entry of the command's target, by its 1-based index.
    const SInt32 index = SInt32(v & 0x00FFFFFF);
    const auto* target = dynamic_cast<const VValueMultiple*>(command->GetTarget());
    if (target && index >= 1 && target->GetCount() >= index) {
      VStr<255> text;
      target->GetFormattedString(text, nullptr, index);
      DrawSwatchText(painter, rect, text);
      return;
    }
  }
  painter->SetFillColorRGB(PainterColor(v & 0x00FFFFFF));
  painter->FillRect(rect);
}

// Answers true even when there is no command or it is disabled and nothing pops up.
bool VColorChooser::Click(VClic*) {
  if (!command || !commandEnabled) return true;
  auto* menu = new VColorMenu(this, command->GetNumber());
  menu->SetSmall(true);
  PopUpBelow(menu);
  menu->Release();
  return true;
}

VFrame* VColorChooser::Clone(VView* newParent, SInt32 options) {
  auto* copy = new VColorChooser(newParent, GetCommandNumber());
  copy->CopyFrom(newParent, *this, options);
  return copy;
}

// ---- patterns ----

VPatternChooser::VPatternChooser(VView* parent, VPainter* painter, VResourceFile* file,
                                 SInt16 resourceId, SInt32 commandOverride)
    : VMenuChooser(parent, painter, file, resourceId, commandOverride) {
  (void)ReadMenuPatterns(Framework().resFile, 0x7FFF, &patterns);
}

// CopyFrom does not carry the patterns over, so a clone gets its list by reading it here.
VPatternChooser::VPatternChooser(VView* parent, SInt32 commandNumber)
    : VMenuChooser(parent, commandNumber) {
  (void)ReadMenuPatterns(Framework().resFile, 0x7FFF, &patterns);
}

void VPatternChooser::DrawSwatch(VPainter* painter, const VRect& rect) {
  // 0 stands in for a missing value and falls through to the checkerboard below.
  const SInt32 v = HasNoValue() ? 0 : command->GetLongValue();
  if (v == 1) {
    VStr<255> none;
    if (VResourceFile* file = Framework().resFile) file->GetString(none, kNoPatternStringId, 0);
    DrawSwatchText(painter, rect, none);
    return;
  }
  // No value, and a value outside the list, show no pattern.
  if (v < 2 || v - 2 >= SInt32(patterns.size())) {
    painter->FillRectChecker(rect);
    return;
  }
  painter->SetBackColor(0);
  painter->EraseRect(rect);
  painter->SetFillColor(kChooserSwatchColor);
  // Value 2 is the first pattern, at index 0, so value 5 takes index 3. The range test above keeps
  // v - 2 from being negative or past the end.
  painter->SetFillPatternData(patterns[size_t(v - 2)]);
  painter->SetLineColor(kChooserSwatchColor);
  painter->SetLineWidth(1);
  painter->DrawRect(rect);
  // The pattern data set above would otherwise stay in the painter for later fills.
  painter->SetFillPattern(kSolidFillPattern);
}

bool VPatternChooser::Click(VClic*) {
  if (!command || !commandEnabled) return true;
  auto* menu = new VPatternMenu(this, command->GetNumber());
  menu->SetSmall(true);
  PopUpBelow(menu);
  menu->Release();
  return true;
}

VFrame* VPatternChooser::Clone(VView* newParent, SInt32 options) {
  auto* copy = new VPatternChooser(newParent, GetCommandNumber());
  copy->CopyFrom(newParent, *this, options);
  return copy;
}
