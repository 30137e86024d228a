/*
 * Turns a computed quick report into one HTML page by cutting sections out of a marked-up template
 * and filling them. BeginDocument splits the template into header, row and cell sections. The
 * title calls then build the header row in currentLine, and the line calls build each body row in
 * the same field before EndLine adds it to rowsHtml, so a title line and a body line cannot be
 * open at once. Nothing reaches the disk until EndDocument puts the collected pieces into a copy
 * of the template, converts the page with PageBytes and replaces the target file. Data passes
 * through QRHTMLEscaped before it is spliced in, which keeps later marker searches from matching
 * text inside it.
 */
#include "reports/quickreport/ui/QRHTMLOutput.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "forms/layout/CIFF_File.h"
#include "framework/core/VValue.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VEngine.h"
#include "framework/system/VFile.h"
#include "framework/system/VIntlMgr.h"
#include "framework/system/VMacResFile.h"
#include "framework/system/VSystem.h"
#include "language/core/CommandParams.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "reports/quickreport/QRDocument.h"
#include "reports/quickreport/QRFontInfo.h"
#include "reports/quickreport/QRReplacedFile.h"
#include "reports/quickreport/ui/QRFormatContext.h"
#include "shell/ApplicationGlobals.h"

namespace quickreport {

namespace {

constexpr ResType kHtmlTemplateResType = 0x54455854;  // 'TEXT'
constexpr OSType kHtmlFileType = 0x48544D4C;          // 'HTML'

// The page's pieces go to the international manager 256 units at a time.
constexpr SInt32 kHtmlWritePiece = 256;

CUniString HtmlMarker(const char* name) { return CUniString(name); }

CUniString HtmlUnitsOf(const VString& text) {
  CUniString out;
  const SInt32 length = text.GetLength();
  if (length <= 0) return out;
  std::vector<UniChar> units(size_t(length) + 1, 0);
  const SInt32 made = text.ToUniBuffer(units.data(), 0, length + 1);
  out.FromUniChars(made, units.data());
  return out;
}

CUniString HtmlText(const char* text) { return CUniString(text); }

// target with [position, position + count) replaced by value.
CUniString HtmlSpliced(const CUniString& target, SInt32 position, SInt32 count,
                       const CUniString& value) {
  // A count of 0 makes this a plain insertion, which PutCell uses to place a cell in front of a
  // section that must stay.
  CUniString out = target.Left(position);
  out.Append(value);
  out.Append(target.MidToEnd(position + count));
  return out;
}

// The first single marker replaced by value; unchanged without it.
void HtmlReplaceSingle(CUniString& target, const char* name, const CUniString& value) {
  SInt32 length = 0;
  const SInt32 at = FindTemplateTag(target, 0, HtmlMarker(name), &length, false, nullptr, true);
  if (at >= 0) target = HtmlSpliced(target, at, length, value);
}

// The region from the first opening marker to the first closing one after
// it, both included, replaced by value; unchanged when either is missing.
// value is text already made for the page (escaped data or template
// sections): the template's own line feeds stay line feeds.
void HtmlReplacePair(CUniString& target, const char* name, const CUniString& value) {
  SInt32 openLength = 0, closeLength = 0;
  const CUniString marker = HtmlMarker(name);
  const SInt32 open = FindTemplateTag(target, 0, marker, &openLength, false, nullptr, true);
  if (open < 0) return;
  // The search starts behind the opening marker, so a closing marker standing earlier in the text
  // is not taken as its partner.
  const SInt32 close =
      FindTemplateTag(target, open + openLength, marker, &closeLength, true, nullptr, true);
  if (close < 0) return;
  target = HtmlSpliced(target, open, close + closeLength - open, value);
}

// The text between the first pair of the marker, empty when it is missing.
CUniString HtmlSection(const CUniString& text, const char* name) {
  CUniString section;
  ExtractTemplateSection(text, 0, HtmlMarker(name), nullptr, section, true);
  return section;
}

// "#rrggbb" of a 0x00BBGGRR colour.
CUniString HtmlColourText(SInt32 colour) {
  // The lowest byte is red, so 0x00FFE0C0 gives C0, E0, FF and the text "#c0e0ff". Eight bytes
  // hold the "#", the six digits and the end zero.
  const UInt32 c = UInt32(colour);
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", unsigned(c & 0xFF), unsigned((c >> 8) & 0xFF),
                unsigned((c >> 16) & 0xFF));
  return HtmlText(text);
}

CUniString HtmlDefaultTemplate() {
  CUniString out;
  Handle text = GetResource(kHtmlTemplateResType, kQRHTMLTemplateResource);
  if (text != nullptr && *text != nullptr) {
    const Size size = GetHandleSize(text);
    // A missing or empty resource leaves the text empty, which BeginDocument later answers with
    // false. The upper bound keeps the size within what SInt32 can carry.
    if (size > 0 && size < 0x7FFFFFFF) out.FromChars(*text, SInt32(size), 0);
  }
  return out;
}

bool HtmlEndsWithNoCase(const std::string& text, const char* suffix) {
  const size_t n = std::strlen(suffix);
  if (text.size() < n) return false;
  // Only the text is lowered, so the suffix must be given in lower case.
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != suffix[i])
      return false;
  return true;
}

// The text of one value of a cell, formatted for the line kind.
CUniString HtmlCellValueText(const VValue& value, const CQR_Column* column, SInt32 kind) {
  VStr<255> format;
  // A text in a break line keeps no display format.
  const bool textInBreak = kind > 1 && value.GetValueKind() == kValueKindString;
  // The format index is the line kind less 2: kind 2 asks for index 0, kind 3 for index 1, and
  // kind 1 for -1.
  if (column != nullptr && !textInBreak) column->GetFormat(format, SInt16(kind - 2), true);
  VText text;
  {
    // The context is confined to this block, so it has ended before the text is escaped.
    const OwnContextForFormatting ownContext;
    value.GetFormattedString(text, format.GetLength() > 0 ? &format : nullptr);
  }
  return QRHTMLEscaped(text);
}

}  // namespace

CUniString QRHTMLEscaped(const VString& text) {
  const CUniString units = HtmlUnitsOf(text);
  CUniString out;
  const SInt32 length = units.GetLength();
  for (SInt32 i = 0; i < length; ++i) {
    const UniChar u = units[i];
    switch (u) {
      case u'<': out.AppendCString("&#60;"); break;
      case u'&': out.AppendCString("&#38;"); break;
      case u'>': out.AppendCString("&#62;"); break;
      case u'"': out.AppendCString("&#34;"); break;
      case u'\'': out.AppendCString("&#39;"); break;
      case 13:
        // A carriage return and a line feed after it are one line end.
        if (i + 1 < length && units[i + 1] == 10) ++i;
        out.AppendCString("<br>");
        break;
      case 10:
      case 0x2028:
      case 0x2029: out.AppendCString("<br>"); break;
      case 0: break;  // a zero unit would end the text for some readers
      // The halves of a surrogate pair match no case above and pass through one after the other,
      // so the pair stays whole.
      default: out.AppendUniChar(u);
    }
  }
  return out;
}

CQR_HTML_Output::CQR_HTML_Output(CQR_Document* owner, const CUniString& path) : CQR_Output(owner) {
  if (!path.IsEmpty()) {
    // Two bytes are reserved for each unit, because a Mac character set may need two for one
    // character, and one more for the end zero.
    std::vector<char> bytes(size_t(path.GetLength()) * 2 + 1, '\0');
    path.ToMacCString(bytes.data(), SInt32(bytes.size()));
    // As the text file output places its file: a full path stands, a bare
    // name goes into the database's folder.
    std::string colonPath = bytes.data();
    if (!VEngine::IsFullPath(colonPath)) {
      // A Pascal string: byte 0 is the length and the text starts at byte 1. Without an engine the
      // length stays 0 and the bare name is kept as it is.
      Str255 folder = {0};
      if (VEngine* engine = Framework().engine) engine->GetDatabaseFolder(folder);
      colonPath.insert(0, reinterpret_cast<const char*>(folder + 1), folder[0]);
    }
    documentPath.FromCString(colonPath.c_str(), kCharSetMacRoman);
  }
  templateText = HtmlDefaultTemplate();
}

bool CQR_HTML_Output::BeginDocument() {
  // The state of an earlier run is cleared here, so one output object can compute the report
  // again.
  running_ = false;
  abandoned = 0;
  currentLine.Clear();
  headerHtml.Clear();
  rowsHtml.Clear();
  // SetTemplate may have stored an empty text since the constructor ran, so the default gets a
  // second chance.
  if (templateText.IsEmpty()) templateText = HtmlDefaultTemplate();
  rowTemplate = HtmlSection(templateText, "#Q7QRRow");
  // The cell section is cut from the row and not from the whole template, because the header uses
  // the same marker name. The enclosing section therefore has to be extracted first, here and for
  // the header.
  rowCellTemplate = HtmlSection(rowTemplate, "#Q7QRCol");
  headerTemplate = HtmlSection(templateText, "#Q7QRHeader");
  headerCellTemplate = HtmlSection(headerTemplate, "#Q7QRCol");
  rowCount = 0;
  lineHasCells = 0;
  running_ = !templateText.IsEmpty();
  return running_;
}

CUniString CQR_HTML_Output::FillCell(const CUniString& section, const CUniString& text,
                                     const CQR_FontInfo& style) const {
  CUniString cell = section;
  // The text may go in before the other markers are looked up, because its "<" characters are
  // already references and cannot form a marker.
  HtmlReplaceSingle(cell, "#Q7QRData", text.IsEmpty() ? HtmlText("&nbsp;") : text);
  SInt32 background = style.backColor;
  // BeginLine has already counted the current line, so the first body line (rowCount 1) takes the
  // alternate colour, the second the normal one, and so on. A negative altBackColor means there is
  // no alternate. Titles put before the first line see rowCount 0 and get the normal colour.
  if ((rowCount & 1) != 0 && style.altBackColor >= 0) background = style.altBackColor;
  HtmlReplaceSingle(cell, "#Q7QRBgcolor", HtmlColourText(background));
  CUniString opening, closing;
  if (style.style & 4) {
    opening = HtmlText("<U>");
    closing = HtmlText("</U>");
  }
  if (style.style & 2) {
    opening = CUniString::Concat(HtmlText("<I>"), opening);
    closing = CUniString::Concat(HtmlText("</I>"), closing);
  }
  if (style.style & 1) {
    opening = CUniString::Concat(HtmlText("<B>"), opening);
    closing = CUniString::Concat(HtmlText("</B>"), closing);
  }
  // The font name stands inside a quoted attribute, so it is escaped too: a quotation mark in it
  // becomes "&#34;" and cannot end the attribute.
  CUniString font = HtmlText("<font name=\"");
  font.Append(QRHTMLEscaped(style.fontName));
  font.AppendCString("\" color=\"");
  font.Append(HtmlColourText(style.textColor));
  font.AppendCString("\">");
  HtmlReplaceSingle(cell, "#Q7QRFont", font);
  // The end markers are replaced as single markers whose name includes the slash, not as the
  // closing half of a pair. A template may thus hold one without the other.
  HtmlReplaceSingle(cell, "/#Q7QRFont", HtmlText("</font>"));
  HtmlReplaceSingle(cell, "#Q7QRFace", opening);
  HtmlReplaceSingle(cell, "/#Q7QRFace", closing);
  return cell;
}

void CQR_HTML_Output::BeginTitleLine() { currentLine.Clear(); }

void CQR_HTML_Output::PutColumnTitle(VString* title, CQR_Column* column, SInt32 kind, bool, bool) {
  // The default style remains when there is no column, or when the column is not found in the
  // document.
  CQR_FontInfo style;
  if (column != nullptr) {
    // List titles carry their style on the column itself; for other kinds the document is asked,
    // and it needs the column's index, hence the search.
    if (kind == kQRTitleKindList) {
      style = column->titleStyle;
    } else if (document != nullptr) {
      for (SInt32 i = 0; i < document->Count(); ++i)
        if (document->Column(i) == column) (void)document->GetFontInfo(i, SInt16(kind), style);
    }
  }
  const CUniString text = title != nullptr ? QRHTMLEscaped(*title) : CUniString();
  // Title cells collect in call order, each a filled copy of the header's cell section.
  // EndTitleLine then puts them all in place of that section.
  currentLine.Append(FillCell(headerCellTemplate, text, style));
}

void CQR_HTML_Output::EndTitleLine() {
  headerHtml = headerTemplate;
  HtmlReplacePair(headerHtml, "#Q7QRCol", currentLine);
}

void CQR_HTML_Output::BeginLine(SInt32) {
  // The line starts as the whole row section with its cell markers still in it; PutCell fills it
  // in place and EndLine removes what is left.
  currentLine = rowTemplate;
  // Counting happens before the cells arrive, because both the alternate colour and the hiding of
  // repeated values expect the first line to be number 1.
  ++rowCount;
  lineHasCells = 0;
}

void CQR_HTML_Output::PutCell(CGenValueArray* values, CQR_Column* column, SInt32 kind,
                              bool repeated) {
  // The array belongs to this method from here on and is freed on each way out, including the
  // early return below.
  const std::unique_ptr<CGenValueArray> owned(values);
  CUniString text;
  // A repeated value shows on the first body line only.
  if (values != nullptr && !(repeated && rowCount > 1)) {
    bool first = true;
    for (SInt32 i = 0; i < values->Count(); ++i) {
      const VValue* value = values->At(i);
      // A missing element is skipped without a separator: "Ada", missing, "Bea" gives
      // "Ada<br>Bea".
      if (value == nullptr) continue;
      if (!first) text.AppendCString("<br>");
      text.Append(HtmlCellValueText(*value, column, kind));
      first = false;
    }
  }
  // Set even if no section takes the cell, so a row template of fixed text without cell sections
  // is still written once per line.
  lineHasCells = 1;
  CQR_FontInfo style;
  // Positions count from 1 like the numbers in the markers; 0 means the column is not in the
  // document, and such a cell can only go to an unnumbered section.
  SInt32 position = 0;
  if (document != nullptr) {
    for (SInt32 i = 0; i < document->Count(); ++i) {
      if (document->Column(i) != column) continue;
      position = i + 1;
      // A kind without a style keeps the default one.
      (void)document->GetFontInfo(i, SInt16(kind), style);
      break;
    }
  }
  // A section numbered for this column takes the cell in place; otherwise
  // the cell goes in front of the last unnumbered section, which stays for
  // the next cells.
  const CUniString marker = HtmlMarker("#Q7QRCol");
  SInt32 from = 0, unnumberedAt = -1;
  CUniString unnumbered;
  // With a section for column 2 followed by an unnumbered one, cells a, b, c go as follows: a is
  // inserted before the unnumbered section, b replaces section 2, and c is inserted before the
  // unnumbered section, behind a. The row reads b, a, c. Filled cells go in without their cell
  // markers, so later calls do not find them again.
  for (;;) {
    SInt32 openLength = 0, closeLength = 0, number = 0;
    const SInt32 open =
        FindTemplateTag(currentLine, from, marker, &openLength, false, &number, true);
    if (open < 0) break;
    const SInt32 begin = open + openLength;
    const SInt32 close =
        FindTemplateTag(currentLine, begin, marker, &closeLength, true, nullptr, true);
    if (close < 0) break;
    const CUniString content = currentLine.Mid(begin, close - begin);
    if (number != 0 && number == position) {
      currentLine = HtmlSpliced(currentLine, open, close + closeLength - open,
                                FillCell(content, text, style));
      return;
    }
    // A later unnumbered section overrides an earlier one, and the scan goes on because a section
    // numbered for this column may still follow.
    if (number == 0) {
      unnumbered = content;
      unnumberedAt = open;
    }
    from = close + closeLength;
  }
  // With neither a matching number nor an unnumbered section, the cell is dropped.
  if (unnumberedAt >= 0)
    currentLine = HtmlSpliced(currentLine, unnumberedAt, 0, FillCell(unnumbered, text, style));
}

void CQR_HTML_Output::EndLine() {
  // A line that got no cells adds no row, although BeginLine has already counted it.
  if (!lineHasCells) return;
  const CUniString marker = HtmlMarker("#Q7QRCol");
  // Removes the unnumbered section that PutCell kept and numbered sections whose column never
  // came. The search restarts at 0 each time because the deletion moves the text behind it; each
  // pass removes a pair or ends the loop.
  for (;;) {
    SInt32 openLength = 0, closeLength = 0;
    const SInt32 open = FindTemplateTag(currentLine, 0, marker, &openLength, false, nullptr, true);
    if (open < 0) break;
    const SInt32 close =
        FindTemplateTag(currentLine, open + openLength, marker, &closeLength, true, nullptr, true);
    if (close < 0) break;
    currentLine.Delete(open, close + closeLength - open);
  }
  rowsHtml.Append(currentLine);
}

void CQR_HTML_Output::EndDocument() {
  const bool write = running_ && abandoned == 0;
  // Cleared before anything can return, so a second call without a new BeginDocument writes
  // nothing.
  running_ = false;
  if (!write) return;
  // Filling a copy keeps templateText intact for the next run and for WriteSettings.
  CUniString page = templateText;
  HtmlReplaceSingle(page, "#Q7QRCharSet", HtmlText("UTF-8"));
  static const char* const kHeaderMarkers[3] = {"#Q7QRlHeader", "#Q7QRcHeader", "#Q7QRrHeader"};
  static const char* const kFooterMarkers[3] = {"#Q7QRlFooter", "#Q7QRcFooter", "#Q7QRrFooter"};
  for (SInt16 part = 0; part < 3; ++part) {
    VStr<255> text;
    if (document != nullptr) document->GetHeaderFooterText(true, part, text);
    // An empty text still replaces the pair, so the markers and any sample text between them
    // vanish from the page.
    HtmlReplacePair(page, kHeaderMarkers[part], QRHTMLEscaped(text));
    text.Clear();
    if (document != nullptr) document->GetHeaderFooterText(false, part, text);
    HtmlReplacePair(page, kFooterMarkers[part], QRHTMLEscaped(text));
  }
  // If no title line was put, headerHtml is empty and the header section disappears; the same
  // holds for rowsHtml when no row was added.
  HtmlReplacePair(page, "#Q7QRHeader", headerHtml);
  HtmlReplacePair(page, "#Q7QRRow", rowsHtml);

  std::string path;
  if (documentPath.GetLength() > 0) {
    std::vector<char> bytes(size_t(documentPath.GetLength()) * 2 + 1, '\0');
    documentPath.ToCString(bytes.data(), SInt32(bytes.size()), kCharSetMacRoman);
    path = bytes.data();
  } else {
    VEngine* engine = Framework().engine;
    VResourceFile* resources = engine ? engine->GetApplicationResFile() : nullptr;
    OSType chosenType = 0;
    std::unique_ptr<VFile> chosen(VSystem::PutFileDialogFromResource(
        std::string(), resources, kQRHTMLSaveDialog, &chosenType, nullptr));
    // Without a chosen file the page is discarded and documentPath stays empty, so the next run
    // asks again.
    if (chosen == nullptr) {
      language::SetOK(0);
      return;
    }
    chosen->CopyPath(&path);
    if (!HtmlEndsWithNoCase(path, ".html")) path += ".html";
    // The chosen path is remembered with its ending, so GetDocumentPath reports it and a later run
    // of this object does not ask.
    documentPath.FromCString(path.c_str(), kCharSetMacRoman);
  }
  const OSErr err =
      WriteFileReplacingInOneStep(path, kHtmlFileType, shell::kApplicationCreator, PageBytes(page));
  if (err != noErr) {
    platform::Logf(platform::LogLevel::kError,
                   "the report's HTML page could not be written (error %d): the old file stays",
                   int(err));
    language::SetOK(0);
  }
}

std::string CQR_HTML_Output::PageBytes(const CUniString& page) {
  std::string out;
  const UniChar* units = page.GetChars();
  const SInt32 length = page.GetLength();
  out.reserve(size_t(length));
  const VIntlMgr* intl = Framework().intlMgr;
  // A single UTF-16 unit needs at most three UTF-8 bytes, so a full piece takes no more than 768
  // of these 1024 bytes.
  UInt8 buffer[kHtmlWritePiece * 4];
  // For the units a, U+2028, b, U+00E9, U+20AC the first run is the three plain ones, written as
  // "a", a carriage return and "b"; the second is the other two, written as C3 A9 and E2 82 AC.
  for (SInt32 i = 0; i < length;) {
    // A run of what the international manager writes as the page's bytes
    // (ASCII, the line separators as carriage returns), then a run of the
    // rest in UTF-8; each in pieces of at most 256 units.
    auto plain = [](UniChar u) { return u < 0x80 || u == 0x2028 || u == 0x2029; };
    const bool isPlain = plain(units[i]);
    // The first unit always matches its own class, so a piece has at least one unit and the loop
    // moves on. A piece of 256 that would end on a high surrogate is cut to 255, and the pair
    // opens the next piece.
    SInt32 end = i;
    while (end < length && end - i < kHtmlWritePiece && plain(units[end]) == isPlain) ++end;
    // A piece never ends between the two halves of a surrogate pair.
    if (!isPlain && end < length && end - i == kHtmlWritePiece && units[end - 1] >= 0xD800 &&
        units[end - 1] < 0xDC00 && end - i > 1)
      --end;
    const UniChar* source = units + i;
    UInt8* dest = buffer;
    if (isPlain && intl != nullptr) {
      (void)intl->ConvertUniCharsCR(source, dest, buffer + sizeof buffer, end - i);
    } else if (isPlain) {
      // Without the international manager the same result is made by hand: ASCII is copied and the
      // two separators become 13.
      for (; source < units + end; ++source) *dest++ = *source < 0x80 ? UInt8(*source) : 13;
    } else {
      SInt32 used = 0, made = 0;
      (void)VIntlMgr::UniToUtf8(source, end - i, &used, buffer, SInt32(sizeof buffer), &made);
      // A lone high surrogate at the very end is written as a replacement.
      if (used < end - i) {
        const SInt32 rest = end - i - used;
        // Each unit the conversion did not take becomes EF BF BD, the UTF-8 form of U+FFFD, so the
        // output stays valid UTF-8.
        for (SInt32 k = 0; k < rest; ++k) {
          buffer[made++] = 0xEF;
          buffer[made++] = 0xBF;
          buffer[made++] = 0xBD;
        }
      }
      dest = buffer + made;
    }
    // The length comes from dest, so each branch above must leave it just behind the last byte
    // written.
    out.append(reinterpret_cast<const char*>(buffer), size_t(dest - buffer));
    i = end;
  }
  return out;
}

void CQR_HTML_Output::GetDocumentPath(VString& out) { out.AssignString(documentPath); }

SInt32 CQR_HTML_Output::ReadSettings(forms::CIFF_File& reader) {
  // The template is the only thing stored; the path is not, so an output read back keeps whatever
  // path it was constructed with.
  return reader.ReadString(templateText);
}

SInt32 CQR_HTML_Output::WriteSettings(forms::CIFF_File& writer) {
  return writer.WriteString(templateText);
}

}  // namespace quickreport
