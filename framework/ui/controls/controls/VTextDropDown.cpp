/*
 * Lets the user pick a command's value from a list or, when editable, type it. The record
 * constructor builds the list, makes it the command's target and starts the value with an
 * element's text; later methods find the list again through GetList. DropDown tracks the open list
 * and hands over the pick, while typed text passes through the edit frame to CommitValue. The
 * flags committed, dismissed and listOpen link these paths: HandleKey clears the first two for a
 * new entry, so that it is handed over once, or not at all after Escape.
 */
#include "framework/ui/controls/controls/VTextDropDown.h"

#include <memory>

#include "framework/core/VArrayValue.h"
#include "framework/core/VObjectArrays.h"
#include "framework/core/VScalarArrays.h"
#include "framework/core/VUniString.h"
#include "framework/system/KeyCodes.h"
#include "framework/system/VIntlMgr.h"
#include "framework/system/VResourceFile.h"
#include "framework/ui/VSystemFonts.h"
#include "framework/ui/controls/controls/VDropWindow.h"
#include "framework/ui/controls/controls/VNatifEditFrame.h"
#include "framework/ui/controls/controls/VTextDropDownList.h"
#include "framework/ui/views/PainterKinds.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VKeySwitch.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/VScrolledView.h"
#include "framework/ui/views/VViewScroller.h"
#include "framework/ui/views/splitters/VInputFilter.h"
#include "platform/Endian.h"

namespace {

// The point of a click that opens the list from the keyboard: never in the
// arrow button, so it is not drawn pressed.
constexpr SInt32 kKeyboardClickPoint = -32000;
// The system font kind of list rows and of the edit frame's line.
constexpr SInt32 kDropListFontKind = 5;
// The flags byte of 'XDRP'.
constexpr UInt8 kDropFlagEditable = 0x80;
constexpr UInt8 kDropFlagSorted = 0x10;
// The keys below 128 the drop-down handles.
constexpr SInt16 kDropKeyTab = 9;
constexpr SInt16 kDropKeyReturn = 13;

// The 'XDRP' fields after the control head.
struct DropRecord {
  ControlRecordHead head;
  SInt16 filter = 0;
  OSType kind = 0;
  UInt8 rows = 0;
  UInt8 flags = 0;
  std::vector<std::string> items;  // the length-prefixed texts, Mac Roman bytes
};

// Reads the record; false when it is missing or shorter than its head. The
// count is cut to the whole 66-byte items the record holds.
bool ReadDropRecord(VResourceFile* file, SInt16 id, DropRecord& out) {
  // Takes the bytes between the control head and the first item. The fields are read up to
  // rest[13], so the difference of the two sizes must stay at least 14.
  UInt8 rest[kTextDropDownRecordHeadSize - kControlRecordHeadSize] = {};
  if (!VControl::ReadRecordHead(file, kTextDropDownRecordType, id, kTextDropDownRecordHeadSize,
                                out.head, rest))
    return false;
  out.filter = SInt16(platform::ReadBE16(rest + 4));
  out.kind = platform::ReadBE32(rest + 6);
  out.rows = rest[10];
  out.flags = rest[11];
  const SInt32 count = SInt16(platform::ReadBE16(rest + 12));
  // The head was read without its items, so the record is fetched again for them. If that fails
  // the head alone still counts, with an empty list.
  Handle record = file->GetResource(kTextDropDownRecordType, id, nullptr);
  if (!record) return true;
  const SInt64 size = file->GetResourceSize(record);
  const SInt64 whole = (size - kTextDropDownRecordHeadSize) / kTextDropDownItemSize;
  // With a count of 5 but only 150 bytes after the head, 150 / 66 gives 2 items. A negative count
  // reads none.
  const SInt64 n = count < whole ? count : whole;
  if (n > 0) {
    if (const auto* bytes = static_cast<const UInt8*>(file->LockResource(record))) {
      for (SInt64 i = 0; i < n; ++i) {
        const UInt8* item = bytes + kTextDropDownRecordHeadSize + i * kTextDropDownItemSize;
        // The length byte cannot run past the item: at most 65 characters.
        const size_t length = item[0] < kTextDropDownItemSize ? item[0] : kTextDropDownItemSize - 1;
        // The bytes are copied into the string, so the items outlive the unlock and release below.
        out.items.emplace_back(reinterpret_cast<const char*>(item + 1), length);
      }
      file->UnlockResource(record);
    }
  }
  file->ReleaseResource(record);
  return true;
}

bool IsDropStringValue(const VValue* value) {
  return value && value->GetValueKind() == kValueKindString;
}

// A Pascal string of the item's Mac Roman bytes.
void DropItemToPascal(const std::string& text, Str255 out) {
  // Items from a record have at most 65 bytes; the limit of 255 is what the length byte can hold.
  const size_t n = text.size() < 255 ? text.size() : 255;
  out[0] = UInt8(n);
  for (size_t i = 0; i < n; ++i) out[i + 1] = UInt8(text[i]);
}

UniChar DropWildcardChar() {
  const VIntlMgr* intl = GetDefaultIntlMgr();
  return intl ? intl->GetWildcardChar() : kDefaultWildcard;
}

// The system's font-name list, which the command does not own.
VArrayValue* DropSystemFontList() {
  // This is the system's own array and not a copy: a current element set through the pointer is
  // seen by every drop-down that shows the font list.
  return const_cast<VArrayString*>(&SystemFonts().GetFontNameArray());
}

}  // namespace

VTextDropDown::VTextDropDown(VView* parent, SInt32 commandNumber)
    : VDropDown(parent, commandNumber) {}

VTextDropDown::VTextDropDown(VView* parent, VPainter*, VResourceFile* file, SInt16 resourceId,
                             SInt32 commandNumber)
    : VDropDown(parent, commandNumber) {
  SetSpare(resourceId);
  if (resourceId == 0 || !file) return;
  DropRecord record;
  if (!ReadDropRecord(file, resourceId, record)) {
    MoveTo(0, 0, true);
    ResizeTo(kTextDropDownDefaultWidth, kTextDropDownDefaultHeight, true);
    return;
  }
  // The caller's number wins over the record's. This must come before the block below, which needs
  // a bound command to hold the list and the value.
  if (commandNumber == 0 && record.head.commandNumber != 0) SetCommand(record.head.commandNumber);
  editable = (record.flags & kDropFlagEditable) != 0;
  SetActive(true);
  visibleRows = record.rows == 0 ? kTextDropDownDefaultRows : SInt16(record.rows);
  PlaceFromRecord(record.head, record.head.width, record.head.height);
  if (command) {
    // The first item's text, or the title without items: the key of an
    // 'STR#' and the value of a control that makes no list.
    VStr<255> key;
    if (!record.items.empty()) {
      Str255 text;
      DropItemToPascal(record.items.front(), text);
      file->ResolveStringRef(key, text);
    } else {
      key.AssignString(record.head.title);
    }
    VArrayValue* list = nullptr;
    bool notOwned = false;
    const SInt32 n = SInt32(record.items.size());
    switch (record.kind) {
      case kDropListTexts: {
        auto* texts = new VArrayString(n);
        // Array elements count from 1 and the record's items from 0, hence the i - 1.
        for (SInt32 i = 1; i <= n; ++i) {
          Str255 item;
          DropItemToPascal(record.items[size_t(i - 1)], item);
          VStr<255> text;
          file->ResolveStringRef(text, item);
          texts->FromString(text, i);
        }
        list = texts;
        break;
      }
      case kDropListLongs:
      case kDropListReals: {
        VArrayValue* numbers = record.kind == kDropListLongs
                                   ? static_cast<VArrayValue*>(new VArrayLong(n))
                                   : static_cast<VArrayValue*>(new VArrayReal(n));
        for (SInt32 i = 1; i <= n; ++i) {
          VStr<255> text;
          text.FromCString(record.items[size_t(i - 1)].c_str(), kCharSetMacRoman);
          if (record.kind == kDropListLongs)
            numbers->FromLong(text.GetLong(), i);
          else
            numbers->FromReal(text.GetReal(), i);
        }
        list = numbers;
        break;
      }
      case kDropListStringList: {
        Str255 name;
        key.ToPString(name, 255, kCharSetMacRoman);
        // A key that reads as a number, such as "300", picks the list by id; one that reads as 0
        // is looked up by name.
        const SInt32 number = key.GetLong();
        list = number != 0 ? file->NewStringList(SInt16(number)) : file->NewStringListByName(name);
        break;
      }
      case kDropListResourceNames:
        if (n >= 1 && record.items.front().size() >= 4) {
          const std::string& type = record.items.front();
          // The first four bytes form the type, the first one highest: "STR#" becomes 0x53545223.
          // The UInt8 casts keep a byte above 127 from being sign-extended over the others.
          const ResType resType = (UInt32(UInt8(type[0])) << 24) | (UInt32(UInt8(type[1])) << 16) |
                                  (UInt32(UInt8(type[2])) << 8) | UInt32(UInt8(type[3]));
          list = file->GetResourceNames(resType);
        }
        break;
      case kDropListFonts:
      case kDropListFontsTyped:
        list = DropSystemFontList();
        // The array belongs to SystemFonts(), so the command must not take ownership of it as it
        // does of the lists built above.
        notOwned = true;
        fontList = true;
        break;
      default: break;
    }
    VStr<255> valueText;
    if (list) {
      if (record.flags & kDropFlagSorted) list->SetSorted(true);
      list->SetCurrentElement(1);
      command->SetTarget(list, notOwned);
      list->GetFormattedString(valueText, nullptr, -1);
    } else if (record.kind == kDropListStringList) {
      valueText.AssignString(key);
    } else {
      valueText.AssignString(record.head.title);
    }
    // valueText is a local, so it is passed as not adopted (false). GetValueObject passes true
    // because it hands over a heap object.
    command->SetValue(this, &valueText, false, 1);
  }
  inputFilter = NewInputFilterForCode(record.filter);
}

VTextDropDown::~VTextDropDown() {
  // The edit frame holds the filter without owning it: it goes first.
  DeleteEditFrame();
  delete inputFilter;
  inputFilter = nullptr;
}

VFrame* VTextDropDown::Clone(VView* newParent, SInt32 options) {
  auto* copy = new VTextDropDown(newParent, 0);
  copy->CopyFrom(newParent, *this, options);
  return copy;
}

// A target that is not an array gives null, which callers treat as having no list.
VArrayValue* VTextDropDown::GetList() const {
  return command ? dynamic_cast<VArrayValue*>(command->GetTarget()) : nullptr;
}

// Makes sure the command holds a string value that others can write into. A value of another kind
// is replaced by its text, a missing one by the list's current element, and without a list by an
// empty string.
void VTextDropDown::GetValueObject() {
  if (!command) return;
  VValue* value = command->GetValue();
  if (IsDropStringValue(value)) return;
  auto* text = new VStr<255>();
  if (value)
    value->GetString(*text, -1);
  else if (VArrayValue* list = GetList())
    list->GetString(*text, -1);
  command->SetValue(this, text, true, 1);
}

bool VTextDropDown::CanDrop() {
  const VArrayValue* list = GetList();
  return list && list->GetCount() > 0;
}

SInt32 VTextDropDown::GetDropListHeight(SInt32 maxHeight) {
  const VArrayValue* list = GetList();
  if (!list || list->GetCount() == 0) return 0;
  // Takes the smallest of the element count, visibleRows and the rows that fit. With 30 elements,
  // 12 visible rows, a row height of 16 and 100 pixels, 6 rows fit and the result is 96. A row
  // height of 0 gives 0.
  SInt32 rows = list->GetCount() < visibleRows ? list->GetCount() : visibleRows;
  const SInt32 fit = rowHeight > 0 ? maxHeight / rowHeight : 0;
  if (fit < rows) rows = fit;
  return rows * rowHeight;
}

void VTextDropDown::DrawValue(VPainter* painter, const VRect& textRect) {
  if (!command || !command->GetValue()) return;
  VStr<255> text;
  command->GetValue()->GetString(text, -1);
  if (text.GetLength() == 0) return;
  const SInt32 state = commandEnabled ? kBoxStateOff : kBoxStateDisabled;
  if (fontList) {
    // The two font arrays run in parallel: the position found in the first picks the name shown
    // from the second. A name that is not found is drawn as it stands.
    const SInt32 at = SystemFonts().GetFontNameArray().FindString(text, 1, true, 0);
    if (at > 0) SystemFonts().GetFontNameArray2().GetString(text, at);
  }
  VTextDropDownList::DrawRow(painter, false, text, textRect, state);
}

void VTextDropDown::FillDropWindow(VDropWindow* window) {
  VArrayValue* list = GetList();
  if (!list) return;
  const VRect whole(0, 0, window->GetWidth(), window->GetHeight());
  // Built from the outside in: the scroller goes into the window and the list into the scroller.
  // Only then can ShowItem scroll to the current element.
  listScroller = new VViewScroller(window, true, false, false, &whole);
  listView = new VTextDropDownList(listScroller, list, fontList);
  listScroller->SetScrolledView(listView, true);
  listView->ShowItem(list->GetCurrentElement());
}

void VTextDropDown::EndDrop() {
  delete listView;
  listView = nullptr;
  // The scroller is only forgotten here, not deleted: it was made inside the drop window.
  // MouseWheel tests both pointers, so neither may stay set after the list is gone.
  listScroller = nullptr;
}

void VTextDropDown::DropDown(VClic* clic) {
  if (!fParent) return;
  if (editFrame) editFrame->SelectAll();
  VArrayValue* list = GetList();
  // The element that is current when the list opens: the one matching the value, or the first when
  // there is no value. A dismissal puts it back.
  SInt32 opened = 1;
  if (list) {
    if (command->GetValue()) {
      VStr<255> text;
      command->GetValue()->GetString(text, -1);
      opened = list->Find(text, 1, true, 0);
    }
    list->SetCurrentElement(opened);
  }
  TrackDropList(clic);
  // Looked up again, because code that ran during tracking may have given the command another
  // target.
  list = GetList();
  if (dismissed) {
    if (list) list->SetCurrentElement(opened);
  } else if (!committed && command && list) {
    // Reached only if nothing was committed while the list was open, as Return does through
    // HandleKey. Setting the flag before the message makes a CommitValue called from the handler
    // return at once.
    committed = true;
    VValue* value = command->GetValue();
    // An existing string is overwritten in place and passed as not adopted; otherwise a new string
    // is filled and handed to the command.
    const bool made = !IsDropStringValue(value);
    VStr<255>* text = made ? new VStr<255>() : static_cast<VStr<255>*>(nullptr);
    VValue& target = made ? *text : *value;
    list->GetValue(target, -1);
    command->SetValue(this, &target, made, 1);
    fParent->HandleMessage(this, command->GetNumber(), 0);
  }
  // Tested again because the message's handler may have taken the control out of its parent.
  if (fParent) Invalidate(kInvalPending);
}

VNatifEditFrame* VTextDropDown::CreateEditFrame() {
  VRect text;
  GetTextRect(text);
  SInt32 lineHeight = text.GetHeight();
  {
    VComputingPainter measure;
    measure.SetSystemFont(kDropListFontKind);
    lineHeight = measure.GetLineHeight();
  }
  SInt32 diff = text.GetHeight() - lineHeight;
  // Half the difference, rounded toward minus infinity.
  const SInt32 half = diff >= 0 ? diff / 2 : -((-diff + 1) / 2);
  const VRect line(text.GetLeft(), text.GetTop() + half, text.GetWidth(), text.GetHeight() - half);
  auto* frame = new VNatifEditFrame(this, &line);
  frame->SetInputFilter(inputFilter, false);
  frame->SetModified(false);
  if (command && command->GetValue()) {
    VValue* value = command->GetValue();
    VStr<255> textValue;
    value->GetString(textValue, -1);
    frame->SetText(textValue);
    if (!IsDropStringValue(value)) frame->Invalidate(kInvalNow);
  }
  return frame;
}

void VTextDropDown::TakeListSelection() {
  // Comes first so that the command has a string to receive the element, which is written into
  // that object directly.
  GetValueObject();
  VArrayValue* list = GetList();
  if (!command || !list || !command->GetValue()) return;
  list->GetValue(*command->GetValue(), -1);
  if (editFrame) {
    VStr<255> text;
    command->GetValue()->GetString(text, -1);
    editFrame->SetText(text);
    editFrame->SelectAll();
    // Marks the pick as if it had been typed; CommitValue sends nothing for an unmodified frame.
    editFrame->SetModified(true);
  }
}

// Takes ownership of the filter. Passing the present one again must do nothing, or it would be
// deleted while in use. The edit frame is switched over before the old filter is deleted, so it
// never points to a dead one.
void VTextDropDown::SetInputFilter(VInputFilter* filter) {
  if (filter == inputFilter) return;
  if (editFrame) editFrame->SetInputFilter(filter, false);
  delete inputFilter;
  inputFilter = filter;
}

// True means the focus may leave. An entry already handed over, or an edit frame nobody changed,
// passes without a message to the owner.
bool VTextDropDown::CommitValue() {
  if (!fParent) return false;
  tipState = kTipFinished;
  if (!command) return false;
  if (committed) return true;
  committed = true;
  GetValueObject();
  if (!editFrame) return fParent->HandleMessage(this, command->GetNumber(), 0) != 0;
  if (!editFrame->IsModified()) return true;
  VStr<255> old, typed;
  // Kept before the typed text replaces it, so that a refusal can restore it.
  if (command->GetValue()) command->GetValue()->GetFormattedString(old, nullptr, -1);
  editFrame->GetText(typed);
  command->SetValue(this, &typed, false, 1);
  const SInt32 answer = HandleMessage(this, command->GetNumber(), 0);
  if (answer == 0) {
    // A refused value was not handed over: the next attempt to leave asks
    // the owner again instead of letting the focus go on the old value.
    committed = false;
    command->SetStringValue(this, old, 1);
    if (editFrame) editFrame->BecomeTarget();
    return false;
  }
  // Both are tested again after the message. The text is read back from the command, so a value
  // the owner changed or formatted is what appears, and clearing the modified mark keeps it from
  // being sent twice.
  if (editFrame && command->GetValue()) {
    VStr<255> shown;
    command->GetValue()->GetFormattedString(shown, nullptr, -1);
    editFrame->SetText(shown);
    editFrame->SetModified(false);
  }
  return answer != 0;
}

// After Escape the focus leaves without a commit, so the abandoned text is not sent.
bool VTextDropDown::CanResignTarget() { return dismissed ? true : CommitValue(); }

void VTextDropDown::BecomeTarget() {
  VDropDown::BecomeTarget();
  if (editFrame) editFrame->SelectAll();
}

SInt32 VTextDropDown::HandleMessage(VFrame* sender, SInt32 message, intptr_t param) {
  if (message >= 1 && message <= 7 && editFrame)
    return editFrame->HandleMessage(sender, message, param);
  return VDropDown::HandleMessage(sender, message, param);
}

SInt32 VTextDropDown::GetCursorId() {
  if (!IsEditable()) return 0;
  SInt32 h = 0, v = 0;
  GetMouse(&h, &v);
  VRect text;
  GetTextRect(text);
  return text.ContainsPoint(VPoint(h, v)) ? 1 : 0;
}

bool VTextDropDown::HandlesEditCommands() { return editFrame ? editFrame->IsModified() : false; }

void VTextDropDown::MouseWheel(VClic* wheel) {
  // Does nothing while the list is closed. The sign is turned: a delta of 3 reaches the scroller
  // as -3.
  if (listView && listScroller)
    listScroller->HandleMessage(this, kFrameMsgScrollV, -intptr_t(wheel->wheelDelta));
}

// Returns 1 for a key the caller should go on with and 0 for one used up here. Tab commits and
// still returns 1.
SInt32 VTextDropDown::HandleKey(const VKeySwitch& key) {
  if (fHiddenByParent || !IsVisible()) return 1;
  tipState = kTipFinished;
  committed = false;
  // A key after a dismissal starts a new entry: left set, the focus could
  // leave without the owner ever seeing what was typed.
  dismissed = false;
  switch (key.key) {
    case kKeyCharHome:
    case kKeyCharEnd:
    case kKeyCharPageUp:
    case kKeyCharPageDown:
    case kKeyCharUpArrow:
    case kKeyCharDownArrow:
      // With the list closed, these keys only open it and do not reach the list themselves.
      if (!listOpen) {
        if (CanDrop()) {
          VClic clic;
          clic.Set(kKeyboardClickPoint, kKeyboardClickPoint);
          DropDown(&clic);
        }
      } else if (listView) {
        listView->HandleKey(key);
      }
      return 0;
    case kKeyCharEscape:
      // Set again after the reset above. DropDown reads it when tracking ends and then restores
      // the element instead of committing.
      dismissed = true;
      listOpen = false;
      return 0;
    case kDropKeyReturn:
    case kKeyCharEnter: CommitValue(); return 0;
    case kDropKeyTab:
      CommitValue();
      listOpen = false;
      return 1;
    default: break;
  }
  if (editFrame) {
    if (editFrame->HandleKey(key) == 1) return 1;
    if (listOpen && listView) {
      dismissed = false;
      VArrayValue* list = GetList();
      VStr<255> search;
      editFrame->GetText(search);
      // Typing "He" searches for "He" followed by the wildcard character, so the list scrolls to
      // an element that begins with the typed text. The command's value is left alone until the
      // commit.
      search.AppendUniChar(DropWildcardChar());
      const SInt32 found = list ? list->Find(search, 1, true, 0) : -1;
      listView->ShowItem(found);
    }
    return 0;
  }
  // Without an edit frame, the remaining keys go to the open list; with the list closed they are
  // passed on.
  if (listOpen && listView) return listView->HandleKey(key);
  return 1;
}
