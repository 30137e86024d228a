/*
 * Loads, saves, resets and replaces the document of a chart area and carries out the file menu's
 * commands. A read builds the new document in a scratch record, and InstallDocument then moves it
 * into the area, so a failed read leaves the shown document in place unless the caller asked for a
 * reset. The area's fileRef, docName and dirty flag are the shared state: a fileRef of 0 sends
 * Save to the file chooser, and dirty helps decide whether ChartAskSaveChanges puts its question.
 * That question has to come before a reset or load, since both drop the document without asking.
 */
#include "chart/area/ChartAreaDocuments.h"

#include <cstring>
#include <memory>
#include <string>

#include "chart/area/ChartAreaCommands.h"
#include "chart/area/ChartAreaWindow.h"
#include "chart/area/ChartAreas.h"
#include "chart/area/ChartCommands.h"
#include "chart/area/ChartDocument.h"
#include "chart/area/ChartFiles.h"
#include "chart/area/ChartObjectDialogs.h"
#include "chart/area/ChartPictureField.h"
#include "chart/area/ChartPrinting.h"
#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartDocumentPath.h"
#include "chart/base/ChartHandles.h"
#include "chart/base/ChartHostWrappers.h"
#include "chart/base/ChartModuleResources.h"
#include "chart/base/ChartStrings.h"
#include "chart/base/ChartValue.h"
#include "chart/editor/ChartAreaSettings.h"
#include "chart/editor/ChartAreaState.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartObjectGeometry.h"
#include "chart/editor/ChartPalette.h"
#include "chart/editor/ChartPictureObjects.h"
#include "chart/editor/ChartView.h"
#include "chart/engine/core/ChartOptionsDialog.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/TextUtils.h"

namespace {

constexpr SInt16 kSaveChangesSave = 1;
constexpr SInt16 kSaveChangesCancel = 2;
constexpr SInt16 kSaveChangesDontSave = 3;
// 'STR#' 14510 item 2: whether to replace the existing default chart.
constexpr SInt16 kChartReplaceDocumentItem = 2;
constexpr SInt32 kDefaultChartSuffixLength = 4;  // ".QCT"

// Brackets the watch cursor around a read or write.
class BusyScope {
 public:
  explicit BusyScope(ChartArea* area) { BeginBusy(area); }
  ~BusyScope() { EndBusy(); }
  // A copy would call EndBusy a second time for one BeginBusy, so copying is ruled out. The
  // destructor also runs on an early return, which ChartOpenFileByType relies on when its picture
  // cannot be read.
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;
};

// Builds the name under which a chart is looked up in the host: "Sales" becomes "Sales_". A name
// of 255 characters loses its last one, so the length stays at 255 and the underscore lands on the
// last byte of the Str255.
void AppendUnderscore(ConstStr255Param name, Str255 out) {
  const UInt8 length = name[0] > 254 ? 254 : name[0];
  out[0] = UInt8(length + 1);
  std::memcpy(out + 1, name + 1, length);
  out[length + 1] = '_';
}

// The window title of an area of its own window: the document name, a
// space and the 'DPRF' suffix.
void SetDocumentTitles(ChartAreaHandle handle) {
  // Both titles are built from docName, so RecordAreaFile has to run first; the load and save
  // paths keep that order.
  ChartArea* area = *handle;
  if (area->editWindow != nullptr) SetWTitle(area->editWindow, area->docName);
  if (area->ownWindow && !area->commandArea && area->formWindow != nullptr) {
    Str255 title;
    ChartCopyPString(area->docName, title, 255);
    ChartAppendChar(title, ' ');
    if (gChartGlobals != nullptr) {
      // The suffix is a string inside the 20-byte 'DPRF' image: a length
      // past its end is cut there.
      const UInt8* stored = gChartGlobals->drawPrefs + 2;
      Str255 suffix;
      // The length is byte 2 of the image and the text starts at byte 3, which leaves 20 - 3 = 17
      // characters. A stored length of 40 would be cut to 17, so the copy below never reads past
      // the image.
      suffix[0] = stored[0] > kChartDrawPrefsSize - 3 ? UInt8(kChartDrawPrefsSize - 3) : stored[0];
      std::memcpy(suffix + 1, stored + 1, suffix[0]);
      ChartAppendPString(title, suffix);
    }
    IgnoreError(ChartSetWindowTitle(title, area->formWindow), "a title is only shown");
  }
}

// Overwrites the old reference without closing it, so a caller must first close a file that is
// being replaced. A fileRef of 0 records the volume and name of a document whose file is not held
// open.
void RecordAreaFile(ChartArea* area, SInt16 fileRef, const FSSpec& spec) {
  area->fileRef = fileRef;
  area->volume = spec.vRefNum;
  ChartCopyPString(spec.name, area->docName, 255);
}

// What every load ends with: the area redrawn whole, the view flag and the
// zoom box, palette and menus brought up to date.
void FinishLoad(ChartArea* area) {
  if (area->editWindow != nullptr)
    InvalidateRect(area, area->areaRect);
  else
    InvalidateContent(area);
  area->viewFlags[1] = area->coords.zoom == 0x10000 ? 1 : 0;
  InvalidateZoomBox(area);
  InvalidateStrip(area);
  area->menusChanged = 1;
}

// The view laid out again for the document just read.
void RelayOutView(ChartArea* area) {
  LayoutContent(area);
  SetScrollRanges(area);
}

// The frame of a picture handle (stored big-endian).
Rect PictureFrame(Handle picture) {
  Rect r{0, 0, 0, 0};
  // The frame occupies bytes 2 to 9 of the picture, after a two-byte size, so fewer than 10 bytes
  // cannot hold it. Such a picture, or a null one, yields an empty frame and therefore an object
  // of no size.
  if (picture == nullptr || GetHandleSize(picture) < 10) return r;
  const UInt8* b = reinterpret_cast<const UInt8*>(*picture);
  // Two bytes are joined high byte first and then taken as signed: 0x01 0x2C gives 300, and 0xFF
  // 0xF6 gives -10. Going through bytes keeps the result independent of the machine's own byte
  // order.
  auto get = [b](int at) { return SInt16(UInt16((b[at] << 8) | b[at + 1])); };
  r.top = get(2);
  r.left = get(4);
  r.bottom = get(6);
  r.right = get(8);
  return r;
}

// Places a picture (taken over) as a new picture object at the document's
// (0, 0), its frame's size.
OSErr PlacePictureObject(ChartArea* area, Handle picture) {
  const Rect frame = PictureFrame(picture);
  // The edges are widened before subtracting because the difference of two 16-bit values can reach
  // 65535, too much for an SInt16.
  const SInt32 width = SInt32(frame.right) - frame.left;
  const SInt32 height = SInt32(frame.bottom) - frame.top;
  // One picture unit becomes 1024 document units, and vertical document coordinates fall going
  // down, so the bottom edge is negative. A frame 100 wide and 50 high gives {0, 0, -51200,
  // 102400}. An inverted frame counts as zero in that direction.
  const ChartDocRect rect{0, 0, -(height > 0 ? height : 0) * 1024, (width > 0 ? width : 0) * 1024};
  Handle object = nullptr;
  if (const OSErr err = NewPictureObject(area, reinterpret_cast<PicHandle>(picture), rect, &object);
      err != noErr)
    return err;
  // The object has taken over the picture by now, so if the area will not accept the object,
  // disposing of it is enough and the picture must not be freed separately.
  if (const OSErr err = AppendObjectWithId(area, object); err != noErr) {
    DisposeChartObject(area, &object);
    return err;
  }
  InvalidateObject(area, object);
  return noErr;
}

// Objects without a document (a clipping): new ids, then moved so that
// their bounds begin at the view's origin. The list's objects are the
// area's afterwards, or disposed.
OSErr TakeClipping(ChartArea* area, Handle objects) {
  const SInt16 count = ObjectArrayCount(objects);
  if (count == 0) {
    DisposeObjectArray(area, &objects);
    return noErr;
  }
  ChartDocRect bounds;
  bool first = true;
  for (SInt16 k = 0; k < count; ++k) {
    Handle object = ObjectArrayAt(objects, k);
    if (object == nullptr) continue;
    ChartDocRect r;
    ObjectBounds(area, &r, object);
    // The topmost edge is the largest value, as vertical coordinates grow upwards, while the
    // leftmost is the smallest. The first object found sets both fields, which hold nothing
    // meaningful before that.
    if (first || r.top > bounds.top) bounds.top = r.top;
    if (first || r.left < bounds.left) bounds.left = r.left;
    first = false;
  }
  SInt32 x = 0;
  SInt32 y = 0;
  ChartGetDocOrigin(area, &x, &y);
  const OSErr err = AppendWithIds(area, objects);
  if (err != noErr) {
    DisposeObjectArray(area, &objects);
    return err;
  }
  // The list block stays ours; its objects are the document's now.
  for (SInt16 k = 0; k < count; ++k) {
    Handle object = ObjectArrayAt(objects, k);
    if (object == nullptr) continue;
    // One shift is applied to all the objects, so their arrangement among themselves is kept. With
    // the origin at (0, 0) and bounds beginning at left 2048, top -1024, each object moves by
    // -2048 across and +1024 up.
    OffsetObject(area, x - bounds.left, y - bounds.top, object);
    InvalidateObject(area, object);
  }
  ChartDisposeHandle(&objects);
  return noErr;
}

// 'STR#' 14510 item 5 with the error number in place of "^0", in the
// module's alert.
void ShowUnreadableData(ChartArea* area, OSErr err) {
  Str255 number;
  NumToString(err, number);
  Str255 text = {0};
  GetIndString(text, kChartMessagesID, kChartUnreadableDataItem);
  std::string message(reinterpret_cast<const char*>(text + 1), text[0]);
  const std::string digits(reinterpret_cast<const char*>(number + 1), number[0]);
  // The number takes the place of the two characters "^0". If the string resource could not be
  // read or has no such mark, the number is added at the end, so the error code is shown in either
  // case.
  if (const size_t at = message.find("^0"); at != std::string::npos)
    message.replace(at, 2, digits);
  else
    message += digits;
  Str255 shown;
  shown[0] = UInt8(message.size() > 255 ? 255 : message.size());
  std::memcpy(shown + 1, message.data(), shown[0]);
  (void)AskUser(area, 0, kChartAlertKind, shown);
}

// A record beside the area for a read: what a read builds goes into it,
// and into the area only once complete.
std::unique_ptr<ChartArea> NewScratchArea(ChartArea* area) {
  // The reader gets the area's coordinates and mode but none of its objects, links or settings.
  // The unique_ptr frees the record's own memory; the handles of a complete document are moved out
  // by InstallDocument.
  auto scratch = std::make_unique<ChartArea>();
  ChartInitCoordinates(scratch.get());
  scratch->coords = area->coords;
  scratch->mode = area->mode;
  return scratch;
}

// The document a complete read left in the scratch record replaces the
// area's.
void InstallDocument(ChartArea* area, ChartArea* scratch) {
  // The whole chain: the document data frees only a link's own block.
  DisposeChartDocumentLinks(&area->links);
  DisposeDocumentData(area);
  std::memcpy(area->settings, scratch->settings, sizeof area->settings);
  // Has to follow the copy above, as it works from the settings just put in place.
  ChartTakePageFromSettings(area);  // areacmds: the page the document was saved on
  area->printRecord = scratch->printRecord;
  area->objects = scratch->objects;
  area->links = scratch->links;
  // These handles now belong to the area. Clearing them in the scratch record leaves a single
  // owner, so a later disposal of the scratch contents cannot free what the area shows.
  scratch->printRecord = scratch->objects = scratch->links = nullptr;
  ChartDisposeHandle(&scratch->zoomHistory);
  // A document read without an object list gets an empty one. If that cannot be allocated the list
  // stays null, which ChartBindObjectLinks and ChartSaveToFile both check for.
  if (area->objects == nullptr && NewObjectArray(area, 0, &area->objects) != noErr)
    area->objects = nullptr;
  area->zoomHistory = NewZoomHistory(0);
  area->documentVersion = scratch->documentVersion;
}

void ReportIfError(ChartArea* area, OSErr err) {
  // Cancelling is the user's own choice and needs no alert, so kChartErrCancelled passes silently.
  if (err != noErr && err != kChartErrCancelled) ShowModuleError(area, err);
}

// Writes through the area's open file (Save, and saving changes).
OSErr SaveToOpenFile(ChartAreaHandle handle) {
  ChartArea* area = *handle;
  ChartEndTextEditing(area);
  FSSpec spec;
  FSRef open;
  // The place to write is taken from the open fork and not from the stored volume and docName.
  // RecordAreaFile below then stores the name found here, which brings docName up to date as well.
  if (FSGetForkRef(area->fileRef, &open) != noErr || FSGetFSSpec(open, &spec) != noErr)
    return rfNumErr;
  SInt16 fileRef = 0;
  const OSErr err = SaveChartDocumentAs(area, spec, &fileRef);
  if (err != noErr) return err;
  // The save may hand back a new reference or the one already open. Closing the old one without
  // this comparison could close the very file the area is about to record.
  if (fileRef != area->fileRef) IgnoreError(CloseChartFile(area, &area->fileRef), "replaced");
  RecordAreaFile(area, fileRef, spec);
  area->dirty = 0;
  return noErr;
}

// --- protocol: the save question through the area's save-changes dialog ---
// 1 save (the form's default button), 2 cancel, 3 don't save. A form that
// cannot be shown, or a question nobody answered, counts as cancel, so
// nothing is lost for want of an answer.
SInt16 AskSaveChangesForm(ChartArea* area, bool cancelAllowed) {
  switch (ChartSaveChangesDialog(area, cancelAllowed)) {
    case kChartSaveChangesSave: return kSaveChangesSave;
    case kChartSaveChangesDiscard: return kSaveChangesDontSave;
    default: return kSaveChangesCancel;
  }
}
// --- end protocol ---

// The default chart's file: the area's default path, or the same without
// its extension when only that exists (`forReading`).
OSErr DefaultChartFile(ChartArea* area, bool forReading, FSSpec* spec) {
  Str255 path;
  if (const OSErr err = ChartDocumentPath(area, path, ':'); err != noErr) return err;
  if (path[0] == 0) return fnfErr;
  const std::string full(reinterpret_cast<const char*>(path + 1), path[0]);
  OSErr err = FSMakeFSSpec(0, 0, full, spec);
  // When writing, the error goes back to the caller with the spec, and ChartSaveDefaultToFile
  // treats fnfErr as a file still to be created. The shorter name is tried for reading alone: a
  // path ending in "Sales.QCT" is looked for again as "Sales". A path of four characters or fewer
  // has nothing left to try.
  if (!forReading || err == noErr) return err;
  if (full.size() <= size_t(kDefaultChartSuffixLength)) return err;
  return FSMakeFSSpec(0, 0, full.substr(0, full.size() - kDefaultChartSuffixLength), spec);
}

}  // namespace

// Looks for the chart in the record first, in a field named after the area with an underscore
// added, and then falls back on the default document. A field that holds data settles the matter:
// the default is not tried even if that data turns out to be unreadable.
void ChartAreaLoadInitialDocument(ChartAreaHandle handle, bool reload) {
  if (handle == nullptr || !ChartSelectArea(handle)) return;
  ChartArea* area = *handle;
  Handle value = nullptr;
  SInt16 fieldType = 0;
  if (area->table > 0 && area->name[0] != 0) {
    Str255 wanted;
    AppendUnderscore(area->name, wanted);
    SInt32 count = 0;
    SInt16 found = 0;
    if (ChartHostCountFields(area->table, &count) == 0) {
      // Field numbers are passed to the host as SInt16, so the search stops at 32767 even if the
      // table reports more. A field whose information cannot be had is skipped.
      for (SInt32 f = 1; f <= count && f <= 32767; ++f) {
        SInt16 type = -1;
        UInt16 attributes = 0;
        Str255 name = {0};
        if (ChartHostGetFieldInfo(area->table, SInt16(f), false, &type, &attributes, name) != 0)
          continue;
        if (!EqualString(name, wanted, true, true)) continue;
        if (type == kChartDocumentPictureField || type == kChartDocumentBlobField) {
          found = SInt16(f);
          fieldType = type;
        }
        // The first field with the wanted name ends the search whatever its type. If it is neither
        // a picture nor a blob, found stays 0 and the area is bound to no field.
        break;
      }
    }
    area->field = found;
    if (found > 0 && ChartHostGetFieldHandle(area->table, found, &value) != 0) value = nullptr;
  } else {
    area->field = 0;
  }
  if (value != nullptr && GetHandleSize(value) > 0) {
    // The record's own handle stays the host's: a copy is read, without
    // the picture value's trailer.
    Handle copy = value;
    if (HandToHand(&copy) == noErr && copy != nullptr) {
      const Size size = GetHandleSize(copy);
      if (fieldType == kChartDocumentPictureField && size > 16)
        SetHandleSize(copy, size - kChartPictureTrailerSize);
      IgnoreError(ChartAreaLoadFromData(handle, reload, copy), "reported by the load");
      DisposeHandle(copy);
      (*handle)->dirty = 1;
    }
    return;
  }
  if (ChartLoadDefaultDocument(handle) == noErr) return;
  // With neither field data nor a default, a reload for a bound field clears the area, since the
  // chart shown belongs to another record's value. In other cases the area keeps what it has.
  if (reload && (*handle)->table > 0 && (*handle)->field > 0) ChartResetAreaDocument(handle);
}

// Tries two sources, the host's stored documents and the default file, and returns at the first
// one that loads. A source that is missing or unreadable only moves the search on; fnfErr means
// that neither gave a document.
OSErr ChartLoadDefaultDocument(ChartAreaHandle handle) {
  if (handle == nullptr || gChartGlobals == nullptr) return paramErr;
  ChartArea* area = *handle;
  if (area->name[0] == 0) return fnfErr;
  const bool hostFirst = gChartGlobals->hostStoresDocuments && area->openThroughHost;
  for (int pass = 0; pass < 2; ++pass) {
    // The comparison swaps the order without repeating the code. With hostFirst true, pass 0 asks
    // the host and pass 1 the file; with it false, pass 0 takes the file and pass 1 the host.
    const bool fromHost = (pass == 0) == hostFirst;
    if (fromHost) {
      if (!gChartGlobals->hostStoresDocuments) continue;
      Str255 name;
      AppendUnderscore(area->name, name);
      Handle data = nullptr;
      SInt16 err = ChartHostLoadDocument(name, &data);
      if ((err != 0 || data == nullptr) && name[0] > kDefaultChartSuffixLength) {
        name[0] = UInt8(name[0] - kDefaultChartSuffixLength);
        err = ChartHostLoadDocument(name, &data);
      }
      if (err != 0 || data == nullptr) continue;
      FSSpec none;
      const OSErr read =
          ChartLoadDocumentFile(handle, area->mode != kChartAreaPrinted, false, data, none);
      // The loader leaves the data handle to its caller, so it is disposed here whether or not the
      // read succeeded.
      DisposeHandle(data);
      if (read == noErr) return noErr;
    } else {
      FSSpec spec;
      if (DefaultChartFile(area, true, &spec) != noErr) continue;
      if (ChartLoadDocumentFile(handle, area->mode != kChartAreaPrinted, false, nullptr, spec) ==
          noErr)
        return noErr;
    }
  }
  return fnfErr;
}

// The data stays the caller's. Despite its name, resetOnFailure also matters on success, where it
// has the view laid out again; on failure it replaces the document with an empty one.
OSErr ChartAreaLoadFromData(ChartAreaHandle handle, bool resetOnFailure, Handle data) {
  if (handle == nullptr || data == nullptr) return paramErr;
  ChartArea* area = *handle;
  // The read goes into a scratch record: the area's document is replaced
  // only by a complete one.
  std::unique_ptr<ChartArea> scratch = NewScratchArea(area);
  ChartArea* target = scratch.get();
  Handle objects = nullptr;
  const OSErr err = ReadEmbeddedChartDocument(area, data, &target, &objects);
  if (err != noErr) {
    ShowUnreadableData(area, err);
    if (resetOnFailure) {
      DisposeDocumentData(area);
      IgnoreError(InitAreaDefaults(area->areaRect, area), "an empty document stays");
    }
    return err;
  }
  // The reader's results tell three kinds of data apart. A target still set means a complete
  // document, which replaces the area's; a null target with objects means a clipping, which is
  // added to the existing objects; neither means a plain picture.
  if (target != nullptr) {
    InstallDocument(area, scratch.get());
    (void)ChartSelectArea(handle);
  } else if (objects != nullptr) {
    IgnoreError(TakeClipping(area, objects), "a clipping that cannot be placed is dropped");
  } else {
    // A plain picture: without any embedded block, as a new object.
    Handle picture = data;
    // The new object takes over its picture, and stripping alters it, so both work on a copy while
    // the caller goes on owning the original.
    if (HandToHand(&picture) == noErr && picture != nullptr) {
      StripEmbeddedChartDocument(area, picture);
      if (PlacePictureObject(area, picture) != noErr) {
        // NewPictureObject disposed of it.
      }
    }
  }
  area->dirty = 0;
  area->replaced = 0;
  ChartBindObjectLinks(area, area->objects);
  if (resetOnFailure) RelayOutView(area);
  FinishLoad(area);
  return noErr;
}

// Reads from data when it is given and otherwise from the file at spec; with data, spec is not
// looked at and no file is recorded. The new file is opened and read before the old one is closed,
// so a failure at either step leaves the area with its document and file.
OSErr ChartLoadDocumentFile(ChartAreaHandle handle, bool setTitles, bool keepOpen, Handle data,
                            const FSSpec& spec) {
  if (handle == nullptr) return paramErr;
  ChartArea* area = *handle;
  SInt16 fileRef = 0;
  if (data == nullptr) {
    if (const OSErr err = ChartCheckDocumentPlace(spec); err != noErr) return err;
    FSRef ref;
    if (const OSErr err = FSpMakeFSRef(spec, &ref); err != noErr) return err;
    if (FSRefIsSpecialFile(ref)) return fnfErr;
    // A document the area shows is kept open as the toolbox kept it:
    // read-write when that can be had, so no other writer changes it.
    const OSErr err = FSOpenFork(ref, keepOpen ? fsCurPerm : fsRdPerm, &fileRef);
    if (err != noErr) return err;
  }
  OSErr err = noErr;
  std::unique_ptr<ChartArea> scratch = NewScratchArea(area);
  {
    BusyScope busy(area);
    err = ReadChartDocument(scratch.get(), data, fileRef);
  }
  if (err != noErr) {
    // The area keeps the document it showed, and its file.
    IgnoreError(CloseChartFile(area, &fileRef), "the read failed");
  } else {
    // The old file is closed before RecordAreaFile overwrites its reference, and only now, when
    // the new document is known to be complete.
    CloseDocumentFile(area);
    InstallDocument(area, scratch.get());
    (void)ChartSelectArea(handle);
    area = *handle;
    if (data == nullptr) {
      if (keepOpen) {
        RecordAreaFile(area, fileRef, spec);
      } else {
        IgnoreError(CloseChartFile(area, &fileRef), "the file was only read");
        // The name is kept for the titles but the reference is 0, so a later Save goes through the
        // file chooser and does not write back to a file that was merely read.
        RecordAreaFile(area, 0, spec);
      }
    }
    area->dirty = 0;
    if (setTitles && data == nullptr) SetDocumentTitles(handle);
    RelayOutView(area);
    ChartBindObjectLinks(area, area->objects);
  }
  FinishLoad(area);
  return err;
}

// With add false the area is emptied first and the picture becomes the sole addition to a fresh
// document; with add true it joins the objects already there. The caller must have asked about
// unsaved changes before a call that resets.
OSErr ChartOpenFileByType(ChartAreaHandle handle, OSType fileType, const FSSpec& spec, bool add) {
  if (handle == nullptr) return paramErr;
  if (!add) ChartResetAreaDocument(handle);
  ChartArea* area = *handle;
  // Zero is the answer for a type that can be opened; PictureTypeIndex is read the same way when
  // saving.
  if (IsOpenablePictureType(area, fileType) != 0) return kChartErrUnknownFileType;
  Handle picture = nullptr;
  {
    BusyScope busy(area);
    if (const OSErr err = ReadPictureFile(area, spec, &picture); err != noErr) return err;
  }
  if (picture == nullptr) return noErr;
  if (const OSErr err = PlacePictureObject(area, picture); err != noErr) return err;
  area->dirty = 1;
  area->modified = 1;
  area->menusChanged = 1;
  return noErr;
}

// Document and picture types take different paths. Saving a document makes spec the area's file
// and clears dirty; writing a picture is an export that leaves the area's file, name and dirty
// flag alone. The selectionOnly flag has no effect on a document, which is saved whole.
OSErr ChartSaveToFile(ChartAreaHandle handle, bool setTitles, bool selectionOnly, OSType fileType,
                      const FSSpec& spec) {
  if (handle == nullptr) return paramErr;
  ChartArea* area = *handle;
  if (fileType == kChartDocumentTag) {
    ChartEndTextEditing(area);
    SInt16 fileRef = 0;
    if (const OSErr err = SaveChartDocumentAs(area, spec, &fileRef); err != noErr) return err;
    if (fileRef != area->fileRef) CloseDocumentFile(area);
    RecordAreaFile(area, fileRef, spec);
    area->dirty = 0;
    if (setTitles) SetDocumentTitles(handle);
    return noErr;
  }
  Handle objects = nullptr;
  bool ownList = false;
  if (selectionOnly) {
    if (SelectedObjects(area, area->objects, &objects) != noErr || objects == nullptr)
      return kChartErrNothingSelected;
    // A selection comes as a new list whose block must be freed at the end, while the
    // whole-document case borrows the area's own list, which must not be freed. The flag keeps the
    // two apart.
    ownList = true;
  } else {
    objects = area->objects;
    if (objects == nullptr) return kChartErrNothingSelected;
  }
  OSErr err = noErr;
  if (ObjectArrayCount(objects) == 0)
    err = kChartErrNoObjects;
  else if (PictureTypeIndex(area, fileType) != 0)
    err = kChartErrUnknownFileType;
  else
    err = WritePictureFile(area, 0, spec, objects);
  if (ownList) ChartDisposeHandle(&objects);
  return err;
}

OSErr ChartChooseSaveFile(ChartAreaHandle handle, bool setTitles, FSSpec* chosen) {
  if (handle == nullptr) return paramErr;
  OSType type = 0;
  FSSpec spec;
  if (!ChooseChartDocumentToSave(*handle, &type, &spec)) return kChartErrCancelled;
  ChartEndTextEditing(*handle);
  const OSErr err = ChartSaveToFile(handle, setTitles, false, type, spec);
  if (err == noErr && chosen != nullptr) *chosen = spec;
  return err;
}

OSErr ChartSaveAsCommand(ChartAreaHandle handle) {
  return ChartChooseSaveFile(handle, true, nullptr);
}

// True means the document may be dropped, and its file has then been closed. No question is put
// when the setting is off or nothing has changed. A null handle gives false, so callers do not go
// on to reset or load.
bool ChartAskSaveChanges(ChartAreaHandle handle, bool cancelAllowed, bool* cancelled) {
  if (cancelled != nullptr) *cancelled = false;
  if (handle == nullptr) return false;
  ChartArea* area = *handle;
  if (AreaSetting8(area, kChartSettingAskToSave) != 0 && area->dirty) {
    const SInt16 answer = AskSaveChangesForm(area, cancelAllowed);
    if (answer == kSaveChangesCancel) {
      if (cancelled != nullptr) *cancelled = true;
      return false;
    }
    if (answer == kSaveChangesSave) {
      OSErr err = noErr;
      if (area->fileRef != 0) {
        err = SaveToOpenFile(handle);
        if (err != noErr) {
          ReportIfError(area, err);
          return false;
        }
      } else {
        err = ChartChooseSaveFile(handle, false, nullptr);
        if (err == kChartErrCancelled) {
          // Backing out of the file chooser counts as cancelling the whole action only where that
          // is allowed. Otherwise control runs on to the close below, and the changes are given
          // up.
          if (cancelAllowed) {
            if (cancelled != nullptr) *cancelled = true;
            return false;
          }
        } else if (err != noErr) {
          ReportIfError(area, err);
          // A document that could not be saved is not dropped.
          if (cancelled != nullptr) *cancelled = true;
          return false;
        }
      }
    }
  }
  CloseDocumentFile(*handle);
  return true;
}

void ChartResetAreaDocument(ChartAreaHandle handle) {
  if (handle == nullptr || gChartGlobals == nullptr) return;
  ChartArea* area = *handle;
  CloseDocumentFile(area);
  // A command's hidden area draws into nothing else: its window stays.
  if (!area->privateWindowReleased && !area->commandArea) {
    // Set before the window is dealt with, so this step runs once for the area and later resets
    // pass over it. The window is disposed of only if the area has its own window or the current
    // process is the one that owns the area.
    area->privateWindowReleased = 1;
    SInt32 process = 0;
    const bool owner = ChartCurrentProcess(&process) == 0 && process == area->ownerProcess;
    if (area->ownWindow || owner) (void)ChartDisposePrivateWindow(area);
    if (area->privateWindow == nullptr) InvalidateRect(area, area->areaRect);
  }
  if (area->ownWindow) gChartGlobals->windowCount = SInt16(gChartGlobals->windowCount + 1);
  DisposeDocumentData(area);
  IgnoreError(InitAreaDefaults(area->areaRect, area), "the area keeps the empty document");
  area->docName[0] = 0;
  area->dirty = 0;
  ChartUpdateAreaTitle(handle, true);
  (void)ChartSelectArea(handle);
  area = *handle;
  // A new document starts as the module's default area's: its settings and
  // objects, which commands may have set for every area made after. Only a
  // default area already made: making one here would reset it in turn.
  if (ChartAreaHandle defaults = gChartGlobals->defaultArea;
      defaults != nullptr && defaults != handle && ChartAreaIsOpen(defaults))
    IgnoreError(ChartCopyAreaContents(*defaults, area, 3), "the area keeps the empty document");
  area->replaced = 1;
  RelayOutView(area);
  FinishLoad(area);
}

// An area without a name has no default to write, and that counts as success, as does the user's
// refusal to replace an existing file. Errors are reported here, so the menu command returns
// directly and does not report them again.
OSErr ChartSaveDefaultToFile(ChartAreaHandle handle) {
  if (handle == nullptr) return paramErr;
  ChartArea* area = *handle;
  if (area->name[0] == 0) return noErr;
  FSSpec spec;
  OSErr err = DefaultChartFile(area, false, &spec);
  // A file that does not exist yet is the normal case for a first default; the spec is still used
  // to create it.
  if (err == fnfErr) err = noErr;
  if (err == noErr && ChartFileExists(area, spec)) {
    // The old default goes only when the user says so; the new one then
    // replaces it in one step.
    if (AskUserIndexed(area, 0, kChartConfirmKind, kChartReplaceDocumentItem) != 1) return noErr;
  }
  if (err == noErr) {
    ChartEndTextEditing(area);
    SInt16 fileRef = 0;
    // The default is not kept open, unless it is the file the area shows.
    const bool own = ChartIsAreaDocumentFile(area, spec);
    err = SaveChartDocumentAs(area, spec, &fileRef);
    if (own && err == noErr)
      area->fileRef = fileRef;
    else
      IgnoreError(CloseChartFile(area, &fileRef), "the default is not kept open");
  }
  ReportIfError(area, err);
  return err;
}

OSErr ChartSaveDefaultToHost(ChartAreaHandle handle) {
  if (handle == nullptr) return paramErr;
  ChartArea* area = *handle;
  if (area->name[0] == 0) return noErr;
  Str255 name;
  AppendUnderscore(area->name, name);
  Boolean exists = false;
  if (ChartHostDocumentExists(name, &exists) == 0 && exists) {
    if (AskUserIndexed(area, 0, kChartConfirmKind, kChartReplaceDocumentItem) != 1) return noErr;
  }
  ChartEndTextEditing(area);
  Handle bytes = NewHandle(0);
  // The document is written into a handle that starts empty, with a file reference of 0, and the
  // finished bytes go to the host in one call. A handle that cannot be allocated becomes
  // memFullErr and skips the host.
  OSErr err = bytes == nullptr ? OSErr(memFullErr) : WriteChartDocument(area, bytes, 0);
  if (err == noErr) {
    // The host receives a plain pointer into the handle's block, so the block is locked to keep it
    // from moving during the call.
    HLock(bytes);
    err = ChartHostSaveDocument(name, kChartCreator, kChartDocumentTag, *bytes,
                                SInt32(GetHandleSize(bytes)));
    HUnlock(bytes);
  }
  if (bytes != nullptr) DisposeHandle(bytes);
  ReportIfError(area, err);
  return err;
}

void ChartBindObjectLinks(ChartArea* area, Handle objects) {
  if (area == nullptr || objects == nullptr) return;
  const SInt16 count = ObjectArrayCount(objects);
  for (SInt16 k = 0; k < count; ++k) {
    Handle object = ObjectArrayAt(objects, k);
    if (object == nullptr) continue;
    // A group is entered for its members' links, to whatever depth groups are nested, and its own
    // link is not read. Objects whose link has no name are passed over.
    if (ObjectKind(object) == kChartGroupObject) {
      ChartBindObjectLinks(area, ObjectMembers(object));
      continue;
    }
    ChartLinkRecord link;
    GetObjectLink(area, &link, object);
    if (link.name[0] == 0) continue;
    ChartLinkDescriptor descriptor;
    descriptor.reference = area->reference;
    ChartCopyPString(link.name, descriptor.name, 255);
    IgnoreError(ChartLinkBindSubscriber(&descriptor, area->reference),
                "the link service binds nothing in this program");
  }
}

OSErr ChartFileMenuCommand(ChartAreaHandle handle, SInt16 item) {
  if (handle == nullptr) return paramErr;
  OSErr err = noErr;
  bool cancelled = false;
  switch (item) {
    case kChartFileNew:
      if (ChartAskSaveChanges(handle, true, &cancelled)) ChartResetAreaDocument(handle);
      break;
    case kChartFileOpen:
    case kChartFileOpenPicture: {
      const bool picture = item == kChartFileOpenPicture;
      OSType type = 0;
      FSSpec spec;
      const bool chosen = picture ? ChoosePictureToOpen(*handle, &type, &spec)
                                  : ChooseChartDocumentToOpen(*handle, &type, &spec);
      if (!chosen) {
        err = kChartErrCancelled;
        break;
      }
      // The file is chosen first, so cancelling the chooser leaves the current document untouched.
      // Opening a picture adds to the document and replaces nothing, so it skips the save
      // question.
      if (!picture && !ChartAskSaveChanges(handle, true, &cancelled)) {
        err = kChartErrCancelled;
        break;
      }
      if (type == kChartDocumentTag) {
        err = ChartLoadDocumentFile(handle, true, true, nullptr, spec);
        (*handle)->replaced = 1;
      } else {
        err = ChartOpenFileByType(handle, type, spec, picture);
      }
      break;
    }
    case kChartFileSave:
      if ((*handle)->fileRef != 0)
        err = SaveToOpenFile(handle);
      else
        err = ChartSaveAsCommand(handle);
      break;
    case kChartFileSaveAs: err = ChartSaveAsCommand(handle); break;
    case kChartFileSaveAsPicture:
    case kChartFileSaveSelectionAsPicture: {
      OSType type = 0;
      FSSpec spec;
      if (!ChoosePictureToSave(*handle, &type, &spec)) {
        err = kChartErrCancelled;
        break;
      }
      err = ChartSaveToFile(handle, false, item == kChartFileSaveSelectionAsPicture, type, spec);
      break;
    }
    case kChartFileSaveAsDefault:
      if (gChartGlobals != nullptr && gChartGlobals->hostStoresDocuments &&
          (*handle)->saveThroughHost == 1)
        return ChartSaveDefaultToHost(handle);
      return ChartSaveDefaultToFile(handle);
    case kChartFilePageSetup:
      // Without a print record there is nothing to set up or print, and the command ends quietly
      // with noErr; the two print commands below do the same.
      if ((*handle)->printRecord == nullptr) return noErr;
      return ChartPageSetup(*handle, (*handle)->printRecord);
    case kChartFilePrint:
      if ((*handle)->printRecord == nullptr) return noErr;
      return ChartPrintAreaDocument(*handle, true, true, 0);
    case kChartFilePrintMerged: {
      if ((*handle)->printRecord == nullptr) return noErr;
      SInt16 table = 0;
      // A nonzero result ends the command and is passed back as it is; otherwise the table set by
      // the dialog is handed to the printing call, which gets 0 for an ordinary print.
      if (const SInt16 chosen = ChartMergeSelectionDialog(*handle, &table); chosen != noErr)
        return chosen;
      return ChartPrintAreaDocument(*handle, true, true, table);
    }
    case kChartFileWindowMode:
      // Only leaves a request in enterWindowMode: 1 from editing, 0 from window mode. Other modes,
      // and areas without a zoom box, leave it as it was.
      if ((*handle)->hasZoomBox) {
        if ((*handle)->mode == kChartAreaEditing)
          (*handle)->enterWindowMode = 1;
        else if ((*handle)->mode == kChartAreaWindowMode)
          (*handle)->enterWindowMode = 0;
      }
      return noErr;
    default: return noErr;
  }
  // The test relies on the numbers of these items lying together from Open to saving the selection
  // as a picture. The default-saving commands have returned by now, having reported their own
  // errors.
  if (item >= kChartFileOpen && item <= kChartFileSaveSelectionAsPicture)
    ReportIfError(*handle, err);
  return err;
}
