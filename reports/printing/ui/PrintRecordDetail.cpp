// One record's detail on paper. The detail band [T, marker 2) is cut by its
// expanding objects into fixed segments; each segment prints in pieces that
// end at the page's bottom (the next page continues at its top, with no
// header or footer: the detail's fixed part just runs on), and each
// expanding object prints in chunks of whole lines, the objects beside it
// repeated for every line, with a page break (headers and footers) between
// chunks. All positions here are page points from the printable page's top
// (the job's progressState, S) unless a subform's frame gives port
// coordinates.
//
// Endless loops are the risk of this file: every loop either moves S, moves
// through the content, or ends. A page that cannot take one line, and an
// area that answers the same height after a page break, end the expansion
// instead of breaking pages for ever.
#include "reports/printing/ui/PrintRecordDetail.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "debugger/LineBreaks.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/TableState.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "forms/layout/ui/ValueDrawing.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/ExternalAreaGate.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/system/ExternalAreaEvents.h"
#include "framework/system/PrintRecords.h"
#include "framework/system/TextBoxes.h"
#include "language/core/VariableAccess.h"
#include "platform/Endian.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "reports/printing/PrintJob.h"
#include "reports/printing/PrintSettings.h"
#include "reports/printing/ui/PrintProgress.h"
#include "reports/printing/ui/PrintRunState.h"
#include "reports/printing/ui/PrintSelection.h"
#include "reports/printing/ui/PrintSubforms.h"
#include "reports/printing/ui/VPrintingFormContext.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace reports {

namespace {

namespace FieldObjectRecord = forms::FieldObjectRecord;
namespace FormObjectRecord = forms::FormObjectRecord;
namespace SubformObjectRecord = forms::SubformObjectRecord;
namespace VariableObjectRecord = forms::VariableObjectRecord;

// Form events of a detail.
constexpr SInt32 kDetailEvent = 23;
constexpr SInt32 kBeforeDetailEvent = 1;
// Plug-in area events of printing, and the answer to 27 that makes an area
// grow with its content.
constexpr UInt16 kAreaPrintQuery = 27;
constexpr UInt16 kAreaPrintHeight = 28;
constexpr UInt16 kAreaPrint = 29;
constexpr UInt32 kAreaGrowsAnswer = 104;
constexpr UInt32 kAreaEndPrintingMessage = 130;
// Pictures and plug-in areas advance in steps of this many points.
constexpr SInt16 kPictureLineStep = 16;
// 'PRQ7' 0, byte 3: the bit that keeps forms loaded while printing (set:
// the database property is off).
constexpr SInt32 kPropertiesPrintingByte = 3;
constexpr UInt8 kKeepFormsWhilePrintingBit = 0x08;

PrintNestingLevel& DetailLevel(PrintNestingStack* stack) {
  const SInt32 n = std::clamp<SInt32>(stack->levelCount, 0, kPrintNestingLevels);
  return stack->levels[n];
}

// The table's bit in the process's printedTables; answers whether it was
// set before.
bool MarkPrintedTable(SInt16 table) {
  shell::taskuser* process = shell::CurrentProcessRecord();
  if (process == nullptr) return false;
  const bool was = shell::IsPrintedTable(*process, table);
  shell::SetPrintedTable(*process, table, true);
  return was;
}
void UnmarkPrintedTable(SInt16 table, bool wasMarked) {
  shell::taskuser* process = shell::CurrentProcessRecord();
  if (process != nullptr && !wasMarked) shell::SetPrintedTable(*process, table, false);
}

bool ReloadFormsWhilePrinting() {
  Handle properties = GetLoadedPseudoResource('PRQ7', 0);
  if (properties == nullptr || *properties == nullptr ||
      GetHandleSize(properties) <= kPropertiesPrintingByte)
    return true;
  return (UInt8((*properties)[kPropertiesPrintingByte]) & kKeepFormsWhilePrintingBit) == 0;
}

// The page's port, current again after methods that may have drawn
// elsewhere.
void RestoreDetailPort() {
  if (PrintJob().document == nullptr) return;
  if (CGrafPtr page = GetPrintGraphicsContext(PrintJob().document)) SetGWorld(page, nullptr);
}

// After a band's methods ran: the debugger's window goes, the page's port
// is current again, and a language error left by the methods cancels.
void AfterDetailMethods() {
  debugger::DismissDebugWindow();
  RestoreDetailPort();
  if (shell::LanguageErrorCode() != 0) CancelPrintRun();
}

// ---- Variable-height plug-in areas: the areas that answered 104 to event
// 27 for the detail being printed. Nested details (subforms) add their own
// and take them out again.
std::vector<Handle>& GrowingAreas() {
  static std::vector<Handle> areas;
  return areas;
}

// An area grows when its form says so, or when it answered 104 for this
// detail.
bool IsGrowingArea(Handle record) {
  if (IsVariableHeightPluginArea(record)) return true;
  const auto& areas = GrowingAreas();
  return std::find(areas.begin(), areas.end(), record) != areas.end();
}

void SendPrintingAreaEvent(Handle record, UInt16 what, UInt32 message) {
  ExternalAreaEvent = EventRecord{};
  ExternalAreaEvent.what = what;
  ExternalAreaEvent.message = message;
  forms::SendExternalAreaEvent(record, forms::kAreaSendAsIs);
}

// Step 4: each plug-in area is readied for printing and asked whether it
// grows; the areas that do are remembered for this detail.
std::vector<Handle> PreparePluginAreas(VPrintingFormContext* context) {
  std::vector<Handle> prepared;
  for (Handle r = context->pageObjects; r != nullptr; r = FormObjectRecord::next::GetHandle(r)) {
    if (!forms::IsExternalAreaObject(r)) continue;
    if (forms::AreaInitState(r) == 0) forms::SendExternalAreaEvent(r, forms::kAreaSendInit);
    prepared.push_back(r);
    SendPrintingAreaEvent(r, kAreaPrintQuery, 0);
    if (ExternalAreaEvent.message == kAreaGrowsAnswer) GrowingAreas().push_back(r);
  }
  return prepared;
}

// Step 11: the areas end their printing (message 130) and lose the mark.
void EndPluginAreas(const std::vector<Handle>& prepared) {
  auto& areas = GrowingAreas();
  for (Handle r : prepared) {
    ExternalAreaEvent = EventRecord{};
    ExternalAreaEvent.message = kAreaEndPrintingMessage;
    forms::SendExternalAreaEvent(r, forms::kAreaSendDeinit);
    areas.erase(std::remove(areas.begin(), areas.end(), r), areas.end());
  }
}

// The printArea of a piece of the level's area from S to S + height; with
// page offsets moved onto the printable page and clamped to it.
void SetPieceArea(const DetailLevelInfo& info, SInt32 s, SInt32 height, bool pageOffsets) {
  shell::taskuser* process = shell::CurrentProcessRecord();
  if (process == nullptr) return;
  const Rect page = PrintRunPage();
  const SInt32 dh = pageOffsets ? page.left : 0;
  Rect area = {PinToShort(page.top + s), PinToShort(dh + info.area.left),
               PinToShort(page.top + s + height), PinToShort(dh + info.area.right)};
  area.right = std::min(area.right, page.right);
  area.bottom = std::min(area.bottom, page.bottom);
  process->printArea = area;
}

// Puts form position `formY` at S for the level's drawing (S counts from
// the printable page's top at every level; only the level's left edge is
// in port coordinates inside a subform).
void PlaceFormAt(VPrintingFormContext* context, const DetailLevelInfo& info, SInt32 formY, SInt32 s,
                 bool pageOffsets) {
  const Rect page = PrintRunPage();
  const SInt32 dh = pageOffsets ? page.left : 0;
  context->SetPrintOffset(PinToShort(dh + info.area.left), PinToShort(page.top + s - formY));
}

// The page is full: the detail goes on at the top of the next page with no
// header and no footer, unless the page was the last of the range. False
// when the run is to stop.
bool ContinueOnNextPage() {
  UInt32 last = 65535;
  if (PMGetLastPage(GetPrintRecordSettings(JobPrintRecord()), &last) != noErr) last = 65535;
  if (UInt32(std::max<SInt16>(PrintJob().currentPage, 0)) == last) {
    CancelPrintRun();
    return false;
  }
  FinishPrintPage();
  (void)CheckPrintBandError();
  PrintRunPosition() = 0;
  StartPrintPage();
  (void)CheckPrintBandError();
  return !PrintRunCancelled();
}

// Prints the detail's band from form position `from` for `height` points
// at S, in pieces that end at the page's bottom.
void PrintFixedSegment(VPrintingFormContext* context, DetailLevelInfo* info, SInt32 from,
                       SInt32 height) {
  const SInt32 pageHeight = info->stack->pageHeight;
  SInt32 done = 0;
  bool freshPage = false;
  while (done < height && !PrintRunCancelled()) {
    const SInt32 room = pageHeight - PrintRunPosition();
    if (room <= 0) {
      // A page that has no room at its very top never will.
      if (freshPage || !ContinueOnNextPage()) {
        CancelPrintRun();
        return;
      }
      freshPage = true;
      continue;
    }
    const SInt32 g = std::min(height - done, room);
    SetPieceArea(*info, PrintRunPosition(), g, info->usePageOffsets);
    PlaceFormAt(context, *info, from + done, PrintRunPosition(), info->usePageOffsets);
    DrawPrintAreaObjects(context, true, true, info);
    PrintRunPosition() = PinToShort(PrintRunPosition() + g);
    done += g;
    freshPage = false;
    if (PrintRunPosition() >= pageHeight && done < height) {
      if (!ContinueOnNextPage()) return;
      freshPage = true;
    }
  }
}

Rect RecordRect(Handle record) { return FormObjectRecord::GetRect(record); }

bool IsTextOrPictureField(Handle record, SInt16 formTable, TableStructure* structure) {
  SInt16 table = FieldObjectRecord::tableNumber::Get(record);
  TableStructure* owner = structure;
  if (table != 0 && table != formTable) owner = OpenTableStructures().Structure(table);
  const SInt16 field = FieldObjectRecord::fieldNumber::Get(record);
  if (owner == nullptr || field < 1 || field > owner->FieldCount()) return false;
  const UInt8 type = UInt8(owner->Field(field).Type());
  return type == kFieldText || type == kFieldPicture;
}

bool IsExpandingSubform(Handle record, TableStructure* structure) {
  if (!IsVariableFrameSubform(record)) return false;
  const SInt16 source = SubformObjectRecord::source::Get(record);
  if (source < 0) return true;
  return structure != nullptr && source >= 1 && source <= structure->FieldCount() &&
         structure->Field(source).IsSubtable();
}

// The picture's frame height, 0 without a picture.
SInt32 PictureFrameHeight(Handle picture) {
  if (picture == nullptr || *picture == nullptr || GetHandleSize(picture) < 10) return 0;
  const UInt8* p = reinterpret_cast<const UInt8*>(*picture);
  return SInt32(SInt16(platform::ReadBE16(p + 6))) - SInt16(platform::ReadBE16(p + 2));
}

// The height of `text` laid out as wide as `width` in the current port's
// style, as the value drawers lay it out (TextBoxes.h: the same line
// breaks, the same line height), so that a chunk of whole lines measured
// here is a chunk of whole lines drawn; *lineStep the height of one line.
SInt32 MeasureTextBoxHeight(const UInt8* bytes, SInt32 length, SInt16 width, SInt16* lineStep) {
  SInt16 widest = 0, height = 0;
  const SInt16 line = MeasureTextLines(reinterpret_cast<const UInt8*>("a"), 1, &widest, &height,
                                       std::max<SInt16>(width, 1));
  if (lineStep != nullptr) *lineStep = line;
  if (length <= 0 || width <= 0) return 0;
  (void)MeasureTextLines(bytes, length, &widest, &height, width);
  return height;
}

// The room left for a chunk above the level's reserve.
SInt32 ChunkRoom(const DetailLevelInfo& info) {
  return info.stack->pageHeight - DetailLevel(info.stack).bottomReserve - PrintRunPosition();
}

// The chunk of E that fits at S: all of it, else the whole line steps that
// fit above the reserve; on a page where not even one line fits below what
// the page starts with, the room itself (a line is cut rather than no page
// ever taking it).
SInt32 ChunkHeight(const DetailLevelInfo& info, SInt32 content, SInt16 step) {
  const SInt32 room = ChunkRoom(info);
  if (content <= room) return content;
  SInt32 v = step > 0 ? room / step * step : room;
  if (v <= 0 && PrintRunPosition() <= DetailLevel(info.stack).headerHeight)
    v = std::max<SInt32>(room, 0);
  return std::max<SInt32>(v, 0);
}

// Step 2 of an expanding object: the band behind a chunk of `height` points
// line by line: each chunk's first line shows the band from the object's
// top, every further line the band from its second line (the objects
// beside the first line drawn once a page, those beside the second line
// repeated down the object).
void DrawBandBehind(VPrintingFormContext* context, DetailLevelInfo* info, SInt16 objectTop,
                    SInt32 height, SInt16 step, SInt16 repeat, bool pageOffsets) {
  const SInt32 line = step > 0 ? step : height;
  for (SInt32 k = 0; k * line < height && !PrintRunCancelled(); ++k) {
    const SInt32 top = PrintRunPosition() + k * line;
    const SInt32 h = std::min(line, height - k * line);
    SetPieceArea(*info, top, h, pageOffsets);
    const SInt32 formY = k == 0 ? objectTop : objectTop + repeat;
    PlaceFormAt(context, *info, formY, top, pageOffsets);
    DrawPrintAreaObjects(context, false, true, info);
  }
}

}  // namespace

// ---------------------------------------------------------------------------

void CollectExpandingObjects(VPrintingFormContext* context, SInt16 top, ExpandingObjectList* out) {
  out->tops.clear();
  out->bottoms.clear();
  out->objects.clear();
  TableStructure* structure = context->table;
  const SInt16 formTable = structure != nullptr ? structure->TableNumber() : 0;
  for (Handle r = context->pageObjects; r != nullptr; r = FormObjectRecord::next::GetHandle(r)) {
    if (IsHiddenOnPaper(r)) continue;
    bool expands = false;
    switch (FormObjectRecord::kind::Get(r)) {
      case forms::kVariableObject: expands = IsGrowingArea(r) || !HasFixedPrintFrame(r); break;
      case forms::kFieldObject:
        expands = !HasFixedPrintFrame(r) && IsTextOrPictureField(r, formTable, structure);
        break;
      case forms::kSubformObject: expands = IsExpandingSubform(r, structure); break;
      default: break;
    }
    if (!expands) continue;
    const Rect rect = RecordRect(r);
    if (rect.top < top) continue;  // above the detail: part of a band printed before
    // Below the detail: a break or footer band's, which prints it itself.
    if (rect.top >= context->Marker(kPrintDetailSlot)) continue;
    out->tops.push_back(PinToShort(SInt32(rect.top) - top));
    out->bottoms.push_back(PinToShort(SInt32(rect.bottom) - top));
    out->objects.push_back(r);
  }
  const SInt16 lowest = forms::GetObjectsBottom(context->pageObjects);
  out->tops.push_back(PinToShort(SInt32(lowest) - top));
  out->bottoms.push_back(PinToShort(SInt32(lowest) - top));
  out->objects.push_back(nullptr);
}

SInt32 MeasureObjectContent(Handle object, SInt16 table, RecordBuffer* record, bool* isPicture,
                            DetailLevelInfo* info) {
  if (isPicture != nullptr) *isPicture = false;
  if (object == nullptr || *object == nullptr) return 0;
  const Rect rect = RecordRect(object);
  const SInt16 width = PinToShort(SInt32(rect.right) - rect.left);
  PrintNestingStack* stack = info != nullptr ? info->stack : nullptr;
  PenState pen;
  GetPenState(&pen);
  GrafPtr port = nullptr;
  GetPort(&port);
  const SInt16 savedFont = port != nullptr ? GetPortTextFont(port) : 0;
  const SInt16 savedSize = port != nullptr ? GetPortTextSize(port) : 0;
  const Style savedFace = port != nullptr ? GetPortTextFace(port) : Style(0);
  SInt32 height = 0;
  SInt16 step = 0;
  const UInt8 kind = FormObjectRecord::kind::Get(object);
  if (kind == forms::kFieldObject) {
    TextFont(FieldObjectRecord::fontNumber::Get(object));
    TextSize(FieldObjectRecord::fontSize::Get(object));
    TextFace(Style(FieldObjectRecord::fontStyle::Get(object)));
    // The form's own table is the object's context's (a subtable's form has
    // no table number of its own); a field of another table reads that
    // table's current record.
    forms::VFormObject* runtime = forms::VFormObject::OfRecord(object);
    TableStructure* structure = runtime != nullptr && runtime->GetContext() != nullptr
                                    ? runtime->GetContext()->table
                                    : OpenTableStructures().Structure(table);
    RecordBuffer* source = record;
    const SInt16 fieldTable = FieldObjectRecord::tableNumber::Get(object);
    const SInt16 ownTable = structure != nullptr ? structure->TableNumber() : table;
    if (fieldTable != 0 && fieldTable != ownTable) {
      structure = OpenTableStructures().Structure(fieldTable);
      TableState* state = GetTableState(fieldTable);
      source = state != nullptr && state->loaded ? state->record : nullptr;
    }
    const SInt16 field = FieldObjectRecord::fieldNumber::Get(object);
    FieldValue value;
    if (structure != nullptr && source != nullptr && field >= 1 &&
        field <= structure->FieldCount() &&
        GetRecordFieldValue(*structure, *source, field, &value) == noErr) {
      const UInt8 type = UInt8(structure->Field(field).Type());
      if (type == kFieldPicture) {
        if (isPicture != nullptr) *isPicture = true;
        step = kPictureLineStep;
        height = PictureFrameHeight(value.handle);
      } else if (type == kFieldText && value.handle != nullptr && *value.handle != nullptr) {
        const SInt8 state = HGetState(value.handle);
        HLock(value.handle);
        height = MeasureTextBoxHeight(reinterpret_cast<const UInt8*>(*value.handle),
                                      SInt32(GetHandleSize(value.handle)), width, &step);
        HSetState(value.handle, state);
      }
    }
  } else if (kind == forms::kVariableObject) {
    TextFont(VariableObjectRecord::fontNumber::Get(object));
    TextSize(VariableObjectRecord::fontSize::Get(object));
    TextFace(Style(VariableObjectRecord::fontStyle::Get(object)));
    // The value the object will draw: read through its run-time object,
    // which knows its variable's table, else by name.
    LangValue scratch;
    LangValue& value = info != nullptr ? info->value : scratch;
    value = LangValue{};
    UInt8 mark = 0;
    forms::VFormObject* runtime = forms::VFormObject::OfRecord(object);
    if (runtime == nullptr || !runtime->GetValue(&value, &mark, false)) {
      Str255 name;
      VariableObjectRecord::variableName::Get(object, name);
      const UInt8 scope =
          VariableObjectRecord::scope::Get(object) != 0 ? kInterprocessScope : kProcessScope;
      value = LangValue{};
      GetVariableByName(scope, name, &value, 0);
    }
    if (value.type == kPictureType) {
      if (isPicture != nullptr) *isPicture = true;
      step = kPictureLineStep;
      height = PictureFrameHeight(value.handle);
    } else if (value.type == kTextType && value.handle != nullptr && *value.handle != nullptr) {
      height = MeasureTextBoxHeight(
          reinterpret_cast<const UInt8*>(*value.handle),
          std::min<SInt32>(value.size, SInt32(GetHandleSize(value.handle))), width, &step);
    } else if (value.type == kAlphaType) {
      height = MeasureTextBoxHeight(value.string + 1, value.string[0], width, &step);
    }
  }
  if (port != nullptr) {
    TextFont(savedFont);
    TextSize(savedSize);
    TextFace(savedFace);
  }
  SetPenState(&pen);
  if (stack != nullptr && step > 0) stack->lineStep = step;
  return height;
}

void PrintExpandingObject(VPrintingFormContext* context, DetailLevelInfo* info,
                          bool noPageOffsets) {
  Handle object = info->expandingObject;
  if (object == nullptr || *object == nullptr) return;
  const bool pageOffsets = info->usePageOffsets && !noPageOffsets;
  const Rect frame = RecordRect(object);
  bool isPicture = false;
  SInt32 content = MeasureObjectContent(object, info->table, info->record, &isPicture, info);
  const SInt16 step = info->stack->lineStep > 0 ? info->stack->lineStep : kPictureLineStep;
  const SInt16 repeat = SInt32(frame.bottom) - frame.top >= step + 4 ? step : 0;
  SInt32 printed = 0;
  bool firstChunk = true;
  while (content > 0 && !PrintRunCancelled()) {
    const SInt32 v = ChunkHeight(*info, content, step);
    if (v <= 0 && !firstChunk) {
      // Not a line fits even after a page break (a page that holds only its
      // headers, or no page could be started): breaking pages again would
      // never end.
      CancelPrintRun();
      return;
    }
    if (v > 0) {
      DrawBandBehind(context, info, frame.top, v, step, repeat, pageOffsets);
      // The object itself: its content from `printed` for v points.
      const Rect page = PrintRunPage();
      const SInt32 dh = (pageOffsets ? page.left : 0) + info->area.left;
      shell::taskuser* process = shell::CurrentProcessRecord();
      Rect area = {PinToShort(page.top + PrintRunPosition()), PinToShort(dh + frame.left),
                   PinToShort(page.top + PrintRunPosition() + v), PinToShort(dh + frame.right)};
      if (process != nullptr) process->printArea = area;
      RgnHandle savedClip = NewRgn();
      GetClip(savedClip);
      Rect clip = area;
      InsetRect(&clip, -2, -2);
      ClipRect(&clip);
      context->SetPrintOffset(PinToShort(dh),
                              PinToShort(page.top + PrintRunPosition() - (frame.top + printed)));
      FormObjectRecord::SetRect(
          object,
          Rect{frame.top, frame.left, PinToShort(SInt32(frame.top) + printed + v), frame.right});
      Str255 format = {0};
      bool formatChanged = false;
      if (isPicture) {
        if (FormObjectRecord::kind::Get(object) == forms::kFieldObject)
          FieldObjectRecord::format::Get(object, format);
        else
          VariableObjectRecord::format::Get(object, format);
        if (forms::PictureFormatOfDisplayFormat(format) != 3) {
          static const UInt8 kTopLeft[2] = {1, 4};
          if (FormObjectRecord::kind::Get(object) == forms::kFieldObject)
            FieldObjectRecord::format::Set(object, kTopLeft);
          else
            VariableObjectRecord::format::Set(object, kTopLeft);
          formatChanged = true;
        }
      }
      if (FormObjectRecord::kind::Get(object) == forms::kFieldObject)
        forms::DrawFormObjectText(object, true);
      else
        forms::DrawFormObjectValue(object, object);
      if (formatChanged) {
        if (FormObjectRecord::kind::Get(object) == forms::kFieldObject)
          FieldObjectRecord::format::Set(object, format);
        else
          VariableObjectRecord::format::Set(object, format);
      }
      FormObjectRecord::SetRect(object, frame);
      SetClip(savedClip);
      DisposeRgn(savedClip);
      PrintIdleProc();
      (void)CheckPrintBandError();
      PrintRunPosition() = PinToShort(PrintRunPosition() + v);
      content -= v;
      printed += v;
    }
    firstChunk = false;
    if (content > 0 && !PrintRunCancelled()) PrintPageBreak(info->stack);
  }
}

void PrintExpandingPluginArea(VPrintingFormContext* context, DetailLevelInfo* info) {
  Handle area = info->expandingObject;
  if (area == nullptr || *area == nullptr) return;
  info->stack->lineStep = kPictureLineStep;
  const Rect frame = RecordRect(area);
  const SInt16 step = kPictureLineStep;
  const SInt16 repeat = SInt32(frame.bottom) - frame.top >= step + 4 ? step : 0;
  // What the area has to show after the last page break, at most: an area
  // that answers more would take every page after it.
  SInt32 atMost = 32767;
  bool brokeEmpty = false;
  while (!PrintRunCancelled()) {
    SendPrintingAreaEvent(area, kAreaPrintHeight, 0);
    const SInt32 height = SInt32(ExternalAreaEvent.message);
    if (height <= 0 || height > atMost) return;
    const SInt32 room = std::max<SInt32>(ChunkRoom(*info), 0);
    const SInt32 chunk = std::min(height, room);
    if (chunk > 0) {
      DrawBandBehind(context, info, frame.top, chunk, step, repeat, info->usePageOffsets);
      if (!PrintRunCancelled()) {
        const Rect page = PrintRunPage();
        const SInt32 dh = (info->usePageOffsets ? page.left : 0) + info->area.left;
        Rect r = {PinToShort(page.top + PrintRunPosition()), PinToShort(dh + frame.left),
                  PinToShort(page.top + PrintRunPosition() + chunk), PinToShort(dh + frame.right)};
        forms::ExternalAreaRect = r;
        if (shell::taskuser* process = shell::CurrentProcessRecord()) process->printArea = r;
        SendPrintingAreaEvent(area, kAreaPrint, 0);
        RestoreDetailPort();
        PrintIdleProc();
        (void)CheckPrintBandError();
      }
    }
    if (chunk >= height) {
      PrintRunPosition() = PinToShort(PrintRunPosition() + chunk);
      return;
    }
    if (PrintRunCancelled()) return;
    // Nothing fits even on a page that starts after a page break.
    if (chunk <= 0 && brokeEmpty) return;
    brokeEmpty = chunk <= 0;
    PrintRunPosition() = PinToShort(PrintRunPosition() + chunk);
    atMost = chunk > 0 ? height - 1 : height;
    PrintPageBreak(info->stack);
  }
}

SInt32 EstimateDetailHeight(VPrintingFormContext* context, RecordBuffer* record, SInt16 table,
                            DetailLevelInfo* info) {
  const bool wasMarked = MarkPrintedTable(table);
  shell::LanguageErrorCode() = 0;
  if (context->form == nullptr || context->pageObjects == nullptr) {
    CancelPrintRun();
    UnmarkPrintedTable(table, wasMarked);
    return 0;
  }
  const SInt16 m1 = context->Marker(kPrintHeaderSlot);
  const SInt16 m2 = context->Marker(kPrintDetailSlot);
  context->DispatchEventToBand(kBeforeDetailEvent, m1, m2);
  (void)context->RunFormMethod(kBeforeDetailEvent, -1, nullptr);
  AfterDetailMethods();
  const SInt16 top = context->DetailTop();
  ExpandingObjectList list;
  CollectExpandingObjects(context, top, &list);
  if (!list.objects.empty()) list.tops.back() = PinToShort(SInt32(m2) - top);
  SInt64 height = 0;
  SInt32 below = 0;
  const SInt32 pageHeight =
      info != nullptr && info->stack != nullptr ? info->stack->pageHeight : SInt32(30000);
  for (SInt32 j = 0; j < list.Count(); ++j) {
    height += std::max<SInt32>(list.tops[size_t(j)] - below, 0);
    Handle object = list.objects[size_t(j)];
    if (object == nullptr) break;
    below = list.bottoms[size_t(j)];
    switch (FormObjectRecord::kind::Get(object)) {
      case forms::kFieldObject:
        height += MeasureObjectContent(object, table, record, nullptr, info);
        break;
      case forms::kVariableObject:
        if (IsGrowingArea(object)) {
          SendPrintingAreaEvent(object, kAreaPrintHeight, 0);
          height += std::min<UInt32>(ExternalAreaEvent.message, 32767);
        } else {
          height += MeasureObjectContent(object, table, record, nullptr, info);
        }
        break;
      case forms::kSubformObject:
        height += EstimateSubformHeight(context, object, record, info, SInt32(height), pageHeight);
        break;
      default: break;
    }
  }
  UnmarkPrintedTable(table, wasMarked);
  return SInt32(std::min<SInt64>(height, 0x7FFFFFFF));
}

bool PrintRecordDetail(VPrintingFormContext* context, RecordBuffer* record, const Rect& area,
                       bool insideFrame, bool estimateFirst, bool usePageOffsets, bool* printAgain,
                       SInt16 table, SInt16 levelsToPush, PrintNestingStack* stack,
                       bool relatedTable) {
  DetailLevelInfo info;
  info.area = area;
  info.record = record;
  info.usePageOffsets = usePageOffsets;
  info.printAgain = printAgain;
  info.table = table;
  info.stack = stack;
  const SInt16 pushed = SInt16(std::clamp<SInt32>(levelsToPush, 0, 1));
  const SInt16 above = stack->levelCount;
  if (pushed > 0 && stack->levelCount >= kPrintNestingLevels) {
    // No room for one more level: the subform's detail is not printed.
    return false;
  }
  stack->levelCount = SInt16(stack->levelCount + pushed);
  const bool wasMarked = MarkPrintedTable(table);
  if (printAgain != nullptr) *printAgain = false;
  bool tooTall = false;

  if (ReloadFormsWhilePrinting()) (void)context->ReloadForm(false);
  ApplySubformForms(table, context->pageObjects);
  const std::vector<Handle> areas = PreparePluginAreas(context);

  const SInt16 top = context->DetailTop();
  if (pushed > 0) {
    const PrintNestingLevel& up = stack->levels[above];
    PrintNestingLevel& level = stack->levels[stack->levelCount];
    level.bottomReserve =
        PinToShort(SInt32(context->BreakBand(context->BreakCount()).Height()) + up.bottomReserve);
    level.headerHeight = PinToShort(SInt32(context->Marker(kPrintHeaderSlot)) + up.headerHeight);
    level.context = context;
    level.area = area;
    level.table = table;
  }
  CollectExpandingObjects(context, top, &info.expanding);

  if (!insideFrame && estimateFirst) {
    const SInt32 d = EstimateDetailHeight(context, record, table, &info);
    const PrintNestingLevel& level = DetailLevel(stack);
    if (stack->pageHeight - PrintRunPosition() - level.bottomReserve < d) {
      if (PrintRunPosition() > level.headerHeight) PrintPageBreak(stack);
      if (stack->pageHeight - level.headerHeight - level.bottomReserve < d) tooTall = true;
    }
  }

  auto detailHeight = [&] { return PinToShort(SInt32(context->Marker(kPrintDetailSlot)) - top); };
  if (!info.expanding.tops.empty()) info.expanding.tops.back() = detailHeight();
  if (!PrintRunCancelled()) {
    shell::LanguageErrorCode() = 0;
    // The detail's event is a printing event: the marker commands of its
    // methods work on this context.
    shell::taskuser* process = shell::CurrentProcessRecord();
    void* active = process != nullptr ? process->printingFormContext : nullptr;
    if (process != nullptr) process->printingFormContext = context;
    context->DispatchEventToBand(kDetailEvent, context->Marker(kPrintHeaderSlot),
                                 context->Marker(kPrintDetailSlot));
    if (forms::IsFormEventEnabled(context->form, kDetailEvent))
      (void)context->RunFormMethod(kDetailEvent, -1, nullptr);
    if (process != nullptr) process->printingFormContext = active;
    AfterDetailMethods();
  }
  if (!info.expanding.tops.empty()) info.expanding.tops.back() = detailHeight();

  SInt32 below = 0;
  for (SInt32 j = 0; j < info.expanding.Count() && !PrintRunCancelled(); ++j) {
    PrintIdleProc();
    const SInt32 segmentTop = info.expanding.tops[size_t(j)];
    if (segmentTop > below) PrintFixedSegment(context, &info, top + below, segmentTop - below);
    Handle object = info.expanding.objects[size_t(j)];
    if (object == nullptr || PrintRunCancelled()) break;
    info.expandingObject = object;
    switch (FormObjectRecord::kind::Get(object)) {
      case forms::kFieldObject: PrintExpandingObject(context, &info, false); break;
      case forms::kVariableObject:
        if (IsGrowingArea(object))
          PrintExpandingPluginArea(context, &info);
        else
          PrintExpandingObject(context, &info, relatedTable);
        break;
      case forms::kSubformObject: PrintVariableFrameSubform(context, object, &info); break;
      default: break;
    }
    info.expandingObject = nullptr;
    below = std::max<SInt32>(below, info.expanding.bottoms[size_t(j)]);
  }

  EndPluginAreas(areas);
  UnmarkPrintedTable(table, wasMarked);
  stack->levelCount = above;
  return tooTall;
}

}  // namespace reports
