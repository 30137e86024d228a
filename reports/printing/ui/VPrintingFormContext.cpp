#include "reports/printing/ui/VPrintingFormContext.h"

#include "forms/runtime/FormRecords.h"

namespace reports {

bool IsHiddenOnPaper(Handle record) {
  return (forms::FormObjectRecord::flags::Get(record) & forms::FormObjectRecord::kHiddenFlag) != 0;
}
UInt8 ObjectShiftOptions(Handle record) { return forms::FormObjectRecord::resizeOptions::Get(record); }
bool HasFixedPrintFrame(Handle) { return false; }
bool IsVariableHeightPluginArea(Handle) { return false; }
bool IsVariableFrameSubform(Handle) { return false; }
bool ShowsRelatedSelection(Handle) { return false; }
SInt16 SubformSource(Handle) { return 0; }

VPrintingFormContext::VPrintingFormContext(TableStructure* table)
    : forms::VFormContext(table, false) {}
VPrintingFormContext::~VPrintingFormContext() = default;
bool VPrintingFormContext::LoadPrintForm(const language::TableFormRef*) { return false; }
void VPrintingFormContext::SetPrintOffset(SInt16 h, SInt16 v) {
  printOffsetH = h;
  printOffsetV = v;
}
void VPrintingFormContext::ShiftObjectsBelow(SInt16, SInt16, bool) {}
void VPrintingFormContext::ReapplyShifts() {}
SInt32 VPrintingFormContext::ShiftCount() const { return 0; }
void VPrintingFormContext::GetShift(SInt32, SInt16* position, SInt16* delta) const {
  *position = 0;
  *delta = 0;
}
void VPrintingFormContext::FormRectToPort(Rect* out, const Rect& rect) const { *out = rect; }
SInt16 VPrintingFormContext::Marker(SInt16 slot) const {
  return slot >= 0 && slot < kPrintMarkerSlots ? markers_[slot] : SInt16(0);
}
void VPrintingFormContext::SetMarker(SInt16 slot, SInt16 position) {
  if (slot >= 0 && slot < kPrintMarkerSlots) markers_[slot] = position;
}
void VPrintingFormContext::SetMarkerCounts(SInt16 breaks, SInt16 headerLevels) {
  breakCount_ = breaks;
  headerLevelCount_ = headerLevels;
}
PrintBand VPrintingFormContext::HeaderBand() const { return {}; }
PrintBand VPrintingFormContext::HeaderLevelBand(SInt16) const { return {}; }
SInt16 VPrintingFormContext::DetailTop() const { return 0; }
PrintBand VPrintingFormContext::DetailBand() const { return {}; }
PrintBand VPrintingFormContext::BreakBand(SInt16) const { return {}; }
PrintBand VPrintingFormContext::FooterBand() const { return {}; }
void VPrintingFormContext::MapFormRect(Rect* out, const Rect& rect, SInt32) {
  FormRectToPort(out, rect);
}
void VPrintingFormContext::ClampBounds(SInt16*) {}
void VPrintingFormContext::TakeMarkersFromEntry() {}

VPrintingFormContext* ActivePrintingFormContext() { return nullptr; }
bool CheckPrintBandError() { return false; }
void PrintFormBand(VPrintingFormContext*, SInt16, SInt16, SInt32, const Rect&, SInt16, SInt16,
                   bool) {}
void DrawPrintArea(VPrintingFormContext*, RgnHandle*) {}
void DisposePrintClip(RgnHandle*) {}
void DrawPrintAreaObjects(VPrintingFormContext*, bool, bool, DetailLevelInfo*) {}

}  // namespace reports
