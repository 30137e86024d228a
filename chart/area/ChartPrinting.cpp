// Page setup and printing of a chart area.
//
// The page grid. The document bounds are cut into pages of the printable
// size, numbered from the top left either across first or down first by
// the area's page order setting. A page in a direction the document spans
// starts one pixel (1024 units) outside the page before it, so an object
// lying on the seam prints on both; in a direction where the whole
// document is narrower (or lower) than the page it is centred on the page,
// and only when it is centred both ways is drawing clipped to it.
//
// The pages to print are found once for all copies, and only among the
// pages about each object: a document read from outside may have bounds of
// millions of pages, and printing costs what its objects cover.
//
// Printing never leaves the area changed: the view scale (forced to 1.0),
// the picture flag and the output kind (3 while pages are drawn) are saved
// before anything is begun and restored on every way out, and the printing
// session, its document and the objects made for it are ended and released
// whatever failed. A print document is ended and another begun after 128
// pages, counting only pages that were printed.
#include "chart/area/ChartPrinting.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "chart/area/ChartAreaWindow.h"
#include "chart/base/ChartCallHost.h"
#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartDevices.h"
#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHostWrappers.h"
#include "chart/base/ChartModuleResources.h"
#include "chart/base/ChartStrings.h"
#include "chart/editor/ChartAreaSettings.h"
#include "chart/editor/ChartAreaState.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartObjectDrawing.h"
#include "chart/editor/ChartObjectGeometry.h"
#include "chart/editor/ChartPalette.h"
#include "chart/editor/ChartUndoEdits.h"
#include "chart/editor/ChartView.h"
#include "framework/system/PrintRecords.h"
#include "platform/CFString.h"
#include "platform/FixedMath.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/TextUtils.h"
#include "platform/draw/Regions.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Windows.h"

namespace {

// The host's hold and release of window updates around a dialog.
constexpr SInt32 kPrintHostHoldUpdates = 147;
constexpr SInt32 kPrintHostReleaseUpdates = 148;
// The job fields of a classic print record (big-endian words) and the
// document-loop byte after them.
constexpr Size kPrintJobFirstPage = 62;
constexpr Size kPrintJobLastPage = 64;
constexpr Size kPrintJobCopies = 66;
constexpr Size kPrintJobDocumentLoop = 68;
constexpr SInt16 kPrintMostCopies = 9999;
// The last page a print dialog leaves open ("to the end").
constexpr SInt16 kPrintOpenLastPage = 32767;
// The progress dialog's text: 'STR#' 14512 item 9, with "^0" and "^1".
constexpr SInt16 kPrintProgressStrings = 14512;
constexpr SInt16 kPrintProgressText = 9;
// The largest document extent, 3500 points.
constexpr SInt32 kPrintLargestDocumentExtent = 3584000;
// Charts sized to the page (their fit mode) keep this inset from its edge.
constexpr UInt8 kPrintChartFitToPage = 3;
constexpr SInt16 kPrintPageChartInset = 10;

SInt16 PrintRecordWord(const UInt8* b, Size at) { return SInt16(UInt16(b[at] << 8 | b[at + 1])); }

SInt16 PrintErrorCode(OSStatus status) {
  if (status == kChartPrintCancelled) return kChartErrCancelled;
  return SInt16(status);
}

PMPrintSession SharedPrintSession() { return PrintingSession().session; }

void PrintHostCall(SInt32 selector) {
  EntryPointParams block;
  ChartCallHost(selector, &block);
}

void ReleaseJobObjects(PMPrintSettings* settings, PMPageFormat* format) {
  if (settings != nullptr && *settings != nullptr) (void)PMRelease(*settings);
  if (format != nullptr && *format != nullptr) (void)PMRelease(*format);
  if (settings != nullptr) *settings = nullptr;
  if (format != nullptr) *format = nullptr;
}

// Copies the 120 bytes of a record the Printing Manager made into the
// area's, which keeps its own handle (documents and callers hold it).
void CopyMadePrintRecord(Handle made, Handle record) {
  if (made == nullptr || record == nullptr) return;
  if (GetHandleSize(made) < Size(kClassicPrintRecordSize)) return;
  if (GetHandleSize(record) < Size(kClassicPrintRecordSize)) {
    SetHandleSize(record, Size(kClassicPrintRecordSize));
    if (MemError() != noErr) return;
  }
  std::memcpy(*record, *made, size_t(kClassicPrintRecordSize));
}

// The charts sized to the page follow it: the document bounds in pixels
// inset by 10, back in document units.
void RefitPrintPageCharts(ChartArea* area) {
  if (area->objects == nullptr) return;
  Rect pixels;
  ChartDocRectToPixel(area, area->docBounds, &pixels);
  InsetRect(&pixels, kPrintPageChartInset, kPrintPageChartInset);
  if (EmptyRect(&pixels)) return;
  ChartDocRect target;
  ChartPixelRectToDoc(area, pixels, &target);
  if (RefitCharts(area, kPrintChartFitToPage, target, area->objects)) UpdateSelectionBounds(area);
}

// The progress dialog: the document's name as its title, item 1 telling
// which record of how many is printing.
struct PrintProgressDialog {
  DialogRef dialog = nullptr;

  void Open(ChartArea* area) {
    CGrafPtr port = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&port, &device);
    dialog = OpenModuleDialog(area, nullptr, kChartProgressDialogID, nullptr);
    if (dialog != nullptr) {
      WindowRef window = GetDialogWindow(dialog);
      SetWTitle(window, area->docName);
      ShowWindow(window);
      DrawDialog(dialog);
    }
    SetGWorld(port, device);
  }
  void Show(SInt32 pass, SInt32 passes) {
    if (dialog == nullptr) return;
    Str255 text = {0};
    GetIndString(text, kPrintProgressStrings, kPrintProgressText);
    Str255 number = {0};
    NumToString(pass, number);
    const UInt8 first[3] = {2, '^', '0'};
    const UInt8 second[3] = {2, '^', '1'};
    ChartReplaceInPString(first, number, text);
    NumToString(passes, number);
    ChartReplaceInPString(second, number, text);
    CGrafPtr port = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&port, &device);
    SetPort(GetDialogPort(dialog));
    SetDialogItemText(dialog, 1, text);
    DrawDialog(dialog);
    SetGWorld(port, device);
  }
  void Close() {
    CloseModuleDialog(dialog);
    dialog = nullptr;
  }
};

// What printing changes of the area, put back on every way out.
struct SavedPrintState {
  ChartArea* area;
  ChartAreaCoordinates coords;
  UInt8 recordingPicture;
  UInt8 outputKind;
  explicit SavedPrintState(ChartArea* a)
      : area(a),
        coords(a->coords),
        recordingPicture(a->recordingPicture),
        outputKind(a->outputKind) {}
  ~SavedPrintState() {
    area->coords = coords;
    area->recordingPicture = recordingPicture;
    area->outputKind = outputKind;
  }
  SavedPrintState(const SavedPrintState&) = delete;
  SavedPrintState& operator=(const SavedPrintState&) = delete;
};

// The session's error, taken when no error is pending.
void TakePrintSessionError(OSStatus* error) {
  if (*error == noErr && SharedPrintSession() != nullptr)
    *error = PMSessionError(SharedPrintSession());
}

// The boxes of the objects that are not groups, at any depth (what
// PageHasObjects tests each against).
void CollectLeafBoxes(ChartArea* area, Handle objects, std::vector<ChartDocRect>* boxes) {
  const SInt16 count = ObjectArrayCount(objects);
  for (SInt16 i = 0; i < count; ++i) {
    Handle object = ObjectArrayAt(objects, i);
    if (object == nullptr) continue;
    if (ObjectKind(object) == kChartGroupObject) {
      CollectLeafBoxes(area, ObjectMembers(object), boxes);
      continue;
    }
    ChartDocRect box = ObjGetDocRect(object, chartobj::kBounds);
    ObjectDocBox(area, &box, object);
    boxes->push_back(box);
  }
}

bool DrawPrintPageObjects(ChartArea* area, const ChartDocRect& pageRect, Handle objects,
                          OSStatus* error) {
  const SInt16 count = ObjectArrayCount(objects);
  for (SInt16 i = 0; i < count && *error == noErr; ++i) {
    Handle object = ObjectArrayAt(objects, i);
    if (object == nullptr) continue;
    if (ObjectKind(object) == kChartGroupObject) {
      DrawPrintPageObjects(area, pageRect, ObjectMembers(object), error);
      continue;
    }
    if (!ObjectIntersectsRect(area, pageRect, object)) continue;
    DrawObject(area, object);
    TakePrintSessionError(error);
  }
  return *error == noErr;
}

// The pages from `first` to `last` (either way: a range stored backwards,
// 3 to 1, prints backwards) that some object touches, in printing order.
// Only the pages about each object's box are looked at (one row and column
// more each side than the box reaches), each against that box as
// PageHasObjects tests it, so a document of many pages and objects costs
// what its objects cover.
void TouchedPrintPages(ChartArea* area, Handle objects, SInt32 first, SInt32 last, SInt32 across,
                       SInt32 down, SInt32 pageWidth, SInt32 pageHeight, const ChartDocRect& bounds,
                       std::vector<SInt32>* pages) {
  pages->clear();
  if (across <= 0 || down <= 0) return;
  std::vector<ChartDocRect> boxes;
  CollectLeafBoxes(area, objects, &boxes);
  // The cells of `step` (counted from 0 at the bounds' edge) that the
  // distances [from .. to] reach, one more each side, within the grid.
  auto span = [](SInt64 from, SInt64 to, SInt64 step, SInt64 count, SInt64* low, SInt64* high) {
    const SInt64 size = std::max<SInt64>(step, 1);
    auto cell = [size](SInt64 d) { return d >= 0 ? d / size : -((-d + size - 1) / size); };
    *low = std::clamp<SInt64>(cell(from) - 1, 0, count - 1);
    *high = std::clamp<SInt64>(cell(to) + 1, 0, count - 1);
  };
  const bool acrossFirst = AreaSetting8(area, kChartPageOrderAcrossSetting) != 0;
  const SInt32 lowest = std::min(first, last);
  const SInt32 highest = std::max(first, last);
  for (const ChartDocRect& box : boxes) {
    SInt64 colLow = 0, colHigh = 0, rowLow = 0, rowHigh = 0;
    span(SInt64(box.left) - bounds.left, SInt64(box.right) - bounds.left, pageWidth, across,
         &colLow, &colHigh);
    span(SInt64(bounds.top) - box.top, SInt64(bounds.top) - box.bottom, pageHeight, down, &rowLow,
         &rowHigh);
    for (SInt64 row = rowLow; row <= rowHigh; ++row)
      for (SInt64 column = colLow; column <= colHigh; ++column) {
        const SInt64 number = acrossFirst ? row * across + column + 1 : column * down + row + 1;
        if (number < lowest || number > highest) continue;
        ChartDocRect pageRect;
        Rect offsetRect;
        PrintPageRect(area, SInt32(number), across, down, pageWidth, pageHeight, bounds, &pageRect,
                      &offsetRect);
        if (ChartDocRectsIntersect(area, box, pageRect)) pages->push_back(SInt32(number));
      }
  }
  std::sort(pages->begin(), pages->end());
  pages->erase(std::unique(pages->begin(), pages->end()), pages->end());
  if (last < first) std::reverse(pages->begin(), pages->end());
}

}  // namespace

ChartPrintJobFields ChartReadPrintJobFields(Handle printRecord) {
  ChartPrintJobFields job;
  if (printRecord == nullptr || *printRecord == nullptr ||
      GetHandleSize(printRecord) < Size(kClassicPrintRecordSize))
    return job;
  const auto* b = reinterpret_cast<const UInt8*>(*printRecord);
  job.firstPage = PrintRecordWord(b, kPrintJobFirstPage);
  job.lastPage = PrintRecordWord(b, kPrintJobLastPage);
  // Copies as the Printing Manager reads them: 1 to 9999, anything else
  // (a record from a document) one copy.
  const SInt16 copies = PrintRecordWord(b, kPrintJobCopies);
  const bool counted = copies >= 1 && copies <= kPrintMostCopies;
  job.copies = b[kPrintJobDocumentLoop] == 1 || !counted ? 1 : copies;
  return job;
}

void ChartPrintablePage(Handle printRecord, SInt32* width, SInt32* height) {
  Fixed w = 0;
  Fixed h = 0;
  ChartPageSize(&w, &h, printRecord);
  // Fixed points to document units: 65536 per point, 1024 units a point.
  *width = w / 64;
  *height = h / 64;
}

void ChartPageGrid(const ChartDocRect& bounds, SInt32 pageWidth, SInt32 pageHeight, SInt32* across,
                   SInt32* down) {
  auto count = [](SInt64 extent, SInt32 page) -> SInt32 {
    if (extent <= 0) return 0;
    if (page <= 0) return 1;
    return SInt32(std::min<SInt64>((extent + page - 1) / page, 0x7FFFFFFF));
  };
  *across = count(SInt64(bounds.right) - bounds.left, pageWidth);
  *down = count(SInt64(bounds.top) - bounds.bottom, pageHeight);
}

SInt32 MaxChartDocumentExtent(ChartArea* area) {
  const Fixed scale = std::max<Fixed>(area->coords.zoom, 0x10000);
  const Fixed margin = FixMul(0x48000, scale);  // 4.5 x the scale
  const Fixed extent = FixDiv(Fixed(0x7FFFFFFF - margin), scale);
  return std::min<SInt32>(kPrintLargestDocumentExtent, extent);
}

void ChartTakePageSetup(ChartArea* area) {
  SInt16 margins[4] = {};
  PageMargins(area, margins, area->printRecord);
  // The area keeps them top, left, bottom, right.
  area->pageMargins[0] = margins[1];
  area->pageMargins[1] = margins[0];
  area->pageMargins[2] = margins[3];
  area->pageMargins[3] = margins[2];
  SInt32 width = 0;
  SInt32 height = 0;
  ChartPrintablePage(area->printRecord, &width, &height);
  if (width == area->pageWidth && height == area->pageHeight) return;
  area->pageWidth = width;
  area->pageHeight = height;
  const SInt32 limit = MaxChartDocumentExtent(area);
  SetChartDocumentSize(area, std::min(width, limit), std::min(height, limit));
}

void SetChartDocumentSize(ChartArea* area, SInt32 width, SInt32 height) {
  const ChartDocRect old = area->docBounds;
  if (SInt64(old.right) - old.left == width && SInt64(old.top) - old.bottom == height) return;
  MarkAreaDirty(area);
  ChartDocRect bounds;
  bounds.left = -(width >> 1);
  bounds.right = bounds.left + width;
  bounds.top = height >> 1;
  bounds.bottom = bounds.top - height;
  area->docBounds = bounds;
  // Every object keeps its place relative to the bounds' top left.
  const SInt32 dx = SInt32(SInt64(bounds.left) - old.left);
  const SInt32 dy = SInt32(SInt64(bounds.top) - old.top);
  if (area->objects != nullptr && (dx != 0 || dy != 0)) OffsetObjects(area, dx, dy, area->objects);
  UpdateSelectionBounds(area);
  ClearZoomHistory(area);
  if (AreaSetting8(area, chartset::kFitToWindow) != 0) {
    ChartZoomToFit(area);
  } else {
    SInt32 x = 0;
    SInt32 y = 0;
    ChartGetDocOrigin(area, &x, &y);
    ScrollTo(area, true, false, SInt32(SInt64(x) + dx), SInt32(SInt64(y) + dy));
  }
  RefitPrintPageCharts(area);
}

SInt16 ChartPageSetup(ChartArea* area, Handle printRecord) {
  if (area == nullptr || printRecord == nullptr) return kChartErrNoPrintRecord;
  GrafPtr savedPort = nullptr;
  GetPort(&savedPort);
  const SInt16 begun = ChartBeginPrintJob();
  if (begun != noErr || SharedPrintSession() == nullptr) {
    ChartEndPrintJob();
    SetPort(savedPort);
    return begun != noErr ? begun : SInt16(kPMGeneralError);
  }
  EndBusy();
  PrintHostCall(kPrintHostHoldUpdates);
  PMPrintSettings settings = nullptr;
  PMPageFormat format = nullptr;
  Boolean accepted = false;
  OSStatus status =
      PMSessionConvertOldPrintRecord(SharedPrintSession(), printRecord, &settings, &format);
  if (status == noErr) status = PMSessionPageSetupDialog(SharedPrintSession(), format, &accepted);
  if (status == noErr && accepted) {
    Handle made = nullptr;
    status = PMSessionMakeOldPrintRecord(SharedPrintSession(), settings, format, &made);
    if (status == noErr) CopyMadePrintRecord(made, printRecord);
    if (made != nullptr) DisposeHandle(made);
  }
  ReleaseJobObjects(&settings, &format);
  PrintHostCall(kPrintHostReleaseUpdates);
  ChartEndPrintJob();
  SetPort(savedPort);
  if (status != noErr) return PrintErrorCode(status);
  if (!accepted) return kChartErrCancelled;
  MarkAreaDirty(area);
  ChartTakePageSetup(area);
  InvalidateContent(area);
  return noErr;
}

SInt16 ChartPrintDialog(ChartArea* area, Handle printRecord, PMPrintSettings* settings,
                        PMPageFormat* format) {
  if (settings != nullptr) *settings = nullptr;
  if (format != nullptr) *format = nullptr;
  if (area == nullptr || printRecord == nullptr) return kChartErrNoPrintRecord;
  GrafPtr savedPort = nullptr;
  GetPort(&savedPort);
  const SInt16 begun = ChartBeginPrintJob();
  if (begun != noErr || SharedPrintSession() == nullptr) {
    ChartEndPrintJob();
    SetPort(savedPort);
    return begun != noErr ? begun : SInt16(kPMGeneralError);
  }
  EndBusy();
  PrintHostCall(kPrintHostHoldUpdates);
  PMPrintSettings madeSettings = nullptr;
  PMPageFormat madeFormat = nullptr;
  Boolean accepted = false;
  const ChartPrintJobFields job = ChartReadPrintJobFields(printRecord);
  OSStatus status =
      PMSessionConvertOldPrintRecord(SharedPrintSession(), printRecord, &madeSettings, &madeFormat);
  if (status == noErr) status = PMSetPageRange(madeSettings, 1, kPMPrintAllPages);
  if (status == noErr && job.lastPage == kPrintOpenLastPage)
    status = PMSetLastPage(madeSettings, kPMPrintAllPages, false);
  if (status == noErr)
    status = PMSessionPrintDialog(SharedPrintSession(), madeSettings, madeFormat, &accepted);
  if (status == noErr && accepted) status = PMSessionError(SharedPrintSession());
  if (status == noErr && accepted) {
    Handle made = nullptr;
    status = PMSessionMakeOldPrintRecord(SharedPrintSession(), madeSettings, madeFormat, &made);
    if (status == noErr) CopyMadePrintRecord(made, printRecord);
    if (made != nullptr) DisposeHandle(made);
  }
  PrintHostCall(kPrintHostReleaseUpdates);
  ChartEndPrintJob();
  SetPort(savedPort);
  if (status != noErr || !accepted || settings == nullptr || format == nullptr) {
    ReleaseJobObjects(&madeSettings, &madeFormat);
    if (status != noErr) return PrintErrorCode(status);
    return accepted ? SInt16(noErr) : kChartErrCancelled;
  }
  *settings = madeSettings;
  *format = madeFormat;
  return noErr;
}

void PrintPageRect(ChartArea* area, SInt32 page, SInt32 across, SInt32 down, SInt32 pageWidth,
                   SInt32 pageHeight, const ChartDocRect& bounds, ChartDocRect* pageRect,
                   Rect* offsetRect) {
  const SInt64 index = std::max<SInt64>(SInt64(page) - 1, 0);
  const SInt64 columns = std::max<SInt32>(across, 1);
  const SInt64 rows = std::max<SInt32>(down, 1);
  SInt64 column = 0;
  SInt64 row = 0;
  if (AreaSetting8(area, kChartPageOrderAcrossSetting) != 0) {
    column = index % columns;
    row = index / columns;
  } else {
    column = index / rows;
    row = index % rows;
  }
  *pageRect = bounds;
  *offsetRect = Rect{0, 0, 0, 0};
  const SInt64 width = SInt64(bounds.right) - bounds.left;
  const SInt64 height = SInt64(bounds.top) - bounds.bottom;
  if (width <= pageWidth) {
    offsetRect->left = ChartUnitsToLong(SInt32((pageWidth - width) / 2));
    offsetRect->right = SInt16(offsetRect->left + ChartUnitsToLong(SInt32(width)) + 1);
  } else {
    const SInt64 left = SInt64(bounds.left) + column * pageWidth - kChartUnitsPerPixel;
    pageRect->left = SInt32(std::clamp<SInt64>(left, INT32_MIN, INT32_MAX));
    pageRect->right = SInt32(std::clamp<SInt64>(left + pageWidth, INT32_MIN, INT32_MAX));
  }
  if (height <= pageHeight) {
    offsetRect->top = ChartUnitsToLong(SInt32((pageHeight - height) / 2));
    offsetRect->bottom = SInt16(offsetRect->top + ChartUnitsToLong(SInt32(height)) + 1);
  } else {
    const SInt64 top = SInt64(bounds.top) - row * pageHeight + kChartUnitsPerPixel;
    pageRect->top = SInt32(std::clamp<SInt64>(top, INT32_MIN, INT32_MAX));
    pageRect->bottom = SInt32(std::clamp<SInt64>(top - pageHeight, INT32_MIN, INT32_MAX));
  }
}

bool PageHasObjects(ChartArea* area, const ChartDocRect& pageRect, Handle objects) {
  const SInt16 count = ObjectArrayCount(objects);
  for (SInt16 i = 0; i < count; ++i) {
    Handle object = ObjectArrayAt(objects, i);
    if (object == nullptr) continue;
    if (ObjectKind(object) == kChartGroupObject) {
      if (PageHasObjects(area, pageRect, ObjectMembers(object))) return true;
      continue;
    }
    if (ObjectIntersectsRect(area, pageRect, object)) return true;
  }
  return false;
}

SInt16 DrawPrintPage(ChartArea* area, const Rect& offsetRect, const ChartDocRect& pageRect,
                     Handle objects) {
  SInt32 docX = 0;
  SInt32 docY = 0;
  SInt16 pixelH = 0;
  SInt16 pixelV = 0;
  ChartGetDocOrigin(area, &docX, &docY);
  ChartGetOrigin(area, &pixelH, &pixelV);
  ChartSetDocOrigin(area, pageRect.left, pageRect.top);
  ChartSetOrigin(area, offsetRect.left, offsetRect.top);
  RgnHandle savedClip = nullptr;
  if (offsetRect.left > 0 && offsetRect.top > 0) {
    savedClip = NewRgn();
    if (savedClip != nullptr) GetClip(savedClip);
    ClipRect(&offsetRect);
  }
  OSStatus error = noErr;
  DrawPrintPageObjects(area, pageRect, objects, &error);
  if (savedClip != nullptr) {
    SetClip(savedClip);
    DisposeRgn(savedClip);
  }
  ChartSetDocOrigin(area, docX, docY);
  ChartSetOrigin(area, pixelH, pixelV);
  return PrintErrorCode(error);
}

SInt16 PrintChartArea(ChartArea* area, bool showProgress, SInt16 mergeTable, Handle objects,
                      PMPrintSettings settings, PMPageFormat format) {
  if (area == nullptr) {
    ReleaseJobObjects(&settings, &format);
    return kChartErrNoPrintRecord;
  }
  CGrafPtr savedPort = nullptr;
  GDHandle savedDevice = nullptr;
  GetGWorld(&savedPort, &savedDevice);

  const ChartPrintJobFields job = ChartReadPrintJobFields(area->printRecord);
  const SInt32 copies = std::max<SInt32>(job.copies, 1);
  SInt32 pageWidth = area->pageWidth;
  SInt32 pageHeight = area->pageHeight;
  if (pageWidth <= 0 || pageHeight <= 0)
    ChartPrintablePage(area->printRecord, &pageWidth, &pageHeight);
  const ChartDocRect bounds = area->docBounds;
  SInt32 across = 0;
  SInt32 down = 0;
  ChartPageGrid(bounds, pageWidth, pageHeight, &across, &down);
  const SInt32 total = SInt32(std::min<SInt64>(SInt64(across) * down, 0x7FFFFFFF));
  SInt32 first = job.firstPage;
  SInt32 last = job.lastPage;
  if (first == 0 && last == 0) {
    first = 1;
    last = total;
  }
  first = std::clamp<SInt32>(first, 1, std::max<SInt32>(total, 1));
  last = std::clamp<SInt32>(last, 1, std::max<SInt32>(total, 1));

  OSStatus error = noErr;
  {
    SavedPrintState saved(area);
    area->recordingPicture = 1;
    ChartSetZoom(area, 0x10000);
    PrintProgressDialog progress;
    if (showProgress) progress.Open(area);

    const SInt16 begun = ChartBeginPrintJob();
    PMPrintSession session = SharedPrintSession();
    if (begun != noErr || session == nullptr) {
      error = begun != noErr ? begun : kPMGeneralError;
      ReleaseJobObjects(&settings, &format);
    } else {
      if (settings == nullptr || format == nullptr) {
        ReleaseJobObjects(&settings, &format);
        error = area->printRecord != nullptr
                    ? PMSessionConvertOldPrintRecord(session, area->printRecord, &settings, &format)
                    : kChartErrNoPrintRecord;
      }
      Boolean changed = false;
      if (error == noErr) error = PMSessionValidatePrintSettings(session, settings, &changed);
      if (error == noErr) error = PMSessionValidatePageFormat(session, format, &changed);
      // The printer's PDF is named after the document.
      if (error == noErr && area->docName[0] != 0) {
        const std::string name(reinterpret_cast<const char*>(area->docName + 1), area->docName[0]);
        CFStringRef jobName =
            CFStringCreateWithCString(nullptr, name.c_str(), kCFStringEncodingMacRoman);
        if (jobName != nullptr) {
          (void)PMPrintSettingsSetJobName(settings, jobName);
          CFRelease(jobName);
        }
      }
      // The document begins with its first page: a print that touches no
      // page (an empty document, an empty merge selection) writes no file.
      bool documentOpen = false;
      area->outputKind = kChartAreaPrinted;

      SInt32 passes = 1;
      SInt32 remembered = -1;
      if (error == noErr && mergeTable > 0) {
        if (ChartHostSelectedRecordNumber(mergeTable, &remembered) != noErr) remembered = -1;
        if (ChartHostRecordsInSelection(mergeTable, &passes) != noErr) passes = 0;
        if (passes > 0) (void)ChartHostGotoSelectedRecord(mergeTable, 0);
      }
      SInt32 pagesInDocument = 0;
      std::vector<SInt32> touched;
      for (SInt32 pass = 1; pass <= passes && error == noErr; ++pass) {
        progress.Show(pass, passes);
        // The pages some object touches, found once for every copy: the
        // copies cost what they print, and a document of many pages costs
        // what its objects cover.
        TouchedPrintPages(area, objects, first, last, across, down, pageWidth, pageHeight, bounds,
                          &touched);
        for (SInt32 copy = 0; copy < copies && error == noErr; ++copy) {
          for (size_t k = 0; k < touched.size() && error == noErr; ++k) {
            ChartDocRect pageRect;
            Rect offsetRect;
            PrintPageRect(area, touched[k], across, down, pageWidth, pageHeight, bounds, &pageRect,
                          &offsetRect);
            if (documentOpen && pagesInDocument == kChartPagesPerPrintDocument) {
              documentOpen = false;
              error = PMSessionEndDocumentNoDialog(session);
            }
            if (error == noErr && !documentOpen) {
              error = PMSessionBeginDocumentNoDialog(session, settings, format);
              documentOpen = error == noErr;
              pagesInDocument = 0;
            }
            if (error == noErr) error = PMSessionBeginPageNoDialog(session, format, nullptr);
            void* context = nullptr;
            if (error == noErr)
              error = PMSessionGetGraphicsContext(session, kPMGraphicsContextQuickDraw, &context);
            if (error == noErr) {
              SetGWorld(static_cast<CGrafPtr>(context), nullptr);
              // A pen move before anything is drawn opens the page's
              // drawing state on every driver.
              MoveTo(-32000, -32000);
              LineTo(-32000, -32000);
              TakePrintSessionError(&error);
              if (error == noErr) error = DrawPrintPage(area, offsetRect, pageRect, objects);
              SetGWorld(savedPort, savedDevice);
              const OSStatus ended = PMSessionEndPageNoDialog(session);
              if (error == noErr) error = ended;
              ++pagesInDocument;
            }
            TakePrintSessionError(&error);
          }
        }
        if (mergeTable > 0 && pass < passes) (void)ChartHostGotoSelectedRecord(mergeTable, pass);
      }
      if (mergeTable > 0 && remembered >= 0)
        (void)ChartHostGotoSelectedRecord(mergeTable, remembered);
      if (documentOpen) {
        const OSStatus ended = PMSessionEndDocumentNoDialog(session);
        if (error == noErr) error = ended;
      }
      ChartEndPrintJob();
      ReleaseJobObjects(&settings, &format);
    }
    if (begun != noErr || session == nullptr) ChartEndPrintJob();
    progress.Close();
  }
  SetGWorld(savedPort, savedDevice);
  return PrintErrorCode(error);
}

SInt16 ChartPrintAreaDocument(ChartArea* area, bool showProgress, bool dialog, SInt16 mergeTable) {
  if (area == nullptr || area->printRecord == nullptr) return kChartErrNoPrintRecord;
  PMPrintSettings settings = nullptr;
  PMPageFormat format = nullptr;
  if (dialog) {
    if (const SInt16 err = ChartPrintDialog(area, area->printRecord, &settings, &format);
        err != noErr)
      return err;
  }
  return PrintChartArea(area, showProgress, mergeTable, area->objects, settings, format);
}

SInt16 ChartMergeSelectionDialog(ChartArea*, SInt16* table) {
  if (table != nullptr) *table = 0;
  return kChartErrCancelled;
}
