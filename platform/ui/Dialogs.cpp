/*
 * Builds dialogs from 'DLOG' and 'DITL' resources, keeps their items, draws them and runs them
 * modally by asking the Responder a question instead of tracking events. GetNewDialog parses both
 * resources, makes a hidden window with its controls, and enters the record in gDialogs, the list
 * that decides whether a DialogRef is valid. From then on the window's closed handler is what
 * frees the record, however the window goes. The accessors reach items through ItemOf, by numbers
 * starting at 1, and ModalDialog draws the dialog before it asks.
 */
#include "platform/ui/Dialogs.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/Responder.h"
#include "platform/draw/TextEdit.h"

struct OpaqueUserItemUPP {
  UserItemProcPtr proc;
};

struct OpaqueDialogPtr {
  // A control item keeps its text here as well as in its control's title. The user procedure is
  // borrowed: freeing the record does not dispose it, so that stays with whoever made it.
  struct Item {
    DialogItemType type = 0;
    Rect box{0, 0, 0, 0};
    std::string text;  // Mac Roman
    SInt16 resourceId = 0;
    ControlRef control = nullptr;
    UserItemUPP userProc = nullptr;
  };
  WindowRef window = nullptr;
  SInt16 resourceId = 0;
  std::vector<Item> items;
  DialogItemIndex defaultItem = 1;
  // 0 means no cancel item; ModalDialog then answers a cancel with the default item.
  DialogItemIndex cancelItem = 0;
};

namespace {

using DialogItem = OpaqueDialogPtr::Item;

std::vector<DialogRef> gDialogs;

// A resource that is there but does not hold what its layout says.
void SetResErrorTo(OSErr err) {
  // Goes through a save and restore of all the resource globals so that just the error changes.
  platform::ResourceGlobals g = platform::SaveResourceGlobals();
  g.resErr = err;
  platform::RestoreResourceGlobals(g);
}

// Reads big-endian fields from a resource image, refusing to read past it.
class Reader {
 public:
  Reader(const UInt8* p, Size size) : p_(p), size_(size) {}
  // High byte first: 01 2C reads as 300. On failure neither the position nor the target changes.
  bool Word(SInt16* v) {
    if (!Has(2)) return false;
    *v = SInt16(UInt16(p_[pos_] << 8 | p_[pos_ + 1]));
    pos_ += 2;
    return true;
  }
  bool Long(SInt32* v) {
    if (!Has(4)) return false;
    *v = SInt32(UInt32(p_[pos_]) << 24 | UInt32(p_[pos_ + 1]) << 16 | UInt32(p_[pos_ + 2]) << 8 |
                p_[pos_ + 3]);
    pos_ += 4;
    return true;
  }
  bool Byte(UInt8* v) {
    if (!Has(1)) return false;
    *v = p_[pos_++];
    return true;
  }
  bool Rectangle(Rect* r) {
    return Word(&r->top) && Word(&r->left) && Word(&r->bottom) && Word(&r->right);
  }
  bool Bytes(size_t n, std::string* out) {
    if (!Has(n)) return false;
    out->assign(reinterpret_cast<const char*>(p_ + pos_), n);
    pos_ += n;
    return true;
  }
  bool Skip(size_t n) {
    if (!Has(n)) return false;
    pos_ += n;
    return true;
  }
  // May step one past the end when the last item lacks its pad byte; that alone is no error, and
  // Has refuses whatever is read next.
  void AlignEven() { pos_ += pos_ & 1; }

 private:
  // The position is compared first because it can lie beyond the size, where the unsigned
  // subtraction would wrap to a huge count.
  bool Has(size_t n) const { return pos_ <= size_t(size_) && n <= size_t(size_) - pos_; }
  const UInt8* p_;
  Size size_;
  size_t pos_ = 0;
};

struct DialogTemplate {
  Rect bounds;
  SInt16 procID = 0;
  UInt8 visible = 0;
  UInt8 goAway = 0;
  SInt32 refCon = 0;
  SInt16 itemsID = 0;
  std::string title;
};

bool ParseTemplate(Handle h, DialogTemplate* t) {
  Reader r(reinterpret_cast<const UInt8*>(*h), GetHandleSize(h));
  UInt8 filler = 0, length = 0;
  // The chain reads the fields in their stored order and stops at the first that does not fit. The
  // fixed part takes 21 bytes, so a five-letter title needs 26 in all.
  return r.Rectangle(&t->bounds) && r.Word(&t->procID) && r.Byte(&t->visible) && r.Byte(&filler) &&
         r.Byte(&t->goAway) && r.Byte(&filler) && r.Long(&t->refCon) && r.Word(&t->itemsID) &&
         r.Byte(&length) && r.Bytes(length, &t->title);
}

bool ParseItems(Handle h, std::vector<DialogItem>* items) {
  std::vector<DialogItemListEntry> entries;
  if (!ParseDialogItemList(h, &entries)) return false;
  for (DialogItemListEntry& entry : entries) {
    DialogItem item;
    item.type = entry.type;
    item.box = entry.box;
    item.text = std::move(entry.text);
    item.resourceId = entry.resourceId;
    items->push_back(std::move(item));
  }
  return true;
}

// Dialogs of the simple modal kinds (plain, shadowed, double-framed boxes)
// sit with the modal windows; the movable one with the movable modals.
WindowClass ClassOfProcID(SInt16 procID) {
  switch (procID) {
    case 1:
    case 2:
    case 3: return kModalWindowClass;
    case 5: return kMovableModalWindowClass;
    default: return kDocumentWindowClass;
  }
}

bool IsControlItem(DialogItemType type) {
  // The disable bit is masked off first, so a disabled button still counts as a control.
  const DialogItemType t = type & ~kItemDisableBit;
  return t == kButtonDialogItem || t == kCheckBoxDialogItem || t == kRadioButtonDialogItem ||
         t == kResourceControlDialogItem;
}

DialogItem* ItemOf(DialogRef dialog, DialogItemIndex item) {
  // Validity is tested before the record is touched, so a disposed dialog gives null, as do item 0
  // and numbers past the end. Item 1 is items[0].
  if (!IsValidDialog(dialog) || item < 1 || size_t(item) > dialog->items.size()) return nullptr;
  return &dialog->items[size_t(item) - 1];
}

void ToPascal(const std::string& text, Str255 out) {
  // A Pascal string has a single length byte, so longer text is cut at 255.
  const size_t n = std::min<size_t>(text.size(), 255);
  out[0] = UInt8(n);
  std::memcpy(out + 1, text.data(), n);
}

}  // namespace

// Returns false with an empty list when the image is missing or cut short, never a partial list.
// The entry's type keeps its disable bit for the caller.
bool ParseDialogItemList(Handle ditl, std::vector<DialogItemListEntry>* items) {
  items->clear();
  if (!ditl || !*ditl) return false;
  Reader r(reinterpret_cast<const UInt8*>(*ditl), GetHandleSize(ditl));
  SInt16 countLessOne = 0;
  // The stored count is one less than the number of items, so -1 is a valid empty list and
  // anything lower is refused.
  if (!r.Word(&countLessOne) || countLessOne < -1) return false;
  // The index is wider than the count, so it can pass 32767 and end the loop.
  for (SInt32 i = 0; i <= countLessOne; ++i) {
    DialogItemListEntry item;
    UInt8 type = 0, length = 0;
    std::string data;
    if (!r.Skip(4) || !r.Rectangle(&item.box) || !r.Byte(&type) || !r.Byte(&length) ||
        !r.Bytes(length, &data)) {
      items->clear();
      return false;
    }
    r.AlignEven();
    item.type = type;
    switch (type & ~kItemDisableBit) {
      case kResourceControlDialogItem:
      case kIconDialogItem:
      case kPictureDialogItem:
        // The bytes go through UInt8 because char may be signed and would spread its sign into the
        // high byte: 01 80 gives 384. Shorter data leaves the id as it was, without failing the
        // list.
        if (data.size() >= 2)
          item.resourceId = SInt16(UInt16(UInt8(data[0]) << 8 | UInt8(data[1])));
        break;
      case kUserDialogItem: break;
      default: item.text = std::move(data); break;
    }
    items->push_back(std::move(item));
  }
  return true;
}

UserItemUPP NewUserItemUPP(UserItemProcPtr proc) { return new OpaqueUserItemUPP{proc}; }

void DisposeUserItemUPP(UserItemUPP upp) { delete upp; }

void InvokeUserItemUPP(DialogRef dialog, DialogItemIndex item, UserItemUPP upp) {
  if (upp && upp->proc) upp->proc(dialog, item);
}

// Returns null on any failure, with nothing left behind. A bad image sets the resource error to
// paramErr, since GetResource itself succeeded. Storage supplied by the caller is refused because
// the record is always allocated here.
DialogRef GetNewDialog(SInt16 dialogID, void* storage, WindowRef behind) {
  if (storage) {
    SetResErrorTo(paramErr);
    return nullptr;
  }
  Handle dlog = GetResource('DLOG', dialogID);
  if (!dlog) return nullptr;
  DialogTemplate t;
  if (!ParseTemplate(dlog, &t)) {
    SetResErrorTo(paramErr);
    return nullptr;
  }
  Handle ditl = GetResource('DITL', t.itemsID);
  if (!ditl) return nullptr;
  DialogRef dialog = new OpaqueDialogPtr;
  dialog->resourceId = dialogID;
  if (!ParseItems(ditl, &dialog->items)) {
    delete dialog;
    SetResErrorTo(paramErr);
    return nullptr;
  }
  Str255 title;
  ToPascal(t.title, title);
  // Made hidden whatever the template says, so that nothing shows before the group and the
  // controls are in place; ShowWindow comes last.
  dialog->window =
      NewCWindow(nullptr, &t.bounds, title, false, t.procID, behind, t.goAway != 0, t.refCon);
  if (!dialog->window) {
    delete dialog;
    return nullptr;
  }
  SetWindowGroup(dialog->window, GetWindowGroupOfClass(ClassOfProcID(t.procID)));
  // The root has to exist before the first control is made in the window.
  CreateRootControl(dialog->window, nullptr);
  for (DialogItem& item : dialog->items) {
    if (!IsControlItem(item.type)) continue;
    Str255 text;
    ToPascal(item.text, text);
    // The control kind is the item type's distance from the button type: a button gives 0, a check
    // box 1, a radio button 2. The value starts at 0 in the range 0 to 1.
    item.control = NewControl(dialog->window, &item.box, text, true, 0, 0, 1,
                              SInt16((item.type & ~kItemDisableBit) - kButtonDialogItem), 0);
    if (item.type & kItemDisableBit) HiliteControl(item.control, kControlInactivePart);
  }
  // Listed before the handler is installed and the window shown, so that both find a valid dialog.
  gDialogs.push_back(dialog);
  InstallWindowClosedHandler(dialog->window, [dialog](WindowRef) {
    // The window can go by itself (a reset, its owner); the record goes too.
    auto it = std::find(gDialogs.begin(), gDialogs.end(), dialog);
    if (it == gDialogs.end()) return;
    gDialogs.erase(it);
    delete dialog;
  });
  if (t.visible) ShowWindow(dialog->window);
  return dialog;
}

void DisposeDialog(DialogRef dialog) {
  // Just the window is disposed; its closed handler unlists and frees the record. The DialogRef is
  // dead afterwards.
  if (IsValidDialog(dialog)) DisposeWindow(dialog->window);
}

bool IsValidDialog(DialogRef dialog) {
  // Looks the pointer up without following it, so a reference to a freed record can be asked
  // about.
  return dialog && std::find(gDialogs.begin(), gDialogs.end(), dialog) != gDialogs.end();
}

WindowRef GetDialogWindow(DialogRef dialog) {
  return IsValidDialog(dialog) ? dialog->window : nullptr;
}

DialogRef GetDialogFromWindow(WindowRef window) {
  for (DialogRef d : gDialogs)
    if (d->window == window) return d;
  return nullptr;
}

CGrafPtr GetDialogPort(DialogRef dialog) { return GetWindowPort(GetDialogWindow(dialog)); }

SInt16 GetDialogResourceID(DialogRef dialog) {
  return IsValidDialog(dialog) ? dialog->resourceId : 0;
}

DialogItemIndex CountDITL(DialogRef dialog) {
  return IsValidDialog(dialog) ? DialogItemIndex(dialog->items.size()) : 0;
}

// The out pointers may each be null, and a bad item number gives zeros. The handle is really a
// ControlRef or a UserItemUPP in disguise, not a memory block; text items give null, their text
// coming from GetDialogItemText.
void GetDialogItem(DialogRef dialog, DialogItemIndex item, DialogItemType* itemType,
                   Handle* itemHandle, Rect* box) {
  const DialogItem* i = ItemOf(dialog, item);
  if (itemType) *itemType = i ? i->type : 0;
  if (box) *box = i ? i->box : Rect{0, 0, 0, 0};
  if (itemHandle) {
    *itemHandle = nullptr;
    if (i && i->control) *itemHandle = reinterpret_cast<Handle>(i->control);
    // Tested after the control, so it wins for an item that SetDialogItem turned from a control
    // into a user item.
    if (i && (i->type & ~kItemDisableBit) == kUserDialogItem)
      *itemHandle = reinterpret_cast<Handle>(i->userProc);
  }
}

void SetDialogItem(DialogRef dialog, DialogItemIndex item, DialogItemType itemType,
                   Handle itemHandle, const Rect* box) {
  DialogItem* i = ItemOf(dialog, item);
  if (!i) return;
  i->type = itemType;
  if (box) i->box = *box;
  // The new type, not the old one, decides where the handle goes; types that are neither user
  // items nor controls ignore it.
  if ((itemType & ~kItemDisableBit) == kUserDialogItem)
    i->userProc = reinterpret_cast<UserItemUPP>(itemHandle);
  else if (IsControlItem(itemType))
    i->control = reinterpret_cast<ControlRef>(itemHandle);
}

OSErr GetDialogItemAsControl(DialogRef dialog, DialogItemIndex item, ControlRef* control) {
  if (control) *control = nullptr;
  const DialogItem* i = ItemOf(dialog, item);
  if (!i) return paramErr;
  if (!i->control) return errItemNotControl;
  if (control) *control = i->control;
  return noErr;
}

void GetDialogItemText(DialogRef dialog, DialogItemIndex item, Str255 text) {
  if (!text) return;
  const DialogItem* i = ItemOf(dialog, item);
  // The control's title comes first, since it may have been changed through the control without
  // the record knowing.
  if (i && i->control) {
    GetControlTitle(i->control, text);
  } else {
    ToPascal(i ? i->text : std::string(), text);
  }
}

void SetDialogItemText(DialogRef dialog, DialogItemIndex item, ConstStr255Param text) {
  DialogItem* i = ItemOf(dialog, item);
  if (!i || !text) return;
  // Both copies are updated: the control's title is what gets drawn, the record's text is what
  // ModalDialog puts in its question.
  i->text.assign(reinterpret_cast<const char*>(text + 1), text[0]);
  if (i->control) SetControlTitle(i->control, text);
}

OSErr SetDialogDefaultItem(DialogRef dialog, DialogItemIndex item) {
  if (!IsValidDialog(dialog)) return paramErr;
  dialog->defaultItem = item;
  return noErr;
}

OSErr SetDialogCancelItem(DialogRef dialog, DialogItemIndex item) {
  if (!IsValidDialog(dialog)) return paramErr;
  dialog->cancelItem = item;
  return noErr;
}

DialogItemIndex GetDialogDefaultItem(DialogRef dialog) {
  return IsValidDialog(dialog) ? dialog->defaultItem : 0;
}

DialogItemIndex GetDialogCancelItem(DialogRef dialog) {
  return IsValidDialog(dialog) ? dialog->cancelItem : 0;
}

namespace {

// Static and edit texts, wrapped in their boxes in the system font; the
// port's own text state is left as it was.
void DrawTextItems(DialogRef dialog) {
  // These calls act on the current port, so DrawDialog must have made the dialog's port current
  // before.
  GrafPtr port = nullptr;
  GetPort(&port);
  const SInt16 font = GetPortTextFont(port);
  const SInt16 size = GetPortTextSize(port);
  const Style face = GetPortTextFace(port);
  TextFont(0);
  TextSize(12);
  TextFace(normal);
  for (const DialogItem& item : dialog->items) {
    const DialogItemType type = item.type & ~kItemDisableBit;
    if (type != kStaticTextDialogItem && type != kEditTextDialogItem) continue;
    TETextBox(item.text.data(), SInt32(item.text.size()), &item.box, teFlushDefault);
  }
  TextFont(font);
  TextSize(size);
  TextFace(face);
}

}  // namespace

void DrawDialog(DialogRef dialog) {
  if (!IsValidDialog(dialog)) return;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPortWindowPort(dialog->window);
  // Controls, then texts, then user items, so that user procedures draw over the rest. The
  // caller's port returns at the end.
  DrawControls(dialog->window);
  DrawTextItems(dialog);
  for (size_t n = 0; n < dialog->items.size(); ++n) {
    // Indexed, not iterated: a procedure may change its own item.
    const DialogItem& item = dialog->items[n];
    if ((item.type & ~kItemDisableBit) == kUserDialogItem && item.userProc)
      InvokeUserItemUPP(dialog, DialogItemIndex(n + 1), item.userProc);
  }
  SetPort(saved);
}

// Takes the first dialog in the window list, asks one question and returns; the filter procedure
// is not called. Without a dialog the item hit is 0 and nothing is asked.
void ModalDialog(void* filterProc, DialogItemIndex* itemHit) {
  (void)filterProc;
  DialogRef dialog = nullptr;
  for (WindowRef w = GetWindowList(); w && !dialog; w = GetNextWindow(w))
    dialog = GetDialogFromWindow(w);
  if (!dialog) {
    if (itemHit) *itemHit = 0;
    return;
  }
  if (IsWindowVisible(dialog->window)) DrawDialog(dialog);
  platform::Question q;
  q.kind = platform::QuestionKind::kModalDialog;
  q.source = "DLOG " + std::to_string(dialog->resourceId);
  // Items without text are skipped, so a position in the texts is not an item number: if item 1 is
  // empty, the text of item 2 comes first.
  for (const DialogItem& item : dialog->items)
    if (!item.text.empty()) q.texts.push_back(item.text);
  q.defaultItem = dialog->defaultItem;
  q.cancelItem = dialog->cancelItem;
  const platform::Answer a = platform::Ask(q);
  DialogItemIndex hit = DialogItemIndex(a.item);
  // A cancel overrides the answer's own item: with default 1 and cancel 2 it gives 2, with cancel
  // 0 it gives 1.
  if (a.result == userCanceledErr)
    hit = dialog->cancelItem ? dialog->cancelItem : dialog->defaultItem;
  if (itemHit) *itemHit = hit;
}
