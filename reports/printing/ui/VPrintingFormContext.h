// A form on paper. A printed form is a stack of horizontal bands cut out of
// the form by its markers: the header, up to ten header levels, the detail,
// up to ten break levels and the footer. VPrintingFormContext is the form
// context that prints them: it loads the form like any other context, so
// that object methods and the form method run with the usual events, but
// its objects reach the page at an offset that the printing loops move
// from band to band, and the objects below an expanding object can slide
// down (the shifts survive a reload of the form while printing).
//
// PrintFormBand is the one sequence every header, break, footer and detail
// band goes through; DrawPrintArea and DrawPrintAreaObjects draw a band's
// objects into the print port. Everything runs in the printing process on
// the job's open page (reports/printing/PrintJob.h).
#pragma once

#include "forms/runtime/ui/VFormContext.h"
#include "platform/MacTypes.h"

class TableStructure;
namespace language {
struct TableFormRef;
}

namespace reports {

struct DetailLevelInfo;

// The marker slots of a printing form, with b break levels and c header
// levels (0 to 10 each): 0 the footer, 1 the header, 2 the detail, 3 .. b+2
// the break levels (break level b-1 at 3 down to level 0 at b+2), 13 ..
// 12+c the header levels 1 .. c. From top to bottom: 1, 13 .. 12+c, 2,
// 3 .. b+2, 0. (language/commands/FormMarkers.h translates the language's
// marker codes into these slots.)
inline constexpr SInt16 kPrintMarkerSlots = 23;
inline constexpr SInt16 kMaxPrintMarkerLevels = 10;
enum : SInt16 {
  kPrintFooterSlot = 0,
  kPrintHeaderSlot = 1,
  kPrintDetailSlot = 2,
  kPrintFirstBreakSlot = 3,
  kPrintFirstHeaderLevelSlot = 13,
};

// The form events of the printed bands.
enum : SInt32 {
  kPrintRecordEvent = 1,   // before each record's detail
  kPrintHeaderEvent = 5,   // the header and the header levels
  kPrintBreakEvent = 6,    // a break area
  kPrintFooterEvent = 7,   // the footer
  kPrintDetailEvent = 23,  // the detail
};

// Runtime error message shown once when a band leaves a print error.
inline constexpr SInt16 kPrintErrorMessage = 45;

// A band of the form in form coordinates: top inclusive, bottom exclusive.
struct PrintBand {
  SInt16 top = 0;
  SInt16 bottom = 0;
  SInt16 Height() const { return bottom > top ? SInt16(bottom - top) : SInt16(0); }
};

// ---- What an object record says about printing ----
// The hidden flag: never printed nor measured, whatever the kind.
bool IsHiddenOnPaper(Handle record);
// The shift byte (the record's resize options): bit 2 the object moves
// with the objects below when a shift line crosses it, bit 3 it grows.
inline constexpr UInt8 kShiftMovesWithBelow = 0x04;
inline constexpr UInt8 kShiftGrows = 0x08;
UInt8 ObjectShiftOptions(Handle record);
// Fields and variables: the fixed-frame byte is set, the object prints in
// place with its band (else the detail grows it to its content). False for
// every other kind.
bool HasFixedPrintFrame(Handle record);
// A variable that is a variable-height plug-in area (its area asks its
// height when printed).
bool IsVariableHeightPluginArea(Handle record);
// Subforms: the variable-frame bit (options bit 6) and the related-
// selection bit (options bit 5); false for any other kind.
inline constexpr UInt8 kSubformVariableFrame = 0x40;
inline constexpr UInt8 kSubformRelatedSelection = 0x20;
bool IsVariableFrameSubform(Handle record);
bool ShowsRelatedSelection(Handle record);
// A subform's source: negative the related table of that number, positive
// a subtable field of the form's table; 0 for none or another kind.
SInt16 SubformSource(Handle record);

class VPrintingFormContext : public forms::VFormContext {
 public:
  // A context for `table` with no form loaded, no offset and no shift.
  explicit VPrintingFormContext(TableStructure* table);
  ~VPrintingFormContext() override;

  // Loads the referenced form with its methods and takes its markers from
  // its entry in the table's form list. False when no form could be loaded.
  bool LoadPrintForm(const language::TableFormRef* ref);

  // Port x = form x + printOffsetH, port y = form y + printOffsetV.
  void SetPrintOffset(SInt16 h, SInt16 v);
  // Moves the objects from `position` down by `delta` (see the .cpp); with
  // remember the shift is kept and reapplied after every reload, unless the
  // list cannot grow (then the objects move all the same).
  void ShiftObjectsBelow(SInt16 position, SInt16 delta, bool remember);
  // Every remembered shift again, in order, not remembered anew.
  void ReapplyShifts();
  // The remembered shifts (position, delta), in order.
  SInt32 ShiftCount() const;
  void GetShift(SInt32 index, SInt16* position, SInt16* delta) const;

  // A form rectangle on the print port: offset by the print offset, no
  // scrolling, clipping nor saturation beyond 16 bits.
  void FormRectToPort(Rect* out, const Rect& rect) const;

  // -- markers --
  SInt16 BreakCount() const { return breakCount_; }
  SInt16 HeaderLevelCount() const { return headerLevelCount_; }
  // The position of a slot; 0 for a slot outside 0 .. 22.
  SInt16 Marker(SInt16 slot) const;
  // Sets a slot's position (nothing outside 0 .. 22).
  void SetMarker(SInt16 slot, SInt16 position);
  // The counts, each clamped to 0 .. 10.
  void SetMarkerCounts(SInt16 breakCount, SInt16 headerLevelCount);

  // -- the bands the markers cut --
  PrintBand HeaderBand() const;
  // Header level k (1 .. c).
  PrintBand HeaderLevelBand(SInt16 level) const;
  // The detail's top: the last header level's marker, or the header's.
  SInt16 DetailTop() const;
  PrintBand DetailBand() const;
  // Break level k; a level of b or more gives the top-most break band.
  PrintBand BreakBand(SInt16 level) const;
  PrintBand FooterBand() const;

  // -- the base's operations, printing's versions --
  // Form to port coordinates: FormRectToPort (row unused).
  void MapFormRect(Rect* out, const Rect& rect, SInt32 row) override;
  // After each load or reload: ReapplyShifts instead of ordering the list
  // markers, so that a form reloaded while printing keeps its shifts.
  void ClampBounds(SInt16 listMarkers[forms::kFormMarkerCount]) override;

  SInt16 printOffsetH = 0;
  SInt16 printOffsetV = 0;
  // Pairs of SInt16 (position, delta); null when empty.
  Handle shiftList = nullptr;

 private:
  // The list form markers of the form's entry into the slots.
  void TakeMarkersFromEntry();

  // The form record the shifts were last reapplied to (its slot id): a
  // second load of the same form must not shift its objects twice.
  SInt32 shiftedFormId_ = 0;
  SInt16 markers_[kPrintMarkerSlots] = {};
  SInt16 breakCount_ = 0;
  SInt16 headerLevelCount_ = 0;
};

// The printing form context whose printing event (5, 6, 7 or 23) runs in
// the current process; null outside one. The marker commands read and move
// its markers.
VPrintingFormContext* ActivePrintingFormContext();

// The error test after a band: the job's error (0 in built-in preview);
// when it is not 0 and no cancel is pending, the process's cancelRequested
// is set and runtime error message 45 shows it. True when it found one.
bool CheckPrintBandError();

// Prints the band [top, bottom) of `context` with `event` at the running
// position (PrintJob().progressState, from the printable page's top) on the
// page whose printable rectangle is `page`, between the nesting level's
// left and right edges (outerLevel: the band runs to the page's right):
// sets the process's printArea and the print offset, sends the event to the
// band's objects and the form method, draws the band (DrawPrintArea), tests
// the print error, moves the running position to printArea's bottom and
// runs PrintIdleProc. clipHolder: the run's saved clip (DrawPrintArea);
// null: the band saves and puts back the port's clip itself.
void PrintFormBand(VPrintingFormContext* context, SInt16 top, SInt16 bottom, SInt32 event,
                   const Rect& page, SInt16 levelLeft, SInt16 levelRight, bool outerLevel,
                   RgnHandle* clipHolder = nullptr);

// Draws the objects of the current page that meet the process's printArea
// (moved back by the print offset), hidden objects and subforms left out.
// *clipHolder keeps the port's clip of the run: made on the first call
// (null), put back after each band; the caller disposes of it at the end.
void DrawPrintArea(VPrintingFormContext* context, RgnHandle* clipHolder);
// Frees a clip holder of DrawPrintArea (nothing for null) and clears it.
void DisposePrintClip(RgnHandle* clipHolder);

// The detail's variant: the level's saved clip, text mode or; fields and
// variables only with their fixed-frame byte and only when asked for;
// subforms without the variable-frame bit printed in their frame
// (PrintSubformInFrame) when asked for. PrintIdleProc before the error test.
void DrawPrintAreaObjects(VPrintingFormContext* context, bool drawSubforms,
                          bool drawFieldsAndVariables, DetailLevelInfo* level);

}  // namespace reports
