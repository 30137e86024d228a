/*
 * Handles a drop onto a text object: it reads the text from the drag, finds the offset under the
 * mouse, inserts there and selects what was inserted. Nothing is changed until the object proves
 * writable, the data is read and the point maps to an offset.
 */
#include "platform/ui/TextObjectDrags.h"

#include <vector>

namespace {

// The dropped text of the drag's first item as a type the engine takes.
OSErr DroppedText(DragRef drag, std::vector<UInt8>* bytes, TXNDataType* type) {
  UInt16 items = 0;
  if (OSErr err = CountDragItems(drag, &items); err != noErr) return err;
  if (items == 0) return dragNotAcceptedErr;
  DragItemRef item = 0;
  if (OSErr err = GetDragItemReferenceNumber(drag, 1, &item); err != noErr) return err;
  // Unicode is tried first, and plain text only when the item has no Unicode flavor.
  for (TXNDataType flavor : {kTXNUnicodeTextData, kTXNTextData}) {
    Size size = 0;
    if (GetFlavorDataSize(drag, item, flavor, &size) != noErr) continue;
    if (size < 0 || (flavor == kTXNUnicodeTextData && size % 2)) return cantGetFlavorErr;
    bytes->assign(size_t(size), 0);
    Size got = size;
    if (OSErr err = GetFlavorData(drag, item, flavor, bytes->data(), &got, 0); err != noErr)
      return err;
    // The sender may deliver less than it announced, never more.
    if (got < 0 || got > size) return cantGetFlavorErr;
    // Trims a trailing half unit of Unicode: 5 bytes delivered out of 8 announced leave 4.
    bytes->resize(size_t(got) - (flavor == kTXNUnicodeTextData ? size_t(got) % 2 : 0));
    *type = flavor;
    return noErr;
  }
  return dragNotAcceptedErr;
}

}  // namespace

OSErr TXNDragReceiver(TXNObject iTXNObject, TXNFrameID, WindowRef iWindow, DragRef iDragReference,
                      Boolean) {
  if (!iTXNObject || TXNDataSize(iTXNObject) > 0x7FFFFFFE) return paramErr;
  const TXNControlTag iopv = kTXNIOPrivilegesTag;
  TXNControlData readOnly{};
  if (TXNGetTXNObjectControls(iTXNObject, 1, &iopv, &readOnly) != noErr) return paramErr;
  if (readOnly.uValue == kTXNReadOnly) return dragNotAcceptedErr;
  std::vector<UInt8> bytes;
  TXNDataType type = 0;
  if (OSErr err = DroppedText(iDragReference, &bytes, &type); err != noErr) return err;
  Point mouse{0, 0};
  if (OSErr err = GetDragMouse(iDragReference, &mouse, nullptr); err != noErr) return err;
  // The mouse is global; the object lays out in its window's port.
  GrafPtr saved = nullptr;
  // The conversion uses the current port's origin, so the window's port is made current just for
  // that call.
  GetPort(&saved);
  if (iWindow) SetPortWindowPort(iWindow);
  GlobalToLocal(&mouse);
  SetPort(saved);
  TXNOffset at = 0;
  if (TXNPointToOffset(iTXNObject, mouse, &at) != noErr) return dragNotAcceptedErr;
  // Equal start and end offsets insert without replacing any text.
  if (TXNSetData(iTXNObject, type, bytes.data(), bytes.size(), at, at) != noErr)
    return dragNotAcceptedErr;
  // Offsets count characters of two bytes for Unicode, so 10 bytes select 5 units.
  const TXNOffset units = TXNOffset(type == kTXNUnicodeTextData ? bytes.size() / 2 : bytes.size());
  IgnoreStatus(TXNSetSelection(iTXNObject, at, at + units), "the object was just changed");
  return noErr;
}
