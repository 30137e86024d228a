// Dialogs as a model: a window made from a 'DLOG' resource with the item
// list of its 'DITL', each item with its type, rectangle, text and (for
// buttons, check boxes and radio buttons) a control in the window. User
// items carry a drawing procedure that DrawDialog calls with the dialog's
// port current.
//
// Resource layouts (big-endian, as stored):
// - 'DLOG': bounds (top, left, bottom, right: 4 words), procID (word),
//   visible (byte), a filler byte, close box (byte), a filler byte, refCon
//   (long), the 'DITL' id (word), the title (length-prefixed), then
//   optionally a positioning word that is not read.
// - 'DITL': the item count less one (word), then per item: 4 bytes not read,
//   the rectangle (4 words), the type (byte; 0x80 marks it disabled), the
//   data (length byte then the bytes: the text of buttons, check boxes,
//   radio buttons and texts; a resource id word for resource controls,
//   icons and pictures), padded to an even length.
//
// ModalDialog would wait for a person: it asks the Responder, with the
// dialog's texts, default and cancel items, and returns the item it chose.
#pragma once

#include <string>
#include <vector>

#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Windows.h"

struct OpaqueDialogPtr;
using DialogRef = OpaqueDialogPtr*;
using DialogPtr = DialogRef;
using DialogItemIndex = SInt16;
using DialogItemType = SInt16;

enum : DialogItemType {
  kUserDialogItem = 0,
  kHelpDialogItem = 1,
  kButtonDialogItem = 4,
  kCheckBoxDialogItem = 5,
  kRadioButtonDialogItem = 6,
  kResourceControlDialogItem = 7,
  kStaticTextDialogItem = 8,
  kEditTextDialogItem = 16,
  kIconDialogItem = 32,
  kPictureDialogItem = 64,
  kItemDisableBit = 128,
};

enum : OSErr { errItemNotControl = -30596 };

// A user item's drawing procedure and its routine descriptor.
using UserItemProcPtr = void (*)(DialogRef dialog, DialogItemIndex item);
struct OpaqueUserItemUPP;
using UserItemUPP = OpaqueUserItemUPP*;
// Null when memory is short.
UserItemUPP NewUserItemUPP(UserItemProcPtr proc);
void DisposeUserItemUPP(UserItemUPP upp);
void InvokeUserItemUPP(DialogRef dialog, DialogItemIndex item, UserItemUPP upp);

// One item of a 'DITL' as stored: its type (with kItemDisableBit when
// disabled), its rectangle, the text of a button, check box, radio button,
// static or edit text (Mac Roman), and the resource id of a resource
// control, icon or picture (0 when its data is shorter than a word).
struct DialogItemListEntry {
  DialogItemType type = 0;
  Rect box{0, 0, 0, 0};
  std::string text;
  SInt16 resourceId = 0;
};
// Reads a 'DITL' image into *items (emptied first); false, with *items
// empty, when the layout does not fit the handle's size. Dialogs and the
// views built from item lists share this one reader.
bool ParseDialogItemList(Handle ditl, std::vector<DialogItemListEntry>* items);

// Makes the dialog of 'DLOG' dialogID (from the current resource chain)
// with its items, invisible unless the resource says visible; behind as for
// NewCWindow. Null when a resource is missing or malformed (ResError says
// which: resNotFound, or -50 for a layout that does not fit its size).
// storage must be null: dialogs always own their record.
DialogRef GetNewDialog(SInt16 dialogID, void* storage, WindowRef behind);
// Disposes the window (its controls with it) and the record.
void DisposeDialog(DialogRef dialog);
bool IsValidDialog(DialogRef dialog);
WindowRef GetDialogWindow(DialogRef dialog);
DialogRef GetDialogFromWindow(WindowRef window);
CGrafPtr GetDialogPort(DialogRef dialog);
// The 'DLOG' id the dialog was made from.
SInt16 GetDialogResourceID(DialogRef dialog);

DialogItemIndex CountDITL(DialogRef dialog);
// The item's type, handle and rectangle (local). The handle is the
// ControlRef of a control item and the UserItemUPP of a user item (null
// until one is set), null for the others. Out-of-range items leave the
// outputs zero.
void GetDialogItem(DialogRef dialog, DialogItemIndex item, DialogItemType* itemType,
                   Handle* itemHandle, Rect* box);
// Replaces the item's type, handle and rectangle.
void SetDialogItem(DialogRef dialog, DialogItemIndex item, DialogItemType itemType,
                   Handle itemHandle, const Rect* box);
OSErr GetDialogItemAsControl(DialogRef dialog, DialogItemIndex item, ControlRef* control);
// The text of a text or control item.
void GetDialogItemText(DialogRef dialog, DialogItemIndex item, Str255 text);
void SetDialogItemText(DialogRef dialog, DialogItemIndex item, ConstStr255Param text);

// The items Return and Escape choose (1 and 0, none, at first).
OSErr SetDialogDefaultItem(DialogRef dialog, DialogItemIndex item);
OSErr SetDialogCancelItem(DialogRef dialog, DialogItemIndex item);
DialogItemIndex GetDialogDefaultItem(DialogRef dialog);
DialogItemIndex GetDialogCancelItem(DialogRef dialog);

// Draws the dialog's controls, its static and edit texts (wrapped in their
// boxes in the system font, through TETextBox), then calls its user items'
// procedures, with the dialog's port current (the previous port and its
// text state are restored).
void DrawDialog(DialogRef dialog);

// Runs the front dialog (the frontmost window that is a dialog's, visible
// or not) once: draws it when its window is visible, then asks the
// Responder. *itemHit is the item chosen; a cancelled answer chooses the
// cancel item (the default item when there is none); 0 when there is no
// dialog. filterProc is not called: no events reach a dialog here.
void ModalDialog(void* filterProc, DialogItemIndex* itemHit);
