// The area, document and printing commands.
//
// Hidden areas (command 10) are the areas methods make for themselves: they
// draw into a private invisible window and belong to no form, so command 11
// is the only way they go, and it refuses every other kind of area (a form's
// area goes with its form, the default area with the module) by leaving it
// alone.
//
// Pictures with a document (commands 8 and 9, read back by 5 and 7) are one
// block: the drawing of the objects, the embedded document behind its
// 64-byte header (docs/formats/chart-document.md) and the host's 6-byte
// trailer. The block is built completely before anything is handed out or
// stored, so a failure leaves the field or the result as it was.
#include "chart/area/ChartAreaCommands.h"

#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "chart/area/ChartAreaDocuments.h"
#include "chart/area/ChartAreaWindow.h"
#include "chart/area/ChartAreas.h"
#include "chart/area/ChartCommands.h"
#include "chart/area/ChartDocument.h"
#include "chart/area/ChartFiles.h"
#include "chart/area/ChartFromData.h"
#include "chart/area/ChartPictureField.h"
#include "chart/area/ChartPrinting.h"
#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartHandles.h"
#include "chart/base/ChartHostWrappers.h"
#include "chart/base/ChartStrings.h"
#include "chart/base/ChartValue.h"
#include "chart/editor/ChartAreaSettings.h"
#include "chart/editor/ChartAreaState.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartObjectsPicture.h"
#include "chart/editor/ChartUndoEdits.h"
#include "chart/editor/ChartView.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Windows.h"

namespace chart_area_commands {
namespace {

// The settings bytes the preference commands read and write (the document
// settings block, docs/formats/chart-document.md).
constexpr Size kAskToSave = kChartSettingAskToSave;  // 88
constexpr Size kConfirmTypeChange = 89;
constexpr Size kPageOrderAcross = 90;
constexpr Size kDefaultChartType = 119;  // 16-bit
// The slot of the block that holds the document's window state in memory.
constexpr Size kWindowStateSlot = 755;
constexpr Size kPointUnits = 1024;

// A method's file name as the path resolver takes it.
std::string_view NameOf(ConstStr255Param name) {
  return std::string_view(reinterpret_cast<const char*>(name + 1), name[0]);
}

bool IsChartTypeCode(SInt32 type) {
  return (type >= 1 && type <= 8) || (type >= 100 && type <= 105);
}

// The area's menu bar height: the first word of 'MSTL' 14500.
SInt16 MenuBarHeight() {
  return gChartGlobals != nullptr ? SInt16(platform::ReadBE16(gChartGlobals->menuStyle)) : 0;
}

// What every document change of these commands ends with: the document
// marked changed, the rulers and view brought up to date and what the area
// shows drawn anew.
void DocumentChanged(ChartArea* area) {
  MarkAreaDirty(area);
  LayoutAreaRulers(area);
  SetScrollRanges(area);
  InvalidateRect(area, area->visibleBounds);
}

// The settings of `source` into `target`: the block (the target keeps its
// own window-state slot), the page and document extent the area keeps in
// host order beside it, and a print record of its own.
SInt16 CopySettings(ChartArea* source, ChartArea* target) {
  Handle printRecord = nullptr;
  if (source->printRecord != nullptr) {
    if (const OSErr err = ChartCopyHandleOrNil(source->printRecord, &printRecord); err != noErr)
      return err;
  }
  Rect view = target->visibleBounds;
  if (AreaSetting8(target, chartset::kMenuBar) != 0) view.top = SInt16(view.top + MenuBarHeight());
  InsetRect(&view, -1, -1);
  target->viewRect = view;
  ChartDisposeHandle(&target->printRecord);
  target->printRecord = printRecord;
  UInt8 slot[4];
  std::memcpy(slot, target->settings + kWindowStateSlot, sizeof slot);
  std::memcpy(target->settings, source->settings, sizeof target->settings);
  std::memcpy(target->settings + kWindowStateSlot, slot, sizeof slot);
  target->docBounds = source->docBounds;
  target->pageWidth = source->pageWidth;
  target->pageHeight = source->pageHeight;
  std::memcpy(target->pageMargins, source->pageMargins, sizeof target->pageMargins);
  target->showFlags = source->showFlags;
  return noErr;
}

SInt16 CopyObjects(ChartArea* source, ChartArea* target) {
  if (ObjectArrayCount(source->objects) == 0) return noErr;
  Handle copy = nullptr;
  if (const OSErr err = DuplicateObjectArray(target, source->objects, &copy); err != noErr) {
    if (copy != nullptr) DisposeObjectArray(target, &copy);
    return err;
  }
  if (copy == nullptr) return memFullErr;
  if (const OSErr err = AppendWithIds(target, copy); err != noErr) {
    DisposeObjectArray(target, &copy);
    return err;
  }
  // The objects are the target's now; only the list's block is left.
  ChartDisposeHandle(&copy);
  return noErr;
}

// The list of objects a picture command's reference names.
struct PictureObjects {
  Handle list = nullptr;
  bool temporary = false;
  bool withSettings = false;
  bool bare = false;
};

SInt16 ResolvePictureObjects(ChartArea* area, SInt32 reference, bool allowBare,
                             PictureObjects* out) {
  if (reference == kChartWholeDocumentRef ||
      (allowBare && reference == kChartObjectsWithoutDataRef)) {
    out->list = area->objects;
    out->withSettings = reference == kChartWholeDocumentRef;
    out->bare = reference == kChartObjectsWithoutDataRef;
    return noErr;
  }
  return ChartResolveObjectList(area, false, reference, &out->list, &out->temporary);
}

}  // namespace
}  // namespace chart_area_commands

namespace cac = chart_area_commands;

void ChartSetResultPicture(SInt32* result, Handle picture) {
  if (result == nullptr) return;
  const uintptr_t word = reinterpret_cast<uintptr_t>(picture);
  std::memcpy(result, &word, sizeof word);
}

Handle ChartArgPicture(void** arguments, SInt16 index) {
  Handle picture = nullptr;
  if (arguments[index] != nullptr) std::memcpy(&picture, arguments[index], sizeof picture);
  return picture;
}

SInt16 ChartPictureWithDocument(ChartArea* area, SInt32 reference, SInt16 content, bool allowBare,
                                const UInt8 trailer[6], PicHandle* picture, bool* whole) {
  *picture = nullptr;
  if (whole != nullptr) *whole = false;
  cac::PictureObjects objects;
  if (const SInt16 err = cac::ResolvePictureObjects(area, reference, allowBare, &objects);
      err != noErr)
    return err;
  PicHandle made = nullptr;
  OSErr err = content == kChartContentDataOnly
                  ? ChartNewEmptyPicture(area, &made)
                  : RecordObjectsPicture(area, objects.list, &made, true);
  if (err == noErr && made == nullptr) err = kChartErrNilPicture;
  if (err == noErr && !objects.bare && content != kChartContentPictureOnly)
    err = AppendEmbeddedChartDocument(area, objects.withSettings, objects.list,
                                      reinterpret_cast<Handle>(made));
  if (err == noErr) err = ChartAppendPictureTrailer(trailer, reinterpret_cast<Handle>(made));
  const bool isWhole = objects.list == area->objects;
  if (objects.temporary) ChartDisposeHandle(&objects.list);
  if (err != noErr) {
    if (made != nullptr) KillPicture(made);
    return err;
  }
  *picture = made;
  if (whole != nullptr) *whole = isWhole;
  return noErr;
}

SInt16 ChartCheckDocumentField(SInt16 table, SInt16 field) {
  if (table <= 0) return kChartErrBadTable;
  if (field <= 0) return kChartErrBadField;
  SInt32 tables = 0;
  if (ChartHostCountTables(&tables) != 0 || table > tables) return kChartErrBadTable;
  Boolean visible = true;
  if (ChartHostGetTableInfo(table, &visible, nullptr) != 0) return kChartErrBadTable;
  SInt16 type = -1;
  UInt16 attributes = 0;
  const SInt16 err = ChartHostGetFieldInfo(table, field, false, &type, &attributes, nullptr);
  // The host's "bad table" for a deleted table, anything else names no
  // field of it; an invisible field is not one methods may address.
  if (err == 4001) return kChartErrBadTable;
  if (err != 0 || type < 0 || (attributes & 0x0100) != 0) return kChartErrBadField;
  if (type != kChartDocumentPictureField && type != kChartDocumentBlobField)
    return kChartErrNotPictureField;
  return noErr;
}

SInt16 ChartCopyAreaContents(ChartArea* source, ChartArea* target, SInt16 what) {
  if (source == nullptr || target == nullptr) return kChartErrAreaNotOpen;
  SInt16 err = noErr;
  if (what < 1 || what > 3) err = kChartErrAreaNotOpen;
  if (err == noErr && (what & 1) != 0) err = cac::CopySettings(source, target);
  if (err == noErr && (what & 2) != 0) err = cac::CopyObjects(source, target);
  cac::DocumentChanged(target);
  return err;
}

// ---- The commands.

SInt16 ChartCmdCopyArea(ChartAreaHandle, SInt32*, void** arguments) {
  const ChartAreaHandle source = ChartResolveAreaReference(ChartArgLong(arguments, 0));
  const ChartAreaHandle target = ChartResolveAreaReference(ChartArgLong(arguments, 1));
  if (source == nullptr || target == nullptr) return kChartErrAreaNotOpen;
  const SInt16 what = ChartArgInt(arguments, 2);
  if (source == target) {
    // Copying an area's objects into itself would double them while they
    // are read; the settings are its own already.
    if (what < 1 || what > 3) return kChartErrAreaNotOpen;
    cac::DocumentChanged(*target);
    return (what & 2) != 0 ? cac::CopyObjects(*source, *target) : SInt16(noErr);
  }
  return ChartCopyAreaContents(*source, *target, what);
}

SInt16 ChartCmdStoreInField(ChartAreaHandle handle, SInt32*, void** arguments) {
  ChartArea* area = *handle;
  const SInt32 reference = ChartArgLong(arguments, 1);
  const SInt16 table = ChartArgInt(arguments, 2);
  const SInt16 field = ChartArgInt(arguments, 3);
  const SInt16 content = ChartArgInt(arguments, 4);
  if (const SInt16 err = ChartCheckDocumentField(table, field); err != noErr) return err;
  UInt8 trailer[kChartPictureTrailerSize];
  ChartGetFieldPictureTrailer(area, table, field, trailer);
  PicHandle picture = nullptr;
  bool whole = false;
  if (const SInt16 err =
          ChartPictureWithDocument(area, reference, content, false, trailer, &picture, &whole);
      err != noErr)
    return err;
  (void)ChartHostPrepareCall();
  const SInt16 err = ChartHostSetFieldValue(table, field, reinterpret_cast<Handle>(picture));
  // Stored, the field holds its own copy and the handle is the host's.
  if (err != noErr) KillPicture(picture);
  return err;
}

SInt16 ChartCmdGetPicture(ChartAreaHandle handle, SInt32* result, void** arguments) {
  ChartSetResultPicture(result, nullptr);
  const UInt8 trailer[kChartPictureTrailerSize] = {};
  PicHandle picture = nullptr;
  const SInt16 err = ChartPictureWithDocument(*handle, ChartArgLong(arguments, 1), 0, true, trailer,
                                              &picture, nullptr);
  if (err != noErr) return err;
  ChartSetResultPicture(result, reinterpret_cast<Handle>(picture));
  return noErr;
}

SInt16 ChartCmdNewOffscreenArea(ChartAreaHandle, SInt32* result, void**) {
  if (result != nullptr) *result = 0;
  ChartAreaHandle area = nullptr;
  if (const OSErr err = ChartNewHiddenArea(&area); err != noErr) return err;
  if (result != nullptr) *result = ChartAreaReference(area);
  return noErr;
}

SInt16 ChartCmdDisposeOffscreenArea(ChartAreaHandle, SInt32*, void** arguments) {
  ChartGlobals* g = gChartGlobals;
  // -1 is taken as an area of its own here, and no open area has it.
  const ChartAreaHandle area = ChartAreaFromReference(ChartArgLong(arguments, 0));
  if (g == nullptr || area == nullptr) return kChartErrAreaNotOpen;
  // Only what command 10 made: a form's area goes with its form, the
  // default area with the module.
  if (!(*area)->commandArea || (*area)->mode != kChartAreaHidden || area == g->defaultArea)
    return noErr;
  // Its document file, when a save or an open left one, goes with it.
  CloseDocumentFile(*area);
  const WindowRef window = (*area)->privateWindow;
  (*area)->privateWindow = nullptr;
  ChartCloseArea(area);
  // The host may have disposed it with the process that made it.
  if (window != nullptr && IsValidWindowPtr(window)) DisposeWindow(window);
  ChartSetArgLong(arguments, 0, 0);
  return noErr;
}

SInt16 ChartCmdGetDocumentRect(ChartAreaHandle handle, SInt32*, void** arguments) {
  ChartArea* area = *handle;
  ChartDocRect rect = area->docBounds;
  if (ChartArgInt(arguments, 1) != 0) ChartPixelRectToDoc(area, area->contentRect, &rect);
  ChartStoreRectAsReals(area, &rect, 2, arguments);
  return noErr;
}

SInt16 ChartCmdSetEventMask(ChartAreaHandle handle, SInt32*, void** arguments) {
  (*handle)->eventMask = ChartArgLong(arguments, 1);
  return noErr;
}

SInt16 ChartCmdSetEventMethod(ChartAreaHandle, SInt32*, void** arguments) {
  if (gChartGlobals == nullptr) return noErr;
  ChartCopyPString(ChartArgString(arguments, 0), gChartGlobals->eventMethod, kChartMethodNameLimit);
  return noErr;
}

SInt16 ChartCmdGetLastEvent(ChartAreaHandle handle, SInt32* result, void**) {
  const SInt16 code = (*handle)->eventCode;
  if (result != nullptr) *result = code >= 1 && code <= 32 ? SInt32(UInt32(1) << (code - 1)) : 0;
  return noErr;
}

SInt16 ChartCmdSetCommandMethod(ChartAreaHandle handle, SInt32*, void** arguments) {
  ChartCopyPString(ChartArgString(arguments, 1), (*handle)->menuMethod, kChartMethodNameLimit);
  return noErr;
}

SInt16 ChartCmdSetAreaFlags(ChartAreaHandle handle, SInt32*, void** arguments) {
  ChartArea* area = *handle;
  SetAreaSetting8(area, kChartSettingEditing, ChartArgInt(arguments, 1) != 0 ? 1 : 0);
  if (ChartArgInt(arguments, 2) != 0 && area->mode == kChartAreaButton) {
    area->mode = kChartAreaEditing;
    InvalidateRect(area, area->areaRect);
  }
  return noErr;
}

SInt16 ChartCmdGetPreferences(ChartAreaHandle handle, SInt32*, void** arguments) {
  ChartArea* area = *handle;
  ChartSetArgInt(arguments, 1, AreaSetting8(area, cac::kPageOrderAcross) != 0 ? 1 : 0);
  ChartSetArgInt(arguments, 2, AreaSetting8(area, cac::kConfirmTypeChange) != 0 ? 1 : 0);
  ChartSetArgInt(arguments, 3, AreaSetting16(area, cac::kDefaultChartType));
  ChartSetArgInt(arguments, 4, AreaSetting8(area, cac::kAskToSave) != 0 ? 1 : 0);
  return noErr;
}

SInt16 ChartCmdSetPreferences(ChartAreaHandle handle, SInt32*, void** arguments) {
  ChartArea* area = *handle;
  const auto flag = [&](SInt16 index, Size offset) {
    const SInt16 value = ChartArgInt(arguments, index);
    if (value >= 0) SetAreaSetting8(area, offset, value > 0 ? 1 : 0);
  };
  flag(1, cac::kPageOrderAcross);
  flag(2, cac::kConfirmTypeChange);
  if (const SInt16 type = ChartArgInt(arguments, 3); cac::IsChartTypeCode(type))
    SetAreaSetting16(area, cac::kDefaultChartType, type);
  flag(4, cac::kAskToSave);
  MarkAreaDirty(area);
  return noErr;
}

SInt16 ChartCmdGetDocumentSize(ChartAreaHandle handle, SInt32*, void** arguments) {
  const ChartDocRect& bounds = (*handle)->docBounds;
  ChartSetArgReal(arguments, 1,
                  double(SInt64(bounds.right) - bounds.left) / double(cac::kPointUnits));
  ChartSetArgReal(arguments, 2,
                  double(SInt64(bounds.top) - bounds.bottom) / double(cac::kPointUnits));
  return noErr;
}

SInt16 ChartCmdSetDocumentAccess(ChartAreaHandle handle, SInt32*, void** arguments) {
  ChartGlobals* g = gChartGlobals;
  const bool open = ChartArgLong(arguments, 1) != 0;
  const UInt8 value = ChartArgLong(arguments, 2) != 0 ? 1 : 0;
  // Area -1 names the module's defaults, which only areas made later take.
  if (g != nullptr && handle == g->defaultArea) {
    (open ? g->defaultOpenThroughHost : g->defaultSaveThroughHost) = value;
    return noErr;
  }
  (open ? (*handle)->openThroughHost : (*handle)->saveThroughHost) = value;
  return noErr;
}

SInt16 ChartCmdGetDocumentAccess(ChartAreaHandle handle, SInt32*, void** arguments) {
  ChartGlobals* g = gChartGlobals;
  const bool open = ChartArgLong(arguments, 1) != 0;
  UInt8 value = 0;
  if (g != nullptr && handle == g->defaultArea)
    value = open ? g->defaultOpenThroughHost : g->defaultSaveThroughHost;
  else
    value = open ? (*handle)->openThroughHost : (*handle)->saveThroughHost;
  ChartSetArgLong(arguments, 2, value != 0 ? 1 : 0);
  return noErr;
}

// ---- Documents and files (commands 2 to 5 and 7).

SInt16 ChartCmdOpenDocument(ChartAreaHandle handle, SInt32*, void** arguments) {
  const StringPtr name = ChartArgString(arguments, 1);
  const bool add = ChartArgInt(arguments, 2) != 0;
  FSSpec spec;
  OSType type = 0;
  if (name[0] == 0) {
    if (!ChooseChartDocumentToOpen(*handle, &type, &spec)) return kChartErrCancelled;
  } else {
    if (const OSErr err = ChartResolveDocumentName(cac::NameOf(name), true, &spec); err != noErr)
      return err;
    if (const OSErr err = ChartGetFileType(spec, &type); err != noErr) return err;
  }
  if (type != kChartDocumentTag) return ChartOpenFileByType(handle, type, spec, add);
  // A hidden area keeps no file open: nothing would ever close it but
  // command 11, and the document is wholly in memory once read.
  const OSErr err = ChartLoadDocumentFile(handle, true, false, nullptr, spec);
  if (err == noErr && ChartAreaIsOpen(handle)) (*handle)->replaced = 1;
  return err;
}

SInt16 ChartCmdSaveDocument(ChartAreaHandle handle, SInt32*, void** arguments) {
  const StringPtr name = ChartArgString(arguments, 1);
  const StringPtr typeName = ChartArgString(arguments, 2);
  const bool selectionOnly = ChartArgInt(arguments, 3) != 0;
  if (name[0] != 0) {
    OSType type = kChartDocumentTag;
    if (typeName[0] == 4)
      type = OSType(typeName[1]) << 24 | OSType(typeName[2]) << 16 | OSType(typeName[3]) << 8 |
             OSType(typeName[4]);
    FSSpec spec;
    if (const OSErr err = ChartResolveDocumentName(cac::NameOf(name), false, &spec); err != noErr)
      return err;
    return ChartSaveToFile(handle, true, selectionOnly, type, spec);
  }
  FSSpec spec;
  if (const OSErr err = ChartChooseSaveFile(handle, true, &spec); err != noErr) return err;
  // The chosen file's full path goes back to the method.
  FSRef ref;
  if (const OSErr err = FSpMakeFSRef(spec, &ref); err != noErr) return err;
  const std::string path = FSRefGetColonPath(ref);
  if (path.size() > 255) return kChartErrPathTooLong;
  Str255 text;
  text[0] = UInt8(path.size());
  std::memcpy(text + 1, path.data(), path.size());
  ChartSetArgString(arguments, 1, text);
  return noErr;
}

SInt16 ChartCmdNewDocument(ChartAreaHandle handle, SInt32*, void**) {
  ChartResetAreaDocument(handle);
  if (ChartAreaIsOpen(handle)) InvalidateRect(*handle, (*handle)->visibleBounds);
  return noErr;
}

SInt16 ChartCmdLoadFromField(ChartAreaHandle handle, SInt32*, void** arguments) {
  const SInt16 table = ChartArgInt(arguments, 1);
  const SInt16 field = ChartArgInt(arguments, 2);
  if (const SInt16 err = ChartCheckDocumentField(table, field); err != noErr) return err;
  Handle stored = nullptr;
  if (ChartHostGetFieldHandle(table, field, &stored) != 0 || stored == nullptr ||
      GetHandleSize(stored) == 0)
    return noErr;
  // The record's handle stays the host's; what cannot be read is shown
  // with the module's alert and the command still answers 0.
  (void)ChartAreaLoadFromData(handle, false, stored);
  return noErr;
}

SInt16 ChartCmdLoadFromPicture(ChartAreaHandle handle, SInt32*, void** arguments) {
  const Handle picture = ChartArgPicture(arguments, 1);
  if (picture == nullptr || *picture == nullptr || GetHandleSize(picture) < 17)
    return kChartErrNilPicture;
  // A method's picture ends with the value's six bytes, which are no part
  // of the picture or its document.
  Handle data = nullptr;
  if (const OSErr err = ChartCopyHandleOrNil(picture, &data); err != noErr) return err;
  SetHandleSize(data, GetHandleSize(data) - kChartPictureTrailerSize);
  (void)ChartAreaLoadFromData(handle, false, data);
  ChartDisposeHandle(&data);
  return noErr;
}

// ---- Printing (commands 56 and 57) and the document's size (107).

SInt16 ChartCmdPrint(ChartAreaHandle handle, SInt32*, void** arguments) {
  const bool status = ChartArgInt(arguments, 1) != 0;
  const bool dialog = ChartArgInt(arguments, 2) != 0;
  return ChartPrintAreaDocument(*handle, status, dialog, 0);
}

SInt16 ChartCmdPrintMerge(ChartAreaHandle handle, SInt32*, void** arguments) {
  ChartArea* area = *handle;
  SInt16 table = ChartArgInt(arguments, 1);
  const bool status = ChartArgInt(arguments, 2) != 0;
  const bool dialog = ChartArgInt(arguments, 3) != 0;
  if (area->printRecord == nullptr) return kChartErrNoPrintRecord;
  if (table == 0) {
    if (const SInt16 err = ChartMergeSelectionDialog(area, &table); err != noErr) return err;
  }
  if (table <= 0) return kChartErrBadTable;
  SInt32 tables = 0;
  if (ChartHostCountTables(&tables) != 0 || table > tables) return kChartErrBadTable;
  return ChartPrintAreaDocument(area, status, dialog, table);
}

SInt16 ChartCmdSetDocumentSize(ChartAreaHandle handle, SInt32*, void** arguments) {
  ChartArea* area = *handle;
  // Points to document units, truncated toward zero; what no 32-bit unit
  // count can hold lies outside the range anyway.
  const auto units = [](double points) -> SInt64 {
    const double u = std::trunc(points * double(cac::kPointUnits));
    if (!(u > -2147483648.0 && u < 2147483648.0)) return -1;
    return SInt64(u);
  };
  const SInt64 width = units(ChartArgReal(arguments, 1));
  const SInt64 height = units(ChartArgReal(arguments, 2));
  const SInt64 largest = MaxChartDocumentExtent(area);
  const auto fits = [&](SInt64 v) { return v >= kChartSmallestDocumentSide && v <= largest; };
  if (!fits(width) || !fits(height)) return noErr;
  MarkAreaDirty(area);
  SetChartDocumentSize(area, SInt32(width), SInt32(height));
  LayoutAreaRulers(area);
  SetScrollRanges(area);
  ChartRefreshView(area);
  InvalidateRect(area, area->visibleBounds);
  return noErr;
}

// ---- The creation command (500).

SInt16 ChartCmdCreateChartDialog(ChartAreaHandle handle, SInt32* result, void** arguments) {
  const SInt16 code = ChartCreationCommand(*handle, ChartArgInt(arguments, 1) != 0);
  if (result != nullptr) *result = code;
  if (ChartAreaIsOpen(handle)) InvalidateRect(*handle, (*handle)->visibleBounds);
  return noErr;
}
