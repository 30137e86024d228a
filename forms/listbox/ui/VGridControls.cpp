/*
 * Draws and operates the controls inside list box cells: a check box with two or three states, and
 * a drop-down arrow with its pop-up list. Each takes its box from the view's rectangle and its
 * state from the view's command; when activated it writes the new value to the command first and
 * then sends a message through the view. For the drop-down, Activate sizes the list, lets it
 * track, returns the focus and passes the chosen row to EndTracking. The rows are the array held
 * as the command's target, whose current element marks the selected row while the list is open.
 */
#include "forms/listbox/ui/VGridControls.h"

#include <algorithm>

#include "forms/listbox/ui/GridDefaults.h"
#include "forms/listbox/ui/VGridColumn.h"
#include "forms/listbox/ui/VGridFormat.h"
#include "framework/core/VArrayValue.h"
#include "framework/core/VBoolean.h"
#include "framework/core/VLong.h"
#include "framework/core/VObjectArrays.h"
#include "framework/system/KeyCodes.h"
#include "framework/system/VPoint.h"
#include "framework/ui/controls/controls/VDropWindow.h"
#include "framework/ui/controls/controls/VTextDropDownList.h"
#include "framework/ui/controls/text/VFrameTextEdit.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VCommand.h"
#include "framework/ui/views/VFocusMgr.h"
#include "framework/ui/views/VKeySwitch.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/VView.h"
#include "framework/ui/views/VViewScroller.h"
#include "framework/ui/views/VWindow.h"

namespace {

constexpr SInt32 kControlFrameColor = 10;
constexpr SInt32 kControlDisabledColor = 21;
constexpr SInt32 kCheckBoxKind = 13;
constexpr SInt32 kDisabledStateBase = 160;
constexpr SInt32 kVisibleRows = 7;
// The line pattern of a framed title or arrow.
constexpr SInt32 kGreyLinePattern = 3;
// The pop-up list is this much narrower than its cell.
constexpr SInt32 kDropListInset = 5;
// The keys the pop-up list takes below 128.
constexpr SInt16 kListKeyTab = 9;
constexpr SInt16 kListKeyReturn = 13;

// The box state as the looks read it: the disabled states 160 to 162 are
// their -96 to -94 held in a byte, which a look given the wider number
// would draw as no state at all (a disabled box losing its mark).
SInt32 LookBoxState(SInt32 state) { return SInt32(SInt8(UInt8(state & 0xFF))); }

// Where a box of the size lies along one side of the inset bounds.
SInt32 Place(SInt32 start, SInt32 length, SInt32 size, SInt32 alignment) {
  // Alignment 1 centres, 2 goes to the far end and other values stay at the start. With start 2,
  // length 26 and size 16 the results are 7, 12 and 2. A size larger than the length is not
  // clamped, so the box overhangs the inset.
  if (alignment == 1) return start + (length - size) / 2;
  if (alignment == 2) return start + length - size;
  return start;
}

}  // namespace

// ---- VGridControl

VGridControl::VGridControl(VView* view, SInt32 commandNumber, SInt16 boxWidth, SInt16 boxHeight,
                           SInt32 horizontal, SInt32 vertical)
    : fView(view),
      fCommand(view ? view->FindCommand(commandNumber) : nullptr),
      fHorizontalAlignment(horizontal),
      fVerticalAlignment(vertical),
      fBoxWidth(boxWidth),
      fBoxHeight(boxHeight) {
  fFont.CopyFrom(DefaultCellFont(), kGridFontAll);
}

VGridControl::~VGridControl() = default;

VRect VGridControl::GetViewBounds() const { return fView ? fView->GetRect() : VRect(0, 0, 0, 0); }

// For a check box (14 by 16, left and bottom) in a cell 60 by 18 at (0, 0), the inset leaves 56 by
// 14 at (2, 2). The box then lies at left 2 and top 2 + 14 - 16 = 0.
void VGridControl::GetBoxRectIn(const VRect& bounds, VRect& out) const {
  VRect inset(bounds);
  inset.Inset(2, 2);
  out = VRect(Place(inset.GetLeft(), inset.GetWidth(), fBoxWidth, fHorizontalAlignment),
              Place(inset.GetTop(), inset.GetHeight(), fBoxHeight, fVerticalAlignment), fBoxWidth,
              fBoxHeight);
}

void VGridControl::GetBoxRect(VRect& out) const { GetBoxRectIn(GetViewBounds(), out); }

// The text keeps the side of the cell the box leaves free. A drop-down's 7 wide box in a cell 60
// wide starts at 2 + 56 - 7 = 51, so the text gets the first 51. A centred box takes nothing from
// the text, and a cell too narrow for both gives a width of 0.
void VGridControl::NarrowTextBox(const VRect& bounds, VRect& text) const {
  VRect box;
  GetBoxRectIn(bounds, box);
  text = bounds;
  if (fHorizontalAlignment == 2)
    text = VRect(bounds.GetLeft(), bounds.GetTop(),
                 std::max<SInt32>(box.GetLeft() - bounds.GetLeft(), 0), bounds.GetHeight());
  else if (fHorizontalAlignment != 1)
    text = VRect(box.GetRight(), bounds.GetTop(),
                 std::max<SInt32>(bounds.GetRight() - box.GetRight(), 0), bounds.GetHeight());
}

bool VGridControl::HandleClick(const VClic& click) {
  VRect box;
  GetBoxRect(box);
  if (!box.ContainsPoint(click)) return false;
  VClic now;
  now.Set(click.GetX(), click.GetY());
  // The answer is ignored: a click in the box counts as handled even when the control declines, as
  // a drop-down without choices does.
  Activate(now);
  return true;
}

void VGridControl::Draw(VPainter* painter) {
  if (!painter) return;
  VRect box;
  GetBoxRect(box);
  // The painter goes on to other cells, so its line colour is handed back as it came.
  const PainterColor saved = painter->GetLineColor();
  painter->SetLineColorValue(painter->GetLookColor(kControlFrameColor));
  painter->FrameRect(box);
  painter->SetLineColorValue(saved);
}

bool VGridControl::Activate(const VClic&) { return false; }

// The message enters at the view itself and carries the control's address as its parameter. The
// sender may be null, as it is for a check box.
void VGridControl::SendMessage(SInt32 message, VFrame* sender) {
  if (fView) fView->HandleMessage(sender, message, intptr_t(this));
}

// ---- VGridCheckBox

VGridCheckBox::VGridCheckBox(VView* view, bool threeState)
    : VGridControl(view, kGridCheckBoxCommand, 14, 16, 0, 2), fThreeState(threeState) {}

SInt32 VGridCheckBox::GetDrawState() const {
  const VCommand* command = GetCommand();
  const VValue* value = command ? command->GetValue() : nullptr;
  SInt32 state = 0;
  if (value) {
    const SInt32 read = fThreeState ? value->GetLong() : (value->GetBoolean() ? 1 : 0);
    // A value other than 0 and 1 shows as mixed, so a long of 5 gives state 2, or 162 when the
    // command is disabled. Without a value the box is off, and without a command it counts as
    // enabled.
    state = read == 0 || read == 1 ? read : 2;
  }
  return !command || command->IsEnabled() ? state : kDisabledStateBase + state;
}

// Brings box and title onto one centre line by moving the higher of the two down, never the lower
// one up. With the box centre at 8 and the title centre at 10 the box drops by 2; the other way
// round the title does.
void VGridCheckBox::PlaceTitle(const VRect& bounds, SInt32 textHeight, VRect* box,
                               VRect* title) const {
  GetBoxRectIn(bounds, *box);
  VRect room(box->GetRight(), bounds.GetTop(), bounds.GetRight() - box->GetRight(),
             bounds.GetHeight());
  room.Inset(3, 2);
  AlignTextRect(room, textHeight, 2, title);
  const SInt32 boxCentre = box->GetTop() + box->GetHeight() / 2;
  const SInt32 titleCentre = title->GetTop() + title->GetHeight() / 2;
  if (boxCentre < titleCentre)
    *box = VRect(box->GetLeft(), box->GetTop() + titleCentre - boxCentre, box->GetWidth(),
                 box->GetHeight());
  else
    *title = VRect(title->GetLeft(), title->GetTop() + boxCentre - titleCentre, title->GetWidth(),
                   title->GetHeight());
}

void VGridCheckBox::Draw(VPainter* painter) {
  if (!painter) return;
  VRect box;
  GetBoxRect(box);
  VStr<255> title;
  GetTitle(title);
  VFrameTextEdit* text = GetColumn() ? GetColumn()->GetTextRenderer() : nullptr;
  if (title.GetLength() == 0 || !text) {
    // The title is drawn only with the column's own text frame, which the
    // column makes at its first drawn cell.
    painter->DrawBox(kCheckBoxKind, LookBoxState(GetDrawState()), box.GetLeft(), box.GetTop(),
                     box.GetWidth(), box.GetHeight(), nullptr, SInt32(0));
    return;
  }
  SInt32 textWidth = 0, textHeight = 0;
  text->MeasureText(&textWidth, &textHeight, &title);
  VRect placed;
  PlaceTitle(GetViewBounds(), textHeight, &box, &placed);
  painter->DrawBox(kCheckBoxKind, LookBoxState(GetDrawState()), box.GetLeft(), box.GetTop(),
                   box.GetWidth(), box.GetHeight(), nullptr, SInt32(0));
  // The frame follows the measured text, not the whole room: 2 beyond it on each side and 1 above
  // and below. The pattern is restored before the text is drawn.
  if (IsFramedTitle()) {
    Pattern savedPattern;
    painter->GetLinePatternData(&savedPattern);
    painter->SetLinePattern(kGreyLinePattern);
    painter->FrameRect(
        VRect(placed.GetLeft() - 2, placed.GetTop() - 1, textWidth + 4, placed.GetHeight() + 2));
    painter->SetLinePatternData(savedPattern);
  }
  text->DrawStyledText(painter, placed, false, &title);
}

bool VGridCheckBox::Activate(const VClic&) {
  VCommand* command = GetCommand();
  const VValue* value = command ? command->GetValue() : nullptr;
  if (!value) return false;
  if (fThreeState) {
    const SInt32 now = value->GetLong();
    // The states run 0, 1, 2 and back to 0; a value outside them, such as 5, also goes to 0.
    command->SetValue(nullptr, new VLong(now == 0 ? 1 : now == 1 ? 2 : 0), true, 1);
  } else {
    command->SetValue(nullptr, new VBoolean(!value->GetBoolean()), true, 1);
  }
  // Sent after the command holds the new value, so that a receiver can read it there. No member is
  // touched afterwards.
  SendMessage(kGridCheckBoxCommand, nullptr);
  return true;
}

// ---- VGridDropDown

VGridDropDown::VGridDropDown(VView* view) : VGridControl(view, kGridDropDownCommand, 7, 7, 2, 2) {
  // The list's constructor asks this object for its command, which the base constructor has
  // already found. Without a view there is neither command nor list, and CanOpen answers false.
  if (view) fList = new VGridDropDownList(view, this);
}

// A target that is not a VArrayString counts as no choices, which keeps the control shut.
VArrayString* VGridDropDown::Choices() const {
  return GetCommand() ? dynamic_cast<VArrayString*>(GetCommand()->GetTarget()) : nullptr;
}

SInt32 VGridDropDown::CountChoices() const {
  const VArrayString* choices = Choices();
  return choices ? choices->GetCount() : 0;
}

bool VGridDropDown::CanOpen() const { return CountChoices() >= 1; }

// A maximum of -1 means no limit. Ten rows of 16 need 160: without a maximum, or with one of 200,
// the list shows seven rows, 112 high; a maximum of 100 gives 97. A maximum of 150 gives 147, as
// the seven row cap does not apply in that branch.
SInt32 GridDropListHeight(SInt32 count, SInt32 rowHeight, SInt32 maxHeight) {
  // 64 bits: a count of choices times a row height can pass 2^31.
  const SInt64 all = SInt64(count) * rowHeight;
  if (maxHeight != -1 && maxHeight < all) return maxHeight - 3;
  return std::min(count, kVisibleRows) * rowHeight;
}

SInt32 VGridDropDown::GetOpenListHeight() const {
  return GridDropListHeight(CountChoices(), fRowHeight, fMaxListHeight);
}

void VGridDropDown::SetMaximumListHeight(SInt32 height) {
  fMaxListHeight = height;
  // The height is kept in both places: GetOpenListHeight reads the control's field, the list its
  // own limits.
  if (fList) fList->SetMaximumHeight(height);
}

void VGridDropDown::Draw(VPainter* painter) {
  if (!painter) return;
  VRect box;
  GetBoxRect(box);
  const PainterColor saved = painter->GetLineColor();
  Pattern savedPattern;
  painter->GetLinePatternData(&savedPattern);
  if (IsFramedTitle()) {
    painter->SetLinePattern(kGreyLinePattern);
    painter->SetLineColorValue(painter->GetLookColor(kControlFrameColor));
    painter->FrameRect(
        VRect(box.GetLeft() - 1, box.GetTop() - 2, box.GetWidth() + 2, box.GetHeight() + 2));
    painter->SetLinePatternData(savedPattern);
  }
  // The inset leaves 5 by 5 of the 7 by 7 box. The three lines below narrow from x to x + 4 down
  // to the single point x + 2, a triangle pointing down.
  box.Inset(1, 1);
  const SInt32 x = box.GetLeft(), y = box.GetTop();
  const bool enabled = !GetCommand() || GetCommand()->IsEnabled();
  painter->SetLineColorValue(
      painter->GetLookColor(enabled ? kControlFrameColor : kControlDisabledColor));
  painter->DrawLine(x, y, x + 4, y);
  painter->DrawLine(x + 1, y + 1, x + 3, y + 1);
  painter->DrawLine(x + 2, y + 2, x + 2, y + 2);
  painter->SetLineColorValue(saved);
  painter->SetLinePatternData(savedPattern);
}

// The list is also a child of the view, so the control has to be deleted while the view still has
// its children; otherwise fList would point to a frame already gone.
VGridDropDown::~VGridDropDown() {
  if (fList) {
    if (fList->IsTarget()) fList->ResignTarget(nullptr);
    fList->BeginDestroy();
    delete fList;
  }
  fList = nullptr;
}

bool VGridDropDown::Activate(const VClic& click) {
  // The open flag turns away a second activation that arrives while the list is still tracking.
  if (!CanOpen() || fOpen) return false;
  fOpen = true;
  VView* host = GetView();
  VWindow* window = host ? host->GetWindow() : nullptr;
  // Without a window or a list the control merely counts as open, until EndTracking closes it.
  if (!window || !fList) return true;
  VFocusMgr* focus = window->GetFocusManager();
  // Noted before the list opens, since afterwards the focus manager would name the list instead.
  VFrame* before = focus ? focus->GetFocus() : nullptr;
  fList->MoveTo(0, 0, false);
  // The list sits at the view's top left: a view 60 wide gives a list 55 wide, and a very narrow
  // one still gives 1.
  fList->ResizeTo(std::max<SInt32>(host->GetWidth() - kDropListInset, 1), host->GetHeight(), false);
  // A copy of the click at the list's top left: never in its (empty)
  // arrow.
  VClic copy(click);
  copy.Set(0, 0);
  // An earlier pick left here would be committed again if the list did not open this time.
  fList->ClearChosenItem();
  fList->Click(&copy);
  // The pop-up took the focus for its loop; the frame that had it gets it
  // back. Without one the list lets it go all the same: the view is taken
  // out of its window after the click, and a focus left on its child
  // would outlive the list in the window's focus manager.
  if (fList->IsTarget() && before && before != fList) before->RequestTarget();
  if (fList->IsTarget()) fList->ResignTarget(nullptr);
  const SInt32 chosen = fList->GetChosenItem();
  // The choice is told last, with the list closed: what the message
  // starts may delete this control. A list that never opened (no painter)
  // chose nothing.
  (void)EndTracking(chosen, chosen == 0);
  return true;
}

void VGridDropDown::BecomeTarget() {
  if (fList) fList->RequestTarget();
}

void VGridDropDown::ResignTarget() {
  if (fList && fList->IsTarget()) fList->ResignTarget(nullptr);
}

bool VGridDropDown::EndTracking(SInt32 chosenItem, bool cancelled) {
  // The flag is cleared before the checks, so that the control ends up closed on each way out, a
  // cancelled one included.
  const bool wasOpen = fOpen;
  fOpen = false;
  // Rows count from 1: with three choices 0 and 4 are refused. Passing this test also proves that
  // the command and its array exist, which the lines below rely on.
  if (!wasOpen || cancelled || chosenItem < 1 || chosenItem > CountChoices()) return false;
  VText text;
  Choices()->GetString(text, chosenItem);
  GetCommand()->SetStringValue(nullptr, text, 1);
  SendMessage(kGridDropDownCommand, fList);
  return true;
}

// ---- VGridDropDownList

VGridDropDownList::VGridDropDownList(VView* parent, VGridDropDown* owner) : VDropDown(parent, 0) {
  SetFramed(false);
  // Only its owner opens it: a click on the cell is the control's to test.
  SetClickable(false);
  if (owner) BindTo(owner->GetCommand(), kInvalNone);
}

VGridDropDownList::~VGridDropDownList() { EndDrop(); }

OSType VGridDropDownList::GetFrameType() const { return kGridDropDownListFrameType; }

// VGridDropDown paints the arrow, so this frame paints nothing and reports empty arrow and text
// areas.
void VGridDropDownList::Draw(VPainter*) {}

void VGridDropDownList::GetArrowRect(VRect& out) { out = VRect(0, 0, 0, 0); }
void VGridDropDownList::GetTextRect(VRect& out) { out = VRect(0, 0, 0, 0); }

VArrayValue* VGridDropDownList::Choices() const {
  return command ? dynamic_cast<VArrayValue*>(command->GetTarget()) : nullptr;
}

bool VGridDropDownList::CanDrop() {
  const VArrayValue* choices = Choices();
  return choices && choices->GetCount() >= 1;
}

// The argument is ignored. The height comes from the same function as the control's
// GetOpenListHeight, with this list's own row height and limit.
SInt32 VGridDropDownList::GetDropListHeight(SInt32) {
  const VArrayValue* choices = Choices();
  return GridDropListHeight(choices ? choices->GetCount() : 0, fRowHeight, fLimits[3]);
}

// The pop-up is as wide as this frame, which Activate has just sized from the cell.
SInt32 VGridDropDownList::GetDropListWidth(SInt32) { return GetWidth(); }

void VGridDropDownList::FillDropWindow(VDropWindow* window) {
  VArrayValue* choices = Choices();
  if (!choices || !window) return;
  const VRect whole(0, 0, window->GetWidth(), window->GetHeight());
  fScroller = new VViewScroller(window, true, false, false, &whole);
  fScroller->MoveTo(0, 0, false);
  fPopupList = new VTextDropDownList(fScroller, choices, false);
  fScroller->SetScrolledView(fPopupList, true);
  // DropDown has set the current element before tracking starts, so the window opens with that row
  // in view.
  fPopupList->ShowItem(choices->GetCurrentElement());
}

// Only the rows are deleted. The scroller was created as the drop window's child and is just
// forgotten here. With both pointers cleared, a second call, such as the destructor's, does
// nothing more.
void VGridDropDownList::EndDrop() {
  delete fPopupList;
  fPopupList = nullptr;
  fScroller = nullptr;
}

void VGridDropDownList::DropDown(VClic* clic) {
  VArrayValue* choices = Choices();
  if (!choices || !command) return;
  // The list opens on the row whose text equals the command's value: with S, M and L, a value of M
  // opens on row 2. No value, or one not among the choices, opens on row 1.
  SInt32 opened = 1;
  if (const VValue* value = command->GetValue()) {
    VStr<255> text;
    value->GetString(text, -1);
    const SInt32 found = choices->Find(text, 1, true, 0);
    if (found >= 1) opened = found;
  }
  choices->SetCurrentElement(opened);
  fChosenItem = 0;
  TrackDropList(clic);
  // Moving through the list changes the array's current element, so a dismissed list puts the
  // opening row back. The chosen item stays 0, which Activate passes on as cancelled.
  if (dismissed) {
    choices->SetCurrentElement(opened);
    return;
  }
  committed = true;
  // The current row is taken even if it is the one the list opened on.
  fChosenItem = choices->GetCurrentElement();
}

VNatifEditFrame* VGridDropDownList::CreateEditFrame() { return nullptr; }
void VGridDropDownList::TakeListSelection() {}
void VGridDropDownList::SetInputFilter(VInputFilter*) {}

SInt32 VGridDropDownList::HandleKey(const VKeySwitch& key) {
  if (fHiddenByParent || !IsVisible()) return 1;
  committed = false;
  switch (key.key) {
    // Tab closes the list as Return and Enter do and differs only in the answer. None of them sets
    // the dismissed flag, so DropDown takes the current row.
    case kListKeyTab: listOpen = false; return 1;
    case kListKeyReturn:
    case kKeyCharEnter: listOpen = false; return 0;
    case kKeyCharEscape:
      // This flag is what tells DropDown to drop the choice; closing the list alone would commit
      // it.
      dismissed = true;
      listOpen = false;
      return 0;
    case kKeyCharUpArrow:
    case kKeyCharDownArrow:
    case kKeyCharHome:
    case kKeyCharEnd:
    case kKeyCharPageUp:
    case kKeyCharPageDown:
      if (fPopupList) fPopupList->HandleKey(key);
      return 0;
    default: break;
  }
  // Other keys go to the parent first, whose answer is dropped, and then to the rows, whose answer
  // is returned. The movement keys above skip the parent.
  if (fParent) fParent->HandleKey(key);
  return fPopupList ? fPopupList->HandleKey(key) : 0;
}

void VGridDropDownList::MouseWheel(VClic* wheel) {
  if (fScroller) fScroller->MouseWheel(wheel);
}

SInt32 VGridDropDownList::HandleMessage(VFrame* sender, SInt32 message, intptr_t param) {
  // Stepping through the rows by key is not yet a choice, so the base class does not hear of it;
  // the row is read once tracking ends.
  if (message == kFrameMsgListMovedByKey) return 0;
  return VDropDown::HandleMessage(sender, message, param);
}

// Returns a new array that the caller takes over, empty rather than null when there is no list.
// Each entry is fetched as text, whatever kind of list it comes from, because VGridDropDown
// accepts only a VArrayString as its choices.
VArrayString* NewGridChoiceTexts(const VArrayValue* list) {
  auto* texts = new VArrayString;
  const SInt32 count = list ? list->GetCount() : 0;
  // List elements are numbered from 1, so the count itself is the last valid index.
  for (SInt32 i = 1; i <= count; ++i) {
    auto* text = new VStr<255>;
    list->GetString(*text, i);
    texts->AppendStringObject(text, false);
  }
  return texts;
}
