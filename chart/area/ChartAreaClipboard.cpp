#include "chart/area/ChartAreaClipboard.h"

#include "chart/area/ChartDocument.h"
#include "chart/base/ChartArithmetic.h"
#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "chart/base/ChartScrap.h"
#include "chart/editor/ChartAreaPreparation.h"
#include "chart/editor/ChartClipboard.h"
#include "chart/editor/ChartDeleteObjects.h"
#include "chart/editor/ChartFieldRefs.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartObjectsPicture.h"
#include "chart/editor/ChartPalette.h"
#include "chart/editor/ChartPictureObjects.h"
#include "chart/editor/ChartTextObjects.h"
#include "chart/editor/ChartUndoEdits.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Scrap.h"
#include "platform/draw/TextEdit.h"

namespace {

constexpr OSType kClipPictFlavor = 'PICT';
constexpr OSType kClipTextFlavor = 'TEXT';
constexpr OSType kClipStylFlavor = 'styl';
constexpr SInt16 kClipEventCodePaste = 5;
constexpr SInt16 kClipEventCodeDelete = 6;

// One text block copied alone also goes out as text: its whole text and
// styles through TextEdit's own copy, its selection put back.
OSErr ClipCopyTextBlockToScrap(Handle object) {
  auto record = reinterpret_cast<TEHandle>(ObjectData(object));
  if (record == nullptr || *record == nullptr) return noErr;
  const SInt32 start = (**record).selStart, end = (**record).selEnd;
  TESetSelect(0, (**record).teLength, record);
  TECopy(record);
  TESetSelect(start, end, record);
  return TEToScrap();
}

// A picture object of the picture's frame at 100 %, its top-left corner
// at the document's (0, 0); the object owns its own copy.
OSErr ClipNewPictureObjectFor(ChartArea* area, PicHandle picture, Handle* object) {
  *object = nullptr;
  Handle copy = reinterpret_cast<Handle>(picture);
  if (const OSErr err = ChartHandToHand(&copy); err != noErr) return err;
  StripEmbeddedChartDocument(area, copy);
  Rect frame = {0, 0, 0, 0};
  // The frame is stored data: big-endian after the size word.
  if (GetHandleSize(copy) >= 10) {
    const auto* b = reinterpret_cast<const UInt8*>(*copy);
    frame = {SInt16(platform::ReadBE16(b + 2)), SInt16(platform::ReadBE16(b + 4)),
             SInt16(platform::ReadBE16(b + 6)), SInt16(platform::ReadBE16(b + 8))};
  }
  const SInt64 width = SInt64(frame.right) - frame.left;
  const SInt64 height = SInt64(frame.bottom) - frame.top;
  const ChartDocRect rect = {0, 0, ChartPin32(-height * 1024), ChartPin32(width * 1024)};
  return NewPictureObject(area, reinterpret_cast<PicHandle>(copy), rect, object);
}

// The private clipboard's text as a new block: an empty block of the
// area's defaults given the copied text with its styles and references.
OSErr ClipPasteClipboardText(ChartArea* area) {
  ChartGlobals* g = gChartGlobals;
  auto source = reinterpret_cast<TEHandle>(g->clip[kChartClipText]);
  Handle object = nullptr;
  if (const OSErr err = NewStyledTextObject(area, nullptr, nullptr, &object); err != noErr)
    return err;
  ChartTextParts from;
  from.textRecord = source;
  from.fieldRefs = g->clip[kChartClipTextRuns];
  TESetSelect(0, (**source).teLength, source);
  ChartTextParts into = TextObjectParts(object);
  CopyStyledRange(area, false, from, &into);
  StoreTextObjectParts(into, object);
  FitTextObjectHeight(area, object);
  return PlaceObject(area, true, true, true, kChartPastePosition, kChartPastePosition, object);
}

OSErr ClipPasteScrapText(ChartArea* area, Handle text) {
  Handle styles = nullptr;
  if (const OSStatus status = ChartGetScrap(kClipStylFlavor, &styles);
      status != noErr && status != noScrapFlavorErr) {
    ChartDisposeHandle(&text);
    return OSErr(status);
  }
  Handle object = nullptr;
  if (const OSErr err = NewStyledTextObject(area, text, styles, &object); err != noErr) return err;
  FitTextObjectHeight(area, object);
  return PlaceObject(area, true, true, true, kChartPastePosition, kChartPastePosition, object);
}

}  // namespace

OSErr CopyObjects(ChartArea* area, bool withData) {
  ForgetUndo(area);
  Handle list = ChartSelectionList(area);
  if (ObjectArrayCount(list) == 0) return noErr;
  if (const OSStatus err = ClearCurrentScrap(); err != noErr) return OSErr(err);
  DiscardPrivateClipboard();
  RememberCurrentScrap();
  Handle copy = nullptr;
  if (const OSErr err = DuplicateObjectArray(area, list, &copy); err != noErr) return err;
  OSErr err = noErr;
  if (ObjectArrayCount(copy) == 1 && ObjectKind(ObjectArrayAt(copy, 0)) == kChartTextObject)
    err = ClipCopyTextBlockToScrap(ObjectArrayAt(list, 0));
  gChartGlobals->clip[kChartClipObjects] = copy;
  // No picture (too little memory to record one, or a picture of nothing)
  // is answered as 8: the objects are copied for this module, but no one
  // else finds them on the scrap, which the caller must learn.
  PicHandle picture = nullptr;
  if (err == noErr) err = RecordObjectsPicture(area, list, &picture, true);
  if (err == noErr) {
    Handle holder = reinterpret_cast<Handle>(picture);
    if (withData) err = AppendEmbeddedChartDocument(area, false, list, holder);
    if (err == noErr) err = OSErr(ChartPutScrap(kClipPictFlavor, holder));
    ChartDisposeHandle(&holder);
  }
  // The module's own writing is not someone else's new clipboard.
  RememberCurrentScrap();
  return err;
}

OSErr CutObjects(ChartArea* area, bool withData) {
  Handle list = ChartSelectionList(area);
  if (ObjectArrayCount(list) == 0) return noErr;
  Handle doomed = list;
  if (const OSErr err = ChartHandToHand(&doomed); err != noErr) return err;
  if (const OSErr err = CopyObjects(area, withData); err != noErr) {
    ChartDisposeHandle(&doomed);
    return err;
  }
  DeleteObjects(area, kChartUndoCut, doomed);
  area->undoParams.flag = withData ? 1 : 0;
  area->eventCode = kClipEventCodeDelete;
  MarkAreaDirty(area);
  return noErr;
}

OSErr PlacePicture(ChartArea* area, bool makeUndo, PicHandle picture) {
  if (picture == nullptr || *picture == nullptr) return 8;
  Handle objects = nullptr;
  // A damaged appendix is no reason to lose the picture: it pastes alone.
  const OSErr read =
      ReadEmbeddedChartDocument(area, reinterpret_cast<Handle>(picture), nullptr, &objects);
  // Without memory to read it, the appendix is not damaged: the paste
  // fails rather than give something else than what was copied.
  if (read < 0 && read != kChartDocMissingObject) return read;
  if (read == noErr && objects != nullptr)
    return PlaceObjects(area, makeUndo, true, true, kChartPastePosition, kChartPastePosition,
                        objects);
  Handle object = nullptr;
  if (const OSErr err = ClipNewPictureObjectFor(area, picture, &object); err != noErr) return err;
  return PlaceObject(area, makeUndo, true, true, kChartPastePosition, kChartPastePosition, object);
}

OSErr PasteObjects(ChartArea* area) {
  ForgetUndo(area);
  FollowScrapChanges();
  BeginBusy(area);
  ChartGlobals* g = gChartGlobals;
  OSErr err = noErr;
  bool pasted = true;
  if (g->clip[kChartClipText] != nullptr) {
    err = ClipPasteClipboardText(area);
  } else if (g->clip[kChartClipObjects] != nullptr) {
    Handle copy = nullptr;
    err = DuplicateObjectArray(area, g->clip[kChartClipObjects], &copy);
    if (err == noErr)
      err = PlaceObjects(area, true, true, true, kChartPastePosition, kChartPastePosition, copy);
  } else {
    // A flavour that is there but cannot be read fails the paste; only an
    // absent one moves on to the next.
    Handle text = nullptr;
    Handle picture = nullptr;
    OSStatus status = ChartGetScrap(kClipTextFlavor, &text);
    if (status == noErr && text != nullptr) {
      err = ClipPasteScrapText(area, text);
    } else if (status != noErr && status != noScrapFlavorErr) {
      err = OSErr(status);
    } else if (status = ChartGetScrap(kClipPictFlavor, &picture); status == noErr && picture) {
      err = PlacePicture(area, true, reinterpret_cast<PicHandle>(picture));
      ChartDisposeHandle(&picture);
    } else if (status != noErr && status != noScrapFlavorErr) {
      err = OSErr(status);
    } else {
      pasted = false;
    }
  }
  if (err == noErr && pasted) {
    MarkAreaDirty(area);
    area->eventCode = kClipEventCodePaste;
  }
  EndBusy();
  return err;
}
