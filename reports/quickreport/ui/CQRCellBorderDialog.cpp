/*
 * Runs the form that edits a set of six borders. OnObjectEvent turns each press of a box, preset
 * or menu into a change of previewBorders or currentColor, and ShowPreview and ShowColor then push
 * that state to the two areas. resultBorders keeps the cells' own borders until acceptance copies
 * the preview over it, so a cancel has nothing to undo. The areas can come after OnLoad and go
 * before the dialog does, so the state lives here and their pointers are tested for null before
 * use.
 */
#include "reports/quickreport/ui/CQRCellBorderDialog.h"

#include <iterator>

#include "framework/core/VUniString.h"
#include "framework/system/ColorPicker.h"
#include "framework/system/SystemColors.h"
#include "framework/ui/controls/commands/DialogAreaEvents.h"
#include "framework/ui/controls/commands/VPlugIn.h"
#include "framework/ui/views/VViewScroller.h"
#include "language/core/VariableAccess.h"
#include "reports/quickreport/ui/CQRBorderChooser.h"
#include "reports/quickreport/ui/CQRBorderViewer.h"
#include "reports/quickreport/ui/QRDialogNames.h"

namespace quickreport {

namespace {

// The interface colour of the default line and of the "none" line.
constexpr UInt32 kDefaultLineColor = 10;
// The interface colours of the colour menu's entries 1 to 8.
constexpr UInt32 kMenuColors[] = {10, 13, 12, 16, 11, 15, 14, 0};

// A box per border, in set order.
constexpr const char* kBoxes[kQRBorderCount] = {"chkLeft", "chkVInner", "chkRight",
                                                "chkTop",  "chkHInner", "chkBottom"};

// The presets: which borders take the current line (in set order: left,
// inner vertical, right, top, inner horizontal, bottom); the others none.
struct Preset {
  const char* name;
  bool current[kQRBorderCount];
};
// OnLoad disables the presets whose inner lines the selection lacks: "bColumn" needs the vertical
// one, "bRow" the horizontal one and "bAll" both.
constexpr Preset kPresets[] = {
    {"bNone", {false, false, false, false, false, false}},
    {"bBottom", {false, false, false, false, false, true}},
    {"bBorder", {true, false, true, true, false, true}},
    {"bAll", {true, true, true, true, true, true}},
    {"bColumn", {true, true, true, true, false, true}},
    {"bRow", {true, false, true, true, true, true}},
};

SInt32 SystemColor(UInt32 kind) { return SInt32(UInt32(GetSystemColor(kind))); }

}  // namespace

CQRCellBorderDialog::CQRCellBorderDialog(VFrame* owner, const QRBorderSet& borders)
    : VDialQ7(owner, kQRBordersForm, true), ownerView(owner) {
  CopyBorderSet(originalBorders, borders);
  CopyBorderSet(resultBorders, borders);
  CopyBorderSet(previewBorders, borders);
}

CQRCellBorderDialog::~CQRCellBorderDialog() {
  // The areas go with the base dialog: they must not write into this part.
  if (chooser != nullptr) chooser->ownerSlot = nullptr;
  if (viewer != nullptr) viewer->ownerSlot = nullptr;
}

VObject* CQRCellBorderDialog::NewAreaFrame(const VString& areaName, DialogAreaParams* params) {
  if (params == nullptr) return nullptr;
  const bool isChooser = IsObjectNamed(areaName, kQRBordersChooserArea);
  if (!isChooser && !IsObjectNamed(areaName, kQRBordersPreviewArea)) return nullptr;
  EventRecord event{};
  AreaSetupRecord setup = DialogAreaSetup(*params, event);
  auto* component = new VPlugIn(this, areaName, &setup);
  if (isChooser) {
    auto* scroller = new VViewScroller(component, false, false, false);
    component->SetMainView(scroller);
    chooser = new CQRBorderChooser(scroller);
    // The area gets the address of the dialog's own pointer, so the pointer goes null when the
    // area is closed and later calls skip it.
    chooser->ownerSlot = &chooser;
    // The "none" line until the person picks another, as at loading.
    chooser->Select(kQRBorderChooserNoneItem, false);
    // An area made after OnLoad missed its ShowColor, so the colour is handed over here. The
    // chooser pointer must be set first, or the call returns at once.
    ShowColor();
  } else {
    viewer = new CQRBorderViewer(component);
    viewer->ownerSlot = &viewer;
    ShowPreview();
  }
  return component;
}

bool CQRCellBorderDialog::OnInit() {
  SetObjectHandler(kQRBordersChooserArea, nullptr, 0);
  SetObjectHandler(kQRBordersPreviewArea, nullptr, 0);
  FillArrayFromResource(kQRBordersColors, 'STR#', kQRBorderColorsList);
  return true;
}

bool CQRCellBorderDialog::OnLoad() {
  // The result goes back first, because the preview is copied from it and a cleared box reads it.
  CopyBorderSet(resultBorders, originalBorders);
  CopyBorderSet(previewBorders, resultBorders);
  bool vertical = false, horizontal = false;
  // A null owner and one without the interface both fail the cast and leave the two flags false,
  // which is the single cell case.
  if (auto* owner = dynamic_cast<CQR_BorderDialogOwner*>(ownerView))
    owner->GetInnerBorderOptions(&vertical, &horizontal);
  EnableButton("chkVInner", vertical);
  EnableButton("chkHInner", horizontal);
  EnableButton("bAll", vertical && horizontal);
  EnableButton("bColumn", vertical);
  EnableButton("bRow", horizontal);
  showVerticalInner = vertical;
  showHorizontalInner = horizontal;
  // The boxes start cleared: each border is the cells' own until a box
  // gives it the current line (a restore clears what was checked).
  for (const char* box : kBoxes) SetLong(box, 0);
  ShowPreview();
  SetLong(kQRBordersColors, 1);
  currentColor = SystemColor(kDefaultLineColor);
  ShowColor();
  // On the first load the chooser may not exist yet; NewAreaFrame then makes the same choice.
  if (chooser != nullptr) chooser->Select(kQRBorderChooserNoneItem, false);
  return true;
}

QRBorder CQRCellBorderDialog::CurrentLine() const {
  QRBorder line;
  line.kind = chooser != nullptr ? chooser->GetSelectedKind() : UInt8(kQRBorderNone);
  SetBorderColor(line, currentColor);
  return line;
}

QRBorder CQRCellBorderDialog::NoneLine() const {
  QRBorder line;
  line.kind = kQRBorderNone;
  SetBorderColor(line, SystemColor(kDefaultLineColor));
  return line;
}

// Hands over the whole state each time, so it serves both after an edit and for a viewer that has
// just been made.
void CQRCellBorderDialog::ShowPreview() {
  if (viewer == nullptr) return;
  viewer->SetBorders(previewBorders);
  viewer->SetInnerLines(showVerticalInner, showHorizontalInner);
  viewer->Invalidate(kInvalPending);
}

void CQRCellBorderDialog::ShowColor() {
  if (chooser == nullptr) return;
  chooser->currentColor = currentColor;
  chooser->Invalidate(kInvalPending);
}

void CQRCellBorderDialog::ApplyPreset(const bool current[kQRBorderCount]) {
  const QRBorder line = CurrentLine(), none = NoneLine();
  for (int i = 0; i < kQRBorderCount; ++i) {
    // The border is written before the tests below, which only spare the box: on a single cell
    // "bBorder" still makes both inner borders none.
    previewBorders.borders[i] = current[i] ? line : none;
    // A box of an inner line the block lacks stays as it is (disabled).
    if (i == kQRBorderInnerVertical && !showVerticalInner) continue;
    if (i == kQRBorderInnerHorizontal && !showHorizontalInner) continue;
    SetLong(kBoxes[i], current[i] ? 1 : 0);
  }
}

void CQRCellBorderDialog::OnObjectEvent(const VString& objectName, SInt16 /*page*/) {
  if (IsObjectNamed(objectName, kQRBordersColors)) {
    const SInt32 entry = GetLong(kQRBordersColors);
    // Entries count from 1, so entry 2 takes kMenuColors[1], colour 13. Entry 9 lies past the
    // table's eight colours and opens the picker. A new colour applies to lines set from now on;
    // borders already in the preview keep theirs.
    if (entry >= 1 && entry <= SInt32(std::size(kMenuColors))) {
      currentColor = SystemColor(kMenuColors[entry - 1]);
    } else if (entry == kQRBorderColorPickerEntry) {
      // The picker starts from the current colour and works on a copy, so a cancel leaves
      // currentColor as it was.
      SInt32 chosen = currentColor;
      if (ChooseColorDialog(nullptr, &chosen)) currentColor = chosen;
    }
    ShowColor();
    return;
  }
  if (IsObjectNamed(objectName, "bRestore")) {
    (void)OnLoad();
    return;
  }
  if (IsObjectNamed(objectName, "bOK")) {
    CopyBorderSet(resultBorders, previewBorders);
    return;
  }
  for (const Preset& preset : kPresets)
    if (IsObjectNamed(objectName, preset.name)) {
      ApplyPreset(preset.current);
      ShowPreview();
      return;
    }
  for (int i = 0; i < kQRBorderCount; ++i)
    if (IsObjectNamed(objectName, kBoxes[i])) {
      // A cleared box reads resultBorders, not the preview, which a preset may have overwritten.
      // After "bAll", clearing "chkLeft" brings back the left border the cells came with.
      previewBorders.borders[i] =
          GetLong(kBoxes[i]) == 1 ? CurrentLine() : resultBorders.borders[i];
      ShowPreview();
      return;
    }
}

void CQRCellBorderDialog::OnAccepted() { CopyBorderSet(resultBorders, previewBorders); }

bool EditCellBorders(CQR_Document& document, SInt32 column, SInt16 code, VFrame* owner) {
  QRBorderSet borders;
  if (!document.GetBorders(column, code, borders)) return false;
  // The dialog edits its own copies of the set, so the document is written only once, after
  // acceptance.
  CQRCellBorderDialog dialog(owner, borders);
  const bool accepted = dialog.Run();
  ProcessOKValue() = accepted ? 1 : 0;
  if (accepted) document.SetBorders(column, code, dialog.resultBorders);
  return accepted;
}

}  // namespace quickreport
