/*
 * Lets a click move a positioned picture inside its object or change its transfer mode, both by
 * rewriting the trailer kept in the picture's handle. A click first checks the format, the value
 * and the trailer, then opens the mode palette when it follows the previous click closely enough,
 * and otherwise tracks the mouse. Both paths edit a local copy of the trailer and write it back,
 * after which the object is redrawn and marked modified. The time of the last click lives in the
 * input form's context, so an object without one can only be dragged.
 */
#include "forms/entry/ui/PositionedPictures.h"

#include <cstdlib>
#include <string>

#include "forms/entry/ui/FormControlTracking.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/entry/ui/VFormObject_Control.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormValueText.h"
#include "forms/runtime/ui/VFormContext.h"
#include "framework/system/PictureResources.h"
#include "framework/system/StringLists.h"
#include "framework/ui/ToolboxHelpers.h"
#include "framework/ui/views/VClic.h"
#include "language/core/LangValue.h"
#include "language/core/PictureTrailer.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Responder.h"
#include "platform/TransferModes.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Windows.h"
#include "shell/ui/AppToolBar.h"
#include "shell/ui/AppWindowHelpers.h"
#include "shell/ui/AppWindows.h"
#include "shell/ui/WindowList.h"

namespace forms {

namespace {

// A press must move this far before the picture follows it.
constexpr SInt32 kDragThreshold = 3;
// The mode a picture is drawn in while it is dragged (srcXor, from copy).
constexpr SInt16 kDragMode = 2;
constexpr SInt16 kModeTitleList = 15;
constexpr SInt16 kModeTitleItem = 4;
// Eight cells in four columns make two rows, 300 by 120 pixels in all, which is the palette size
// ChooseTransferMode asks for; the two must change together.
constexpr SInt16 kModeColumns = 4;
constexpr SInt16 kModeCellWidth = 75;
constexpr SInt16 kModeCellHeight = 60;
// The palette's answers: items 1 to 8 the modes, 9 its close box.
constexpr SInt32 kModeCloseItem = 9;

// The index is the mode itself, and the answer's item number is the index plus 1, so the order
// here must follow the pen modes.
const char* const kModeNames[8] = {"copy",     "or",     "xor",     "bic",
                                   "not copy", "not or", "not xor", "not bic"};

// Mode 6 falls in column 2 of row 1, so its cell runs from 150 to 225 across and from 60 to 120
// down.
void DrawModeCell(SInt16 mode, bool current) {
  const SInt16 column = SInt16(mode % kModeColumns), row = SInt16(mode / kModeColumns);
  const Rect cell{SInt16(row * kModeCellHeight), SInt16(column * kModeCellWidth),
                  SInt16((row + 1) * kModeCellHeight), SInt16((column + 1) * kModeCellWidth)};
  PenNormal();
  // The rectangle and the two ovals overlap and are all painted in the mode, so the cell shows
  // what the mode does over white and over black.
  PenMode(SInt16(patCopy + mode));
  Rect shape = cell;
  InsetRect(&shape, 10, 15);
  PaintRect(&shape);
  Rect oval{SInt16(cell.top + 8), SInt16(cell.left + 8), SInt16(cell.top + 38),
            SInt16(cell.left + 38)};
  PaintOval(&oval);
  OffsetRect(&oval, 28, 14);
  PaintOval(&oval);
  PenNormal();
  if (current) {
    const RGBColor blue{0, 0, 0xFFFF};
    RGBColor fore;
    GetForeColor(&fore);
    RGBForeColor(&blue);
    PenSize(2, 2);
    FrameRect(&cell);
    PenNormal();
    RGBForeColor(&fore);
  }
}

}  // namespace

bool IsPositionedPictureFormat(ConstStr255Param format) {
  return format != nullptr && format[0] != 0 && DisplayFormatCode(format) % 16 == 3;
}

// *mode is written only when true is returned; closing the palette and choosing the current mode
// again both give false, so the caller does not mark the object modified for nothing.
bool ChooseTransferMode(SInt16* mode, saisierec* context) {
  Str255 title = {0};
  GetIndStringText(title, kModeTitleList, kModeTitleItem);
  const SInt16 top = SInt16(60 + shell::GetToolBarHeight(shell::AppToolBar(), -1));
  const Rect bounds{top, 100, SInt16(top + 120), 400};
  WindowRef palette = shell::NewAppWindow(&bounds, true, title, true, 0, shell::kLayerFloating,
                                          nullptr, reinterpret_cast<WindowRef>(-1), true, 0);
  if (palette != nullptr) {
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortWindowPort(palette);
    for (SInt16 m = 0; m < 8; ++m) DrawModeCell(m, m == *mode);
    SetPort(saved);
  }
  // The question is asked even when the palette window could not be made, since the choice comes
  // from the answer and not from the drawn cells.
  platform::Question question;
  question.kind = platform::QuestionKind::kModalDialog;
  question.label = "transfer mode";
  question.source = "ChooseTransferMode";
  question.texts.assign(kModeNames, kModeNames + 8);
  question.texts.push_back("close");
  question.defaultItem = kModeCloseItem;
  question.cancelItem = kModeCloseItem;
  const platform::Answer answer = platform::Ask(question);
  if (palette != nullptr) shell::DisposeAppWindow(palette);
  if (context != nullptr && context->windowRef != nullptr)
    shell::SelectAppWindow(context->windowRef);
  if (answer.result != noErr || answer.item < 1 || answer.item > 8) return false;
  const SInt16 chosen = SInt16(answer.item - 1);
  if (chosen == *mode) return false;
  *mode = chosen;
  return true;
}

bool ClickPositionedPicture(VFormObject_Control* object, const VClic& click) {
  // Everything that could make the trailer unusable is ruled out here, so the code below can rely
  // on a picture value with a trailer.
  Str255 format;
  object->GetFormat(format, true);
  LangValue value;
  if (!IsPositionedPictureFormat(format) || !object->GetValue(&value, nullptr, false) ||
      value.type != kPictureType || PictureTrailerBytes(value.handle) == nullptr) {
    object->Invalidate(false);
    return false;
  }
  saisierec* input =
      object->GetContext() != nullptr ? object->GetContext()->GetEnclosingInputContext() : nullptr;
  const bool isField = object->GetKind() == kFieldObject;
  // A trailer in the other byte order is put right first.
  SInt16 word = 0;
  Point offset{0, 0};
  GetPictureTrailer(value.handle, &word, &offset);
  PictureTrailer trailer{offset.v, offset.h, word};
  // The address of the trailer is fetched again at each write instead of being kept, because a
  // handle's block can move between two writes while the object redraws.
  auto store = [&](const PictureTrailer& t) {
    if (UInt8* bytes = PictureTrailerBytes(value.handle)) t.Write(bytes);
  };
  const UInt32 now = TickCount();
  // Zero means that no earlier click counts. The unsigned subtraction stays right when the tick
  // count wraps: a click at 0xFFFFFFFE and one at 3 are 5 ticks apart.
  if (input != nullptr && input->lastPictureClickTime != 0 &&
      now - input->lastPictureClickTime <= GetDblTime()) {
    // Forgetting the time makes a third quick click the start of a new pair, not a second double
    // click.
    input->lastPictureClickTime = 0;
    SInt16 mode = trailer.mode;
    if (!ChooseTransferMode(&mode, input)) return false;
    trailer.mode = mode;
    store(trailer);
  } else {
    // A click at tick 0 is kept as 1, because 0 is taken for no click.
    if (input != nullptr) input->lastPictureClickTime = now == 0 ? 1 : now;
    WindowRef window = FormObjectWindow(object);
    const Point start{SInt16(click.clickV), SInt16(click.clickH)};
    Point mouse = start;
    bool moved = false;
    while (StillDownAt(window, &mouse)) {
      // Either axis is enough: 3 pixels across starts the drag, 2 across and 2 down do not.
      if (std::abs(SInt32(mouse.h) - start.h) >= kDragThreshold ||
          std::abs(SInt32(mouse.v) - start.v) >= kDragThreshold) {
        moved = true;
        break;
      }
    }
    // Released before it moved far enough: nothing changes.
    if (!moved) return false;
    const SInt16 modeBefore = trailer.mode;
    PictureTrailer dragged = trailer;
    dragged.mode = kDragMode;
    // Starting from the press point and not from the present position keeps the threshold
    // distance: pressed at 50 and noticed at 53, the first pass moves the picture by 3.
    Point last = start;
    do {
      if (mouse.h != last.h || mouse.v != last.v) {
        dragged.horizontal = SInt16(dragged.horizontal + (mouse.h - last.h));
        dragged.vertical = SInt16(dragged.vertical + (mouse.v - last.v));
        last = mouse;
        store(dragged);
        object->Invalidate(false);
      }
    } while (StillDownAt(window, &mouse));
    // The mouse may have moved between the last pass and the release, so the remainder is added
    // before the final write, which also puts the real mode back.
    const Point released = MouseInFormObjectWindow(object);
    dragged.horizontal = SInt16(dragged.horizontal + (released.h - last.h));
    dragged.vertical = SInt16(dragged.vertical + (released.v - last.v));
    dragged.mode = modeBefore;
    store(dragged);
  }
  object->Invalidate(false);
  object->SetModified(true);
  // A field's value is the record's copy: storing it marks the record.
  if (isField) object->SetValue(value, true);
  return true;
}

}  // namespace forms
