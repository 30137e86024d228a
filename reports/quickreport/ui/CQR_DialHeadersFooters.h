// The header and footer dialog of a quick report: the form dialog "NQR
// Headers Footers" over a document, in which the user edits the page
// header's and the page footer's height, three texts (left, centre, right)
// with their page, time and date codes, picture and picture position, and
// text style, the unit heights are shown in and the report's frame flag.
//
// The dialog works on copies of the document's fields; only OnAccepted
// writes them back, so a cancel, whatever was edited before it (texts,
// styles, pictures), leaves the document as it was. One part is shown at a
// time ("tEditWhat"); switching reads the shown part back from the objects
// before the other is shown, so both keep their edits. For a printer output
// "vPreview" shows the page with both bands as the printer draws them.
#pragma once

#include <memory>
#include <vector>

#include "framework/core/VUniString.h"
#include "framework/system/VShape.h"
#include "framework/ui/views/dialogs/VDialQ7.h"
#include "platform/MacTypes.h"
#include "reports/quickreport/QRFontInfo.h"

class VFrame;
class VPainter;
class VPicture;

namespace quickreport {

class CQR_Document;

constexpr const char* kQRHeadersFootersForm = "NQR Headers Footers";
// The dialog's pop-up texts: 1 and 2 the parts ("tEditWhat"), 3 to 5 the
// units ("tUnits"), 6 to 8 the codes ("tCodeLeft" ...).
constexpr SInt16 kQRHeadersFootersStrings = 14911;
// The number formats of "vHeight": points as whole numbers, centimetres
// and inches with two decimals ('STR#' 74 item 2).
constexpr SInt16 kQRNumberFormatsList = 74;
constexpr SInt16 kQRDecimalFormatItem = 2;

// Units of the ruler and of the dialog's heights (the document's
// rulerUnit).
enum : UInt8 { kQRUnitPoints = 0, kQRUnitCentimetres = 1, kQRUnitInches = 2 };

// The size pop-up's table.
inline constexpr SInt16 kQRHeaderFooterSizes[] = {9, 10, 12, 14, 18, 24, 36};

// A height in points shown in the unit, and a value typed in the unit back
// in points (rounded to the nearest point, kept within 0 to 32767: a band
// is at most a page).
double QRPointsToUnit(SInt32 points, UInt8 units);
SInt32 QRUnitToPoints(double value, UInt8 units);

class CQR_DialHeadersFooters : public VDialQ7 {
 public:
  // document is not owned and outlives the dialog; owner is the frame the
  // dialog invalidates when the frame flag changes (null allowed).
  CQR_DialHeadersFooters(VFrame* owner, CQR_Document* document);
  ~CQR_DialHeadersFooters() override;

  // Runs the dialog over the document and leaves the process's OK at 1
  // when it was accepted (the document then holds the dialog's values), 0
  // otherwise (the document untouched). Answers whether it was accepted.
  static bool Edit(VFrame* owner, CQR_Document* document);

  // ---- VDialQ7
  void OnAccepted() override;
  bool OnInit() override;
  bool OnLoad() override;
  void OnObjectEvent(const VString& objectName, SInt16 page) override;

  // The page miniature: paper erased and framed, grey lines at the bottom of
  // the header band and the top of the footer band within printable, each
  // band's picture and texts drawn as the printer output draws them (page
  // number 1 for "#p"). The dialog's copies are drawn, not the document's.
  void DrawPreviewInto(VPainter& painter, const VRect& paper, const VRect& printable);

  // ---- The copies the dialog edits (index 0 left, 1 centre, 2 right).
  VText headerTexts[3];
  VText footerTexts[3];
  CQR_FontInfo headerStyle;
  CQR_FontInfo footerStyle;
  SInt32 headerHeight = 0;
  SInt32 footerHeight = 0;
  std::unique_ptr<VPicture> headerPicture;
  std::unique_ptr<VPicture> footerPicture;
  SInt32 headerPictureAlign = 1;
  SInt32 footerPictureAlign = 1;
  UInt8 units = kQRUnitPoints;
  UInt8 withFrame = 1;
  UInt8 editingHeader = 1;
  // Set when an acceptance changed the frame flag (the document's change).
  UInt8 modified = 0;
  double pointsPerInch = 72.0;
  CQR_Document* document;  // not owned

 private:
  // Step 1: the document's fields into the copies.
  void LoadFromDocument();
  // Step 2: the shown part into the objects.
  void ShowPart();
  // "vHeight" with the unit's format and the shown part's height.
  void ShowHeight();
  // Step 6: the shown part back from the objects.
  void ReadBackPart();
  // Step 4: the preview into "vPreview" (a printer output only).
  void DrawPreview();
  // Appends code to the text object and to the shown part's copy.
  void AppendCode(const char* textObject, const char* code);

  VText* ShownTexts() { return editingHeader ? headerTexts : footerTexts; }
  CQR_FontInfo& ShownStyle() { return editingHeader ? headerStyle : footerStyle; }
  SInt32& ShownHeight() { return editingHeader ? headerHeight : footerHeight; }
  std::unique_ptr<VPicture>& ShownPicture() {
    return editingHeader ? headerPicture : footerPicture;
  }
  SInt32& ShownAlign() { return editingHeader ? headerPictureAlign : footerPictureAlign; }

  // The names the font pop-up shows, and the size element 0 holds while the
  // shown style's size is not in the table (0: none).
  std::vector<VStr<63>> fontNames_;
  SInt16 extraSize_ = 0;
  // The printer output's paper and printable rectangle, asked once.
  VRect paper_, printable_;
  bool hasGeometry_ = false;
};

}  // namespace quickreport
