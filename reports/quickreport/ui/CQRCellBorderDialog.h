// The borders dialog: the report editor opens it on the selected cells with
// their border set, and takes the set it hands back when it was accepted.
// The form "NQR Borders" holds the line chooser ("vChooser"), the preview
// ("vPreview"), the colour menu ("arColors", 'STR#' 14909), a check box per
// border ("chkTop", "chkHInner", "chkBottom", "chkLeft", "chkVInner",
// "chkRight"), the presets ("bNone", "bBottom", "bBorder", "bAll",
// "bColumn", "bRow"), "bRestore" and the accept and cancel buttons. A box
// set gives its border the current line (the chooser's kind in the menu's
// colour); a box cleared gives it back the border the cells had.
//
// A cancelled dialog changes nothing: the set handed back is the one given,
// whatever was chosen before the cancel.
#pragma once

#include "framework/ui/views/dialogs/VDialQ7.h"
#include "reports/quickreport/QRBorders.h"
#include "reports/quickreport/QRDocument.h"

namespace quickreport {

class CQRBorderChooser;
class CQRBorderViewer;

// The dialog's form and the objects the class knows by name.
inline constexpr char kQRBordersForm[] = "NQR Borders";
inline constexpr char kQRBordersChooserArea[] = "vChooser";
inline constexpr char kQRBordersPreviewArea[] = "vPreview";
inline constexpr char kQRBordersColors[] = "arColors";
// The colour menu's entries.
constexpr SInt16 kQRBorderColorsList = 14909;
constexpr SInt32 kQRBorderColorPickerEntry = 9;

// What the view that opens the dialog answers of its selection: whether it
// spans several columns (an inner vertical border to set) and several rows
// (an inner horizontal one). The report editor's view implements it; an
// owner that does not counts as one cell.
class CQR_BorderDialogOwner {
 public:
  virtual ~CQR_BorderDialogOwner() = default;
  virtual void GetInnerBorderOptions(bool* vertical, bool* horizontal) = 0;
};

class CQRCellBorderDialog : public VDialQ7 {
 public:
  // Both sets start as borders. ownerView may be null; it is not owned.
  CQRCellBorderDialog(VFrame* ownerView, const QRBorderSet& borders);
  ~CQRCellBorderDialog() override;

  // "vChooser": a component with a scroller and the chooser; "vPreview": a
  // component with the viewer. Null for any other area.
  VObject* NewAreaFrame(const VString& areaName, DialogAreaParams* params) override;
  // The two areas' handlers and the colour menu.
  bool OnInit() override;
  // Also "bRestore": the cells' own borders back, the inner options asked
  // again, the default colour and the "none" line chosen.
  bool OnLoad() override;
  void OnObjectEvent(const VString& objectName, SInt16 page) override;
  // The preview's borders become the result, whichever button accepted.
  void OnAccepted() override;

  // The line a set box or a preset gives: the chooser's kind in the
  // current colour. The "none" line is kind 0 in interface colour 10.
  QRBorder CurrentLine() const;
  QRBorder NoneLine() const;
  // What the preview shows now.
  const QRBorderSet& GetPreviewBorders() const { return previewBorders; }
  bool ShowsVerticalInner() const { return showVerticalInner; }
  bool ShowsHorizontalInner() const { return showHorizontalInner; }
  SInt32 GetCurrentColor() const { return currentColor; }
  CQRBorderChooser* GetChooser() const { return chooser; }
  CQRBorderViewer* GetViewer() const { return viewer; }

  QRBorderSet originalBorders;
  QRBorderSet resultBorders;

 private:
  // Preview and chooser follow the dialog's state (when their areas exist).
  void ShowPreview();
  void ShowColor();
  // The six borders and the boxes a preset gives.
  void ApplyPreset(const bool current[kQRBorderCount]);

  VFrame* ownerView;
  CQRBorderChooser* chooser = nullptr;  // the area's, once made
  CQRBorderViewer* viewer = nullptr;    // the area's, once made
  // The set the preview shows, kept here so that the dialog works before
  // (or without) its areas.
  QRBorderSet previewBorders;
  bool showVerticalInner = false;
  bool showHorizontalInner = false;
  SInt32 currentColor = kQRDefaultColor;
};

// Runs the dialog over the border set of one cell kind (a line code) of a
// column and, when it was accepted, stores the set it hands back there.
// Answers whether it was accepted, which the process's OK takes (1 or 0);
// false, with no dialog and OK left alone, when the document has no such
// cell.
bool EditCellBorders(CQR_Document& document, SInt32 column, SInt16 code, VFrame* owner = nullptr);

}  // namespace quickreport
