/*
 * The dialog edits copies of a report's header and footer settings, showing one band at a time in
 * a single set of form variables. LoadFromDocument takes the copies, ShowPart writes the shown
 * band's copy to the form and ReadBackPart brings the form's values back into it. Almost every
 * event ends in a reading back followed by DrawPreview, which draws both bands from the copies.
 * The document stays as it was until OnAccepted writes both bands to it.
 */
#include "reports/quickreport/ui/CQR_DialHeadersFooters.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "framework/system/QuickTimePictures.h"
#include "framework/system/VFile.h"
#include "framework/system/VImageData.h"
#include "framework/system/VPicture.h"
#include "framework/system/VShape.h"
#include "framework/system/VSystem.h"
#include "framework/ui/VSystemFonts.h"
#include "framework/ui/views/VFrame.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/VPictureRecorder.h"
#include "language/core/CommandParams.h"
#include "platform/Resources.h"
#include "reports/quickreport/QRDocument.h"
#include "reports/quickreport/QROutput.h"
#include "reports/quickreport/ui/CReportPainter.h"
#include "reports/quickreport/ui/QRDialogNames.h"
#include "reports/quickreport/ui/QRPrinterOutput.h"

namespace quickreport {

namespace {

constexpr const char* kEditWhat = "tEditWhat";
constexpr const char* kUnits = "tUnits";
constexpr const char* kHeight = "vHeight";
constexpr const char* kTexts[3] = {"vLeft", "vCenter", "vRight"};
constexpr const char* kCodeMenus[3] = {"tCodeLeft", "tCodeCenter", "tCodeRight"};
constexpr const char* kPicture = "vImgPreview";
constexpr const char* kDiscover = "bImgDiscover";
constexpr const char* kFontMenu = "arFont402";
constexpr const char* kSizeMenu = "arSize403";
constexpr const char* kPlain = "cbFace404";
// Bold, italic, underline, outline, shadow: "cbFace405" .. "cbFace409".
constexpr const char* kFaces[5] = {"cbFace405", "cbFace406", "cbFace407", "cbFace408", "cbFace409"};
// Parallel to kFaces: a style is the sum of its faces' bits, so bold with underline is 1 + 4 = 5.
constexpr UInt8 kFaceBits[5] = {1, 2, 4, 8, 16};
constexpr const char* kFrame = "bWithFrame";
constexpr const char* kPreview = "vPreview";

// The picture position's radio buttons: the buttons the user presses and
// the variables the position is read back from, for positions 0, 1, 2. The
// form's radio buttons are the variables; events may name either.
constexpr const char* kAlignButtons[3] = {"bImgLeft", "bImgCenter", "bImgRight"};
constexpr const char* kAlignVariables[3] = {"vImgLeft", "vImgCenter", "vImgRight"};

// The codes the pop-ups append by item (1 to 3) and the buttons "tCodeX1"
// .. "tCodeX3" by their number.
constexpr const char* kMenuCodes[3] = {"#P", "#H", "#D"};
// The order differs from kMenuCodes: menu item 1 appends "#P", while button 1 appends "#H". The
// two tables are not interchangeable.
constexpr const char* kButtonCodes[3] = {"#H", "#D", "#P"};

// Items of the dialog's string list.
enum : SInt16 {
  kItemHeader = 1,
  kItemFooter = 2,
  // First of three consecutive items, 3 to 5, in the order of the unit values 0 to 2.
  kItemFirstUnit = 3,
  // First of items 6 to 8, which must stay in the order of kMenuCodes: the item chosen is what
  // picks the code.
  kItemFirstCode = 6,
};

// The largest signed 16-bit value, so a height clamped to it can be cast to SInt16 without
// wrapping.
constexpr SInt32 kLongestBand = 32767;

VStr<255> ListText(SInt16 item) {
  Str255 text = {0};
  GetIndString(text, kQRHeadersFootersStrings, item);
  VStr<255> out;
  out.FromPStringInCharSet(text, kCharSetMacRoman);
  return out;
}

// A picture of the same data, or null for none (or one without data).
std::unique_ptr<VPicture> CopyPicture(const VPicture* picture) {
  // The copy is built on a clone of the data, so the dialog can replace or drop its picture while
  // the document's stays intact.
  if (picture == nullptr || picture->GetImageData() == nullptr) return nullptr;
  const VImageData* image = picture->GetImageData();
  if (!image->HasData()) return nullptr;
  return std::make_unique<VPicture>(static_cast<VImageData*>(image->Clone()));
}

}  // namespace

// An inch is 72 points and 2.54 centimetres: 36 points give 0.5 inches or 1.27 centimetres. An
// unknown unit is taken as points.
double QRPointsToUnit(SInt32 points, UInt8 units) {
  switch (units) {
    case kQRUnitCentimetres: return double(points) / 72.0 * 2.54;
    case kQRUnitInches: return double(points) / 72.0;
    default: return double(points);
  }
}

// The inverse of QRPointsToUnit, rounded to whole points: 2 centimetres are 56.69 points and give
// 57.
SInt32 QRUnitToPoints(double value, UInt8 units) {
  double points = value;
  if (units == kQRUnitCentimetres)
    points = value * 72.0 / 2.54;
  else if (units == kQRUnitInches)
    points = value * 72.0;
  // A typed value is outside input: NaN and values past a page stay within
  // what a band's 16-bit height holds.
  if (!(points > 0.0)) return 0;
  // Tested before rounding, because lround has no defined result for a value too large for its
  // type; infinity ends here as well.
  if (points >= double(kLongestBand)) return kLongestBand;
  return SInt32(std::lround(points));
}

// The document must not be null and must outlive the dialog, since the hooks use the pointer
// unchecked. Nothing is copied yet; OnLoad does that.
CQR_DialHeadersFooters::CQR_DialHeadersFooters(VFrame* owner, CQR_Document* doc)
    : VDialQ7(owner, kQRHeadersFootersForm, true), document(doc) {}

CQR_DialHeadersFooters::~CQR_DialHeadersFooters() = default;

// Returns whether the user accepted and leaves the same answer in OK. With no document the dialog
// is not opened and counts as cancelled.
bool CQR_DialHeadersFooters::Edit(VFrame* owner, CQR_Document* document) {
  if (document == nullptr) {
    language::SetOK(0);
    return false;
  }
  CQR_DialHeadersFooters dialog(owner, document);
  const bool accepted = dialog.Run();
  language::SetOK(accepted ? 1 : 0);
  return accepted;
}

// ---- Hooks

bool CQR_DialHeadersFooters::OnInit() {
  for (const char* menu : kCodeMenus) {
    ClearStringArray(menu);
    for (SInt16 i = 0; i < 3; ++i) SetArrayText(menu, i + 1, ListText(SInt16(kItemFirstCode + i)));
  }
  ClearStringArray(kEditWhat);
  SetArrayText(kEditWhat, 1, ListText(kItemHeader));
  SetArrayText(kEditWhat, 2, ListText(kItemFooter));
  ClearStringArray(kUnits);
  for (SInt16 i = 0; i < 3; ++i) SetArrayText(kUnits, i + 1, ListText(SInt16(kItemFirstUnit + i)));
  // fontNames_ runs parallel to the font menu: item n is fontNames_[n - 1]. ShowPart and
  // ReadBackPart both rely on that to turn a name into an item and back.
  fontNames_.clear();
  ClearStringArray(kFontMenu);
  for (const std::string& name : SystemFonts().GetFontNames()) {
    VStr<63> text;
    text.FromCString(name.c_str(), kCharSetMacRoman);
    fontNames_.push_back(text);
    SetArrayText(kFontMenu, SInt32(fontNames_.size()), text);
  }
  ClearStringArray(kSizeMenu);
  // Item n stands for kQRHeaderFooterSizes[n - 1]. Element 0 is left to ShowPart, which uses it
  // for a size the table lacks.
  SInt32 index = 1;
  for (SInt16 size : kQRHeaderFooterSizes) {
    VStr<15> text;
    text.FromLong(size);
    SetArrayText(kSizeMenu, index++, text);
  }
  return true;
}

bool CQR_DialHeadersFooters::OnLoad() {
  pointsPerInch = 72.0;
  // The copies come first, because the unit menu, the frame box and ShowPart below all take their
  // values from them.
  LoadFromDocument();
  editingHeader = 1;
  SetLong(kEditWhat, 1);
  SetLong(kUnits, units + 1);
  SetLong(kFrame, withFrame ? 1 : 0);
  ShowPart();
  DrawPreview();
  return true;
}

void CQR_DialHeadersFooters::OnObjectEvent(const VString& name, SInt16 /*page*/) {
  if (IsObjectNamed(name, kEditWhat)) {
    // Any value but 2 counts as the header, so a menu without a selection cannot lead to a third
    // state.
    const bool header = GetLong(kEditWhat) != 2;
    if (header != (editingHeader != 0)) {
      // The form still holds the old band's values, so they are stored before editingHeader
      // changes; the other order would write them over the other band. The preview shows both
      // bands, so a switch does not redraw it.
      ReadBackPart();
      editingHeader = header ? 1 : 0;
      ShowPart();
    }
    return;
  }
  bool handled = false;
  if (IsObjectNamed(name, kUnits)) {
    const SInt32 item = GetLong(kUnits);
    if (item >= 1 && item <= 3) {
      // The height typed so far, in the unit it was typed in.
      ShownHeight() = QRUnitToPoints(GetReal(kHeight), units);
      // The unit changes only after the typed height is stored in points. A height of 1 in inches
      // is stored as 72 points and then shown as 2.54 centimetres; changing the unit first would
      // read it as 1 centimetre, 28 points.
      units = UInt8(item - 1);
    }
    ShowHeight();
    handled = true;
  } else if (IsObjectNamed(name, kFrame)) {
    withFrame = GetLong(kFrame) != 0 ? 1 : 0;
    handled = true;
  } else if (IsObjectNamed(name, kPlain)) {
    for (const char* face : kFaces) SetLong(face, 0);
    handled = true;
  } else if (IsObjectNamed(name, kPicture)) {
    // A changed picture needs no step of its own: the reading back at the end takes it from the
    // variable.
    handled = true;
  } else if (IsObjectNamed(name, kDiscover)) {
    // The open dialog for a picture file (the daemon cancels it); a file
    // read as a picture goes into the picture variable, which the reading
    // back below takes.
    std::unique_ptr<VFile> file(ChoosePictureFile(GetWindow()));
    // With no file chosen, or one that cannot be read as a picture, the band keeps the picture it
    // has.
    if (file) {
      VPicture picture(new VPictData);
      if (picture.GetImageData()->ImportFromFile(file.get()) == 0 &&
          picture.GetImageData()->HasData())
        SetPictureFromShape(kPicture, &picture);
    }
    handled = true;
  } else if (IsObjectNamed(name, "bAutoHeight")) {
    // Fits the band to its picture by setting the form's height alone, which the reading back then
    // stores in points. A height of 144 shows as 2 in inches.
    if (const std::unique_ptr<VPicture>& picture = ShownPicture())
      SetReal(kHeight, QRPointsToUnit(picture->GetHeight(), units));
    handled = true;
  }
  for (SInt16 part = 0; part < 3 && !handled; ++part) {
    if (IsObjectNamed(name, kCodeMenus[part])) {
      const SInt32 item = GetLong(kCodeMenus[part]);
      if (item >= 1 && item <= 3) AppendCode(kTexts[part], kMenuCodes[item - 1]);
      // The menu shows its title again, not the code last chosen.
      SetLong(kCodeMenus[part], 0);
      handled = true;
    }
    for (SInt16 k = 0; k < 3 && !handled; ++k) {
      // A button's name is its menu's name and a digit: "tCodeLeft2" appends kButtonCodes[1],
      // "#D", to the left text.
      const std::string button = std::string(kCodeMenus[part]) + char('1' + k);
      if (IsObjectNamed(name, button.c_str())) {
        AppendCode(kTexts[part], kButtonCodes[k]);
        handled = true;
      }
    }
  }
  for (SInt32 position = 0; position < 3 && !handled; ++position) {
    if (IsObjectNamed(name, kAlignButtons[position]) ||
        IsObjectNamed(name, kAlignVariables[position])) {
      // ReadBackPart takes the position from the variables only if the band has a picture. Without
      // one, this assignment is what stores the choice.
      ShownAlign() = position;
      handled = true;
    }
  }
  // ReadBackPart ignores the five faces while Plain is set, so ticking Bold would have no effect
  // unless Plain were cleared first.
  if (!IsObjectNamed(name, kPlain)) SetLong(kPlain, 0);
  // The steps above change mostly form variables, while the preview is drawn from the copies: the
  // reading back must come between them.
  ReadBackPart();
  DrawPreview();
}

// Writes both bands to the document. The shown band is read back first, as its last edits may
// still be in the form alone; the other band was stored when the user switched away from it.
void CQR_DialHeadersFooters::OnAccepted() {
  ReadBackPart();
  // The box as it stands is what the user accepts, whether or not its
  // click reached the dialog as an event.
  withFrame = GetLong(kFrame) != 0 ? 1 : 0;
  for (SInt16 part = 0; part < 3; ++part) {
    document->SetHeaderFooterText(true, part, headerTexts[part]);
    document->SetHeaderFooterText(false, part, footerTexts[part]);
  }
  document->headerHeight = SInt16(std::clamp<SInt32>(headerHeight, 0, kLongestBand));
  document->footerHeight = SInt16(std::clamp<SInt32>(footerHeight, 0, kLongestBand));
  // The whole style, the font name too (SetHeaderFooterFont keeps the
  // band's name).
  document->headerStyle = headerStyle;
  document->footerStyle = footerStyle;
  // The document is marked changed and the owner redrawn here only if the frame setting really
  // differs.
  if (withFrame != document->withFrame) {
    document->withFrame = withFrame;
    document->MarkChanged();
    modified = 1;
    if (VFrame* owner = GetOwner()) owner->Invalidate(kInvalPending);
  }
  // The unit is kept with the document, so the dialog opens in it the next time.
  document->rulerUnit = units;
  document->SetHeaderFooterPicture(true, headerPictureAlign,
                                   headerPicture ? headerPicture->GetImageData() : nullptr);
  document->SetHeaderFooterPicture(false, footerPictureAlign,
                                   footerPicture ? footerPicture->GetImageData() : nullptr);
}

// ---- Steps

void CQR_DialHeadersFooters::LoadFromDocument() {
  headerHeight = document->headerHeight;
  footerHeight = document->footerHeight;
  for (SInt16 part = 0; part < 3; ++part) {
    headerTexts[part] = document->headerTexts[part];
    footerTexts[part] = document->footerTexts[part];
  }
  headerStyle = document->headerStyle;
  footerStyle = document->footerStyle;
  withFrame = document->withFrame ? 1 : 0;
  // A unit outside 0 to 2 becomes 0, which keeps the menu item, units + 1, within 1 to 3.
  units = UInt8(document->rulerUnit >= 0 && document->rulerUnit <= 2 ? document->rulerUnit : 0);
  for (const bool header : {true, false}) {
    SInt32 alignment = 1;
    VPicture* picture = nullptr;
    // The picture received is only copied, not deleted here.
    document->GetHeaderFooterPicture(header, &alignment, &picture);
    (header ? headerPictureAlign : footerPictureAlign) = alignment;
    (header ? headerPicture : footerPicture) = CopyPicture(picture);
  }
}

void CQR_DialHeadersFooters::ShowHeight() {
  VStr<255> format;
  // Heights in points are whole numbers and need no decimals; the other units take a decimal
  // format from the string list.
  if (units == kQRUnitPoints) {
    format.FromCString("### ##0", kCharSetMacRoman);
  } else {
    Str255 text = {0};
    GetIndString(text, kQRNumberFormatsList, kQRDecimalFormatItem);
    format.FromPStringInCharSet(text, kCharSetMacRoman);
  }
  SetObjectFormat(kHeight, format);
  SetReal(kHeight, QRPointsToUnit(ShownHeight(), units));
}

// The counterpart of ReadBackPart. A setting handled in just one of the two would be lost, or
// carried over to the other band, at a switch.
void CQR_DialHeadersFooters::ShowPart() {
  SetLong(kUnits, units + 1);
  ShowHeight();
  const VText* texts = ShownTexts();
  // Long texts: a band's text may be longer than a string variable holds,
  // and an unchanged one must come back whole.
  for (SInt16 part = 0; part < 3; ++part) SetLongText(kTexts[part], texts[part], 0);
  SetEnterable(kPicture, true);
  if (ShownPicture())
    SetPictureFromShape(kPicture, ShownPicture().get());
  else
    ClearPicture(kPicture);
  ShowObject(kDiscover, false);
  const SInt32 align = ShownAlign();
  // Buttons and variables are set alike. A position outside 0 to 2 selects none, and ReadBackPart
  // then keeps the stored one.
  for (SInt32 position = 0; position < 3; ++position) {
    SetLong(kAlignVariables[position], align == position ? 1 : 0);
    SetLong(kAlignButtons[position], align == position ? 1 : 0);
  }
  const CQR_FontInfo& style = ShownStyle();
  // Item 0 means that the band's font is not in the menu; ReadBackPart then leaves its name and
  // number alone.
  SInt32 font = 0;
  for (size_t i = 0; i < fontNames_.size(); ++i)
    if (fontNames_[i].CompareStrings(style.fontName, false) == 0) {
      font = SInt32(i + 1);
      break;
    }
  SetLong(kFontMenu, font);
  const SInt16* begin = std::begin(kQRHeaderFooterSizes);
  const SInt16* end = std::end(kQRHeaderFooterSizes);
  const SInt16* found = std::find(begin, end, style.fontSize);
  if (found != end) {
    // Clears what the other band may have left in element 0, so that its odd size is not taken for
    // this band's.
    extraSize_ = 0;
    SetArrayText(kSizeMenu, 0, VStr<1>());
    SetLong(kSizeMenu, SInt32(found - begin) + 1);
  } else {
    // A size the table lacks is element 0, shown first and selected, so an
    // unchanged pop-up keeps it.
    extraSize_ = style.fontSize;
    VStr<15> text;
    text.FromLong(style.fontSize);
    SetArrayText(kSizeMenu, 0, text);
    SetLong(kSizeMenu, 0);
  }
  SetLong(kPlain, style.style == 0 ? 1 : 0);
  for (SInt16 i = 0; i < 5; ++i)
    SetLong(kFaces[i], style.style != 0 && (style.style & kFaceBits[i]) != 0 ? 1 : 0);
}

void CQR_DialHeadersFooters::ReadBackPart() {
  ShownHeight() = QRUnitToPoints(GetReal(kHeight), units);
  // This tests the picture the band had before the form's is taken below, so a picture just added
  // does not bring its position with it in this pass.
  if (ShownPicture()) {
    // The centre is looked at last: if it is set together with a side, the side wins.
    for (SInt32 position : {0, 2, 1}) {
      if (GetLong(kAlignVariables[position]) != 0) {
        ShownAlign() = position;
        break;
      }
    }
  }
  // The band takes ownership of the form's picture and frees its former one; a null result leaves
  // it without a picture.
  ShownPicture().reset(GetPicture(kPicture));
  VText* texts = ShownTexts();
  for (SInt16 part = 0; part < 3; ++part) GetLongText(kTexts[part], texts[part]);
  CQR_FontInfo& style = ShownStyle();
  const SInt32 font = GetLong(kFontMenu);
  if (font >= 1 && size_t(font) <= fontNames_.size()) {
    // Number and name are replaced together, so that they go on naming the same font.
    const SInt16 number = VSystem::GetFontNumber(fontNames_[size_t(font - 1)]);
    style.fontNumber = number;
    style.fontName = fontNames_[size_t(font - 1)];
  }
  const SInt32 size = GetLong(kSizeMenu);
  if (size >= 1 && size <= SInt32(std::size(kQRHeaderFooterSizes)))
    style.fontSize = kQRHeaderFooterSizes[size - 1];
  else if (size == 0 && extraSize_ > 0)
    style.fontSize = extraSize_;
  // The style is rebuilt from nothing, so a face switched off loses its bit. Italic and shadow
  // give 2 + 16 = 18; Plain gives 0 whatever the faces say.
  UInt8 face = 0;
  if (GetLong(kPlain) == 0)
    for (SInt16 i = 0; i < 5; ++i)
      if (GetLong(kFaces[i]) != 0) face |= kFaceBits[i];
  style.style = face;
}

// Adds the code at the end of the text, wherever the cursor is. It changes the form alone; the
// caller's reading back stores the result.
void CQR_DialHeadersFooters::AppendCode(const char* textObject, const char* code) {
  VText text;
  GetLongText(textObject, text);
  text.AppendCString(code, kCharSetMacRoman);
  SetLongText(textObject, text, 0);
}

void CQR_DialHeadersFooters::DrawPreview() {
  // The preview needs a page's geometry, which is asked of a printer output; with any other
  // output, or none, the preview is left as it is.
  auto* printer = document->output && document->output->GetKind() == kQROutputPrinter
                      ? dynamic_cast<CQR_Printer_Output*>(document->output.get())
                      : nullptr;
  if (printer == nullptr) return;
  // The paper does not change while the dialog is up: its session is
  // opened once, not at every edit.
  if (!hasGeometry_) {
    printer->GetPageGeometry(paper_, printable_);
    hasGeometry_ = true;
  }
  if (paper_.GetWidth() <= 0 || paper_.GetHeight() <= 0) return;
  // The recording covers the whole paper in the printer's own coordinates, so the bands are drawn
  // at their real places and sizes.
  VPictureRecorder recorder(paper_.GetLeft(), paper_.GetTop(), paper_.GetWidth(),
                            paper_.GetHeight());
  DrawPreviewInto(recorder, paper_, printable_);
  std::unique_ptr<VPicture> picture(recorder.CloseToPicture());
  if (picture)
    SetPictureFromShape(kPreview, picture.get());
  else
    ClearPicture(kPreview);
}

void CQR_DialHeadersFooters::DrawPreviewInto(VPainter& painter, const VRect& paper,
                                             const VRect& printable) {
  painter.EraseRect(paper);
  painter.SetLineColorRGB(0, 0, 0);
  painter.FrameRect(paper);
  // The bands are drawn from a scratch document holding the dialog's
  // copies, so the miniature shows what acceptance would print.
  CQR_Document bands(nullptr, 0);
  // Clamped as in OnAccepted, so the miniature uses the heights that acceptance would store.
  bands.headerHeight = SInt16(std::clamp<SInt32>(headerHeight, 0, kLongestBand));
  bands.footerHeight = SInt16(std::clamp<SInt32>(footerHeight, 0, kLongestBand));
  bands.headerStyle = headerStyle;
  bands.footerStyle = footerStyle;
  for (SInt16 part = 0; part < 3; ++part) {
    bands.headerTexts[part] = headerTexts[part];
    bands.footerTexts[part] = footerTexts[part];
  }
  bands.headerPictureAlign = headerPictureAlign;
  bands.footerPictureAlign = footerPictureAlign;
  // The scratch document gets clones, because it destroys its pictures when it goes out of scope
  // and the dialog still needs its own.
  bands.headerPicture = CopyPicture(headerPicture.get());
  bands.footerPicture = CopyPicture(footerPicture.get());
  const SInt32 left = printable.GetLeft(), right = printable.GetRight();
  // The header grows down from the printable top and the footer up from its bottom. With a
  // printable area from 20 to 780, a header of 40 and a footer of 30 put the lines at 60 and 750.
  const SInt32 headerBottom = printable.GetTop() + bands.headerHeight;
  const SInt32 footerTop = printable.GetBottom() - bands.footerHeight;
  painter.SetLineColorRGB(0x80, 0x80, 0x80);
  painter.DrawLine(left, headerBottom, right, headerBottom);
  painter.DrawLine(left, footerTop, right, footerTop);
  painter.SetLineColorRGB(0, 0, 0);
  CReportPainter report(painter);
  const VRect header(left, printable.GetTop(), printable.GetWidth(), bands.headerHeight);
  const VRect footer(left, footerTop, printable.GetWidth(), bands.footerHeight);
  // A band of height 0 still has its grey line but no content. The clip keeps long text or a tall
  // picture inside the band, and is popped so that it does not limit the footer.
  if (bands.headerHeight > 0) {
    report.PushClip();
    report.ClipToRect(header, true);
    CQR_Printer_Output::DrawHeaderFooter(report, bands, true, header, 1);
    report.PopClip();
  }
  if (bands.footerHeight > 0) {
    report.PushClip();
    report.ClipToRect(footer, true);
    CQR_Printer_Output::DrawHeaderFooter(report, bands, false, footer, 1);
    report.PopClip();
  }
}

}  // namespace quickreport
