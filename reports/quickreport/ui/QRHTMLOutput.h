// The HTML output (kind 2504): a quick report as one HTML page made from a
// template. The template is HTML with marker comments, "<!--#Q7QRRow-->"
// opening a section and "<!--/#Q7QRRow-->" closing it, "<!--#Q7QRCol;3-->"
// a section meant for column 3:
//   #Q7QRCharSet                   the page's character set: "UTF-8"
//   #Q7QRlHeader .. #Q7QRrFooter   (pairs) the page header and footer texts
//   #Q7QRHeader                    (pair) the title row
//   #Q7QRRow                       (pair) the body rows
//   #Q7QRCol                       (pair, inside Header and Row, optional
//                                  number) one cell per column, or column n
//   #Q7QRData, #Q7QRBgcolor        (inside Col) the cell's text, its colour
//   #Q7QRFont, /#Q7QRFont          the font tag and its end
//   #Q7QRFace, /#Q7QRFace          the style tags (<B><I><U>) and their ends
// The default template is the application's 'TEXT' 14900; a document may
// carry its own (stored with the output's settings). The rows are built in
// memory while the report is computed; EndDocument writes the page, in
// UTF-8, through a file beside the target that replaces it in one step.
//
// Every text that comes from data (values, titles, header and footer
// texts, the font name) is escaped: "<", "&", ">", the quotation mark and
// the apostrophe become numeric references and line ends "<br>", so a
// value can neither add markup to the page nor look like a marker.
#pragma once

#include <string>

#include "framework/core/CUniString.h"
#include "framework/core/VUniString.h"
#include "platform/MacTypes.h"
#include "reports/quickreport/QROutput.h"

namespace quickreport {

class CQR_FontInfo;

// The default template's resource and the save dialog's.
inline constexpr SInt16 kQRHTMLTemplateResource = 14900;
inline constexpr SInt16 kQRHTMLSaveDialog = 14902;

class CQR_HTML_Output : public CQR_Output {
 public:
  // path: empty asks the user at EndDocument; a full path (a colon outside
  // two-byte characters) stands, a bare name goes into the database's
  // folder. The template starts as the default one when the resource is
  // there.
  CQR_HTML_Output(CQR_Document* document, const CUniString& path);

  // False when the template is empty (after loading the default again):
  // nothing is computed or written.
  bool BeginDocument() override;
  // Fills the template and writes the page; a run abandoned or refused
  // writes nothing. A cancelled save dialog and a file that cannot be
  // written set OK to 0 (the latter logged); the previous file stays.
  void EndDocument() override;
  void BeginTitleLine() override;
  void PutColumnTitle(VString* title, CQR_Column* column, SInt32 kind, bool first,
                      bool last) override;
  void EndTitleLine() override;
  void BeginLine(SInt32 kind) override;
  void PutCell(CGenValueArray* values, CQR_Column* column, SInt32 kind, bool repeated) override;
  void EndLine() override;
  void SetTemplate(const CUniString& text) override { templateText = text; }
  CUniString GetTemplate() override { return templateText; }
  SInt32 GetKind() const override { return kQROutputHTML; }
  void GetDocumentPath(VString& out) override;
  // The template as a UTF-16 string field.
  SInt32 ReadSettings(forms::CIFF_File& reader) override;
  SInt32 WriteSettings(forms::CIFF_File& writer) override;

  // The page's bytes as EndDocument writes them: UTF-8, line separators as
  // carriage returns.
  static std::string PageBytes(const CUniString& page);

  CUniString templateText;
  CUniString rowTemplate;
  CUniString rowCellTemplate;
  CUniString headerTemplate;
  CUniString headerCellTemplate;
  CUniString currentLine;
  CUniString headerHtml;
  CUniString rowsHtml;
  VText documentPath;  // colon path; empty: the user is asked
  SInt32 rowCount = 0;
  UInt8 lineHasCells = 0;

 private:
  // The cell section filled with the text ("&nbsp;" when empty) and style.
  CUniString FillCell(const CUniString& section, const CUniString& text,
                      const CQR_FontInfo& style) const;
  bool running_ = false;  // between a BeginDocument that answered true and EndDocument
};

// The text of data as it goes into the page: the escapes above.
CUniString QRHTMLEscaped(const VString& text);

}  // namespace quickreport
