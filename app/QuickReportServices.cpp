/*
 * Connects the language's quick report commands to the quick report package by filling a shared
 * table of hooks. A command gets an area from one of the hooks and passes it back to the others,
 * which turn it into the plug-in object and forward the call to a package function. Text changes
 * form on the way: the language side holds Mac Roman bytes in a std::string, the package takes
 * VText or CUniString. Installing fills the table and registers the plug-in's built-in entry, and
 * removing puts both back to empty.
 */
#include "app/QuickReportServices.h"

#include <memory>
#include <string>
#include <vector>

#include "framework/core/CUniString.h"
#include "framework/core/VUniString.h"
#include "language/commands/QuickReportHooks.h"
#include "plugins/loading/BuiltInEntries.h"
#include "reports/quickreport/QRFontInfo.h"
#include "reports/quickreport/QROutput.h"
#include "reports/quickreport/package/ui/CQuickReportPackage.h"
#include "reports/quickreport/package/ui/QRAreaRegistry.h"
#include "reports/quickreport/package/ui/QuickReportCommand.h"
#include "reports/quickreport/package/ui/QuickReportInterface.h"
#include "reports/quickreport/ui/CQR_BuilderPlugin.h"
#include "reports/quickreport/ui/QROutput.h"

namespace app {

namespace {

using language::commands::QuickReportArea;
using language::commands::QuickReportDeletion;
using language::commands::QuickReportHooks;
using language::commands::QuickReportTextStyle;
using quickreport::CQR_BuilderPlugin;

// The cast is not checked at run time, so the area must be non-null and really point to a
// CQR_BuilderPlugin that still exists. A hook that accepts a null area has to test it before
// calling this, as setReportText does.
CQR_BuilderPlugin& A(QuickReportArea area) { return *static_cast<CQR_BuilderPlugin*>(area); }

// The language's texts are Mac Roman bytes.
VText ToV(const std::string& bytes) {
  VText text;
  // The length comes from the string's size and not from a terminator, so a zero byte inside the
  // text is counted like the others.
  text.FromBlock(bytes.data(), 0, SInt32(bytes.size()), kCharSetMacRoman, nullptr);
  return text;
}
std::string FromV(const VString& text) {
  // Leaves two bytes for each character and four spare, so a text of 10 characters gets 24 bytes
  // and an empty one still gets a real buffer of 4.
  std::string bytes(size_t(text.GetLength()) * 2 + 4, '\0');
  // ToBlock's result is taken as the number of bytes written, and the string is cut to it so that
  // the unused zero bytes do not become part of the text.
  bytes.resize(size_t(text.ToBlock(bytes.data(), SInt32(bytes.size()), kCharSetMacRoman)));
  return bytes;
}
CUniString ToUni(const std::string& bytes) {
  // Unlike ToV, this hands over a C string, so the text ends at its first zero byte.
  CUniString out;
  (void)out.FromMacCString(bytes.c_str());
  return out;
}
std::string FromUni(const CUniString& text) {
  // The buffer is sized as in FromV but its end is found differently: the returned string stops at
  // the first zero byte, and the zero fill supplies one wherever the conversion has not written.
  std::vector<char> mac(size_t(text.GetLength()) * 2 + 4, '\0');
  (void)text.ToMacCString(mac.data(), SInt32(mac.size()));
  return std::string(mac.data());
}

// Copies one way only. The way back is written out in setCellStyle, because there the font number
// goes through a setter and the other fields of the font must be kept.
QuickReportTextStyle FromFontInfo(const quickreport::CQR_FontInfo& f) {
  QuickReportTextStyle s;
  s.fontNumber = f.fontNumber;
  s.fontSize = f.fontSize;
  s.style = f.style;
  s.textColor = f.textColor;
  s.justification = f.justification;
  s.backColor = f.backColor;
  s.altBackColor = f.altBackColor;
  return s;
}

// The lambdas capture nothing, so they hold no state of their own and depend on no object's
// lifetime; the area arrives anew with each call.
void InstallHooks(QuickReportHooks& h) {
  // Areas: the running process's only (the registry answers null for
  // another process's number).
  h.newOffscreenArea = [] { return quickreport::NewOffscreenQuickReportArea(0); };
  h.findArea = [](SInt32 number) -> QuickReportArea {
    return quickreport::FindProcessQuickReportArea(number);
  };
  h.deleteArea = [](SInt32 number) {
    // A result other than the two named ones is reported as unknown, so a value added to
    // QRAreaDeletion needs its own case here to be told apart.
    switch (quickreport::DeleteQuickReportArea(number)) {
      case quickreport::QRAreaDeletion::kDeleted: return QuickReportDeletion::kDeleted;
      case quickreport::QRAreaDeletion::kInForm: return QuickReportDeletion::kInForm;
      default: return QuickReportDeletion::kUnknown;
    }
  };
  h.redrawArea = [](QuickReportArea a) { quickreport::RedrawQuickReport(A(a)); };

  // Structure.
  h.reportKind = [](QuickReportArea a) { return quickreport::GetQuickReportKind(A(a)); };
  // A change of kind takes two calls with the same number: the report gets the kind first, then
  // the plug-in is asked for the editor that goes with it.
  h.setReportKind = [](QuickReportArea a, SInt32 kind) {
    quickreport::SetQuickReportKind(A(a), kind);
    A(a).ShowQuickReportEditorForKind(kind);
  };
  h.reportTable = [](QuickReportArea a) { return quickreport::GetQuickReportTable(A(a)); };
  h.setReportTable = [](QuickReportArea a, SInt16 t) { quickreport::SetQuickReportTable(A(a), t); };
  h.columnCount = [](QuickReportArea a) { return quickreport::GetQuickReportColumnCount(A(a)); };
  h.breakCount = [](QuickReportArea a) { return quickreport::GetQuickReportBreakCount(A(a)); };
  h.insertColumn = [](QuickReportArea a, SInt32 position, const std::string& source) {
    quickreport::InsertQuickReportColumn(A(a), position, ToV(source));
  };
  h.deleteColumn = [](QuickReportArea a, SInt32 i) {
    quickreport::DeleteQuickReportColumn(A(a), i);
  };
  h.sortList = [](QuickReportArea a) { return quickreport::GetQuickReportSortList(A(a)); };
  h.setSortList = [](QuickReportArea a, const std::vector<SInt16>& list) {
    quickreport::SetQuickReportSortOrder(A(a), list);
  };

  // Columns and cells.
  h.columnTitle = [](QuickReportArea a, SInt32 i, std::string& out) {
    // The getters that return text share this pattern: the package fills a fresh VText, and its
    // converted bytes replace whatever the caller's string held before.
    VText t;
    quickreport::GetQuickReportColumnTitle(A(a), i, t);
    out = FromV(t);
  };
  h.setColumnTitle = [](QuickReportArea a, SInt32 i, const std::string& t) {
    quickreport::SetQuickReportColumnTitle(A(a), i, ToV(t));
  };
  h.columnSource = [](QuickReportArea a, SInt32 i, std::string& out) {
    VText t;
    quickreport::GetQuickReportColumnSource(A(a), i, t);
    out = FromV(t);
  };
  h.setColumnSource = [](QuickReportArea a, SInt32 i, const std::string& t) {
    quickreport::SetQuickReportColumnSource(A(a), i, ToV(t));
  };
  h.columnHidden = [](QuickReportArea a, SInt32 i) {
    return quickreport::IsQuickReportColumnHidden(A(a), i);
  };
  h.setColumnHidden = [](QuickReportArea a, SInt32 i, bool f) {
    quickreport::SetQuickReportColumnHidden(A(a), i, f);
  };
  h.columnWidth = [](QuickReportArea a, SInt32 i) {
    return quickreport::GetQuickReportColumnWidth(A(a), i);
  };
  h.setColumnWidth = [](QuickReportArea a, SInt32 i, SInt16 w) {
    quickreport::SetQuickReportColumnWidth(A(a), i, w);
  };
  h.repeatValues = [](QuickReportArea a, SInt32 i) {
    return quickreport::GetQuickReportRepeatValues(A(a), i);
  };
  h.setRepeatValues = [](QuickReportArea a, SInt32 i, bool f) {
    quickreport::SetQuickReportRepeatValues(A(a), i, f);
  };
  h.columnFormat = [](QuickReportArea a, SInt32 i, std::string& out) {
    VText t;
    quickreport::GetQuickReportColumnFormat(A(a), i, t);
    out = FromV(t);
  };
  h.setColumnFormat = [](QuickReportArea a, SInt32 i, const std::string& t) {
    quickreport::SetQuickReportColumnFormat(A(a), i, ToV(t));
  };
  h.cellText = [](QuickReportArea a, SInt32 i, SInt32 row, std::string& out) {
    VText t;
    // The row is cut to 16 bits here and in the two flag hooks, while setCellText passes it whole.
    // It must therefore lie between -32768 and 32767: -1 stays -1, but 65537 would arrive as 1.
    quickreport::GetQuickReportBreakText(A(a), i, SInt16(row), t);
    out = FromV(t);
  };
  h.setCellText = [](QuickReportArea a, SInt32 i, SInt32 row, const std::string& t) {
    quickreport::SetQuickReportCellText(A(a), i, row, ToV(t));
  };
  h.cellFlags = [](QuickReportArea a, SInt32 i, SInt32 row) {
    return quickreport::GetQuickReportAggregates(A(a), i, SInt16(row));
  };
  h.setCellFlags = [](QuickReportArea a, SInt32 i, SInt32 row, SInt32 flags) {
    quickreport::SetQuickReportAggregates(A(a), i, SInt16(row), flags);
  };

  // Lines, styles and borders.
  h.lineHidden = [](QuickReportArea a, SInt16 code) {
    return quickreport::IsQuickReportLineHidden(A(a), code);
  };
  h.setLineHidden = [](QuickReportArea a, SInt16 code, bool f) {
    quickreport::SetQuickReportLineHidden(A(a), code, f);
  };
  h.breakSetting = [](QuickReportArea a, SInt16 level) {
    return quickreport::GetQuickReportBreakSpacing(A(a), level);
  };
  h.setBreakSetting = [](QuickReportArea a, SInt16 level, SInt16 v) {
    quickreport::SetQuickReportBreakSpacing(A(a), level, v);
  };
  h.cellStyle = [](QuickReportArea a, SInt32 i, SInt16 code, QuickReportTextStyle* out) {
    quickreport::CQR_FontInfo font;
    // On false the caller's style is left untouched, so it may be read only after a true result.
    if (!quickreport::GetQuickReportCellStyle(A(a), i, code, font)) return false;
    *out = FromFontInfo(font);
    return true;
  };
  h.setCellStyle = [](QuickReportArea a, SInt32 i, SInt16 code, const QuickReportTextStyle& s) {
    quickreport::CQR_FontInfo font;
    // Starts from the cell's present font so that whatever CQR_FontInfo holds beyond the seven
    // copied fields survives the change. If the style cannot be read, nothing is written and the
    // caller is not told.
    if (!quickreport::GetQuickReportCellStyle(A(a), i, code, font)) return;
    // The setter is called only for a different number. Going from font 3, size 9 to font 3, size
    // 12 skips it and changes just the size.
    if (font.fontNumber != s.fontNumber) font.SetFontNumber(s.fontNumber);
    font.fontSize = s.fontSize;
    font.style = s.style;
    font.textColor = s.textColor;
    font.justification = s.justification;
    font.backColor = s.backColor;
    font.altBackColor = s.altBackColor;
    quickreport::SetQuickReportCellStyle(A(a), i, code, font);
  };
  h.setBorders = [](QuickReportArea a, SInt32 i, SInt16 code, SInt32 mask, UInt8 line,
                    SInt32 colour) {
    quickreport::SetQuickReportBorders(A(a), i, code, mask, line, colour);
  };
  h.border = [](QuickReportArea a, SInt32 i, SInt16 code, SInt32 bit, UInt8* line, SInt32* colour) {
    quickreport::GetQuickReportBorders(A(a), i, code, bit, line, colour);
  };

  // Page header and footer.
  h.pageText = [](QuickReportArea a, bool header, SInt16 part, std::string& out) {
    VText t;
    quickreport::GetQuickReportBandText(A(a), header, part, t);
    out = FromV(t);
  };
  h.setPageText = [](QuickReportArea a, bool header, SInt16 part, const std::string& t) {
    quickreport::SetQuickReportBandText(A(a), header, part, ToV(t));
  };
  h.pageTextHeight = [](QuickReportArea a, bool header) {
    return quickreport::GetQuickReportBandHeight(A(a), header);
  };
  h.setPageTextHeight = [](QuickReportArea a, bool header, SInt16 v) {
    quickreport::SetQuickReportBandHeight(A(a), header, v);
  };
  h.pagePicture = [](QuickReportArea a, bool header, SInt32* alignment) {
    // Starts as null, so the caller gets null if the package sets no picture.
    Handle out = nullptr;
    quickreport::GetQuickReportBandPicture(A(a), header, alignment, &out);
    return out;
  };
  h.setPagePicture = [](QuickReportArea a, bool header, SInt32 alignment, Handle picture) {
    quickreport::SetQuickReportBandPicture(A(a), header, alignment, picture);
  };

  // Output and running.
  h.setOutput = [](QuickReportArea a, SInt32 kind, const std::string* document) {
    // A null document and an empty one stay distinct: null is passed on as a null name, an empty
    // string as a pointer to an empty text. The local must outlive the call below, which receives
    // its address.
    const VText name = document != nullptr ? ToV(*document) : VText();
    std::unique_ptr<quickreport::CQR_Output> output = quickreport::NewOutputForDestination(
        A(a).GetDocument(), kind, document != nullptr ? &name : nullptr);
    // With no output made for this kind, the report keeps the output it had and the caller gets
    // false.
    if (!output) return false;
    // Ownership of the new output passes to the package here, so it must not be used afterwards.
    quickreport::SetQuickReportOutput(A(a), std::move(output));
    return true;
  };
  h.outputKind = [](QuickReportArea a) {
    // The package's output kind is translated to a destination number before it is returned, so
    // the two numberings need not agree.
    return quickreport::QRDestinationOfKind(quickreport::GetQuickReportOutputKind(A(a)));
  };
  h.outputDocument = [](QuickReportArea a, std::string& out) {
    VText t;
    quickreport::GetQuickReportDocumentPath(A(a), t);
    out = FromV(t);
  };
  h.htmlTemplate = [](QuickReportArea a, std::string& out) {
    // The template travels as CUniString and not as VText, so in both directions it ends at the
    // first zero byte.
    out = FromUni(quickreport::GetQuickReportTemplate(A(a)));
  };
  h.setHtmlTemplate = [](QuickReportArea a, const std::string& t) {
    quickreport::SetQuickReportTemplate(A(a), ToUni(t));
  };
  h.runReport = [](QuickReportArea a) { quickreport::RunQuickReport(A(a)); };
  h.loadDocument = [](QuickReportArea a, Handle bytes) {
    return quickreport::LoadQuickReportFromHandle(A(a), bytes);
  };
  h.saveDocument = [](QuickReportArea a, Handle bytes) {
    return quickreport::SaveQuickReportToHandle(A(a), bytes);
  };
  h.runReportDocument = [](SInt16 table, const std::string& document) {
    // Needs no area: this overload of RunQuickReport takes the table and the document's name
    // directly.
    quickreport::RunQuickReport(table, ToV(document));
  };

  // The editor.
  h.option = [](QuickReportArea a, SInt32 k) { return quickreport::GetQuickReportOption(A(a), k); };
  h.setOption = [](QuickReportArea a, SInt32 k, SInt32 v) {
    quickreport::SetQuickReportOption(A(a), k, v);
  };
  h.setReportText = [](QuickReportArea a, const std::string& t) {
    // A null area is allowed here and reaches the package as a null pointer. The test has to come
    // first, since A would dereference it.
    quickreport::SetQuickReportCallback(a != nullptr ? &A(a) : nullptr, ToV(t));
  };
  h.selection = [](QuickReportArea a, SInt32* l, SInt32* t, SInt32* r, SInt32* b) {
    quickreport::GetQuickReportSelection(A(a), l, t, r, b);
  };
  h.setSelection = [](QuickReportArea a, SInt32 l, SInt32 t, SInt32 r, SInt32 b) {
    quickreport::SetQuickReportSelection(A(a), l, t, r, b);
  };
  h.partShown = [](QuickReportArea a, SInt32 k) {
    return SInt8(A(a).GetQuickReportElementShown(k));
  };
  h.showPart = [](QuickReportArea a, SInt32 k, SInt32 v) {
    // Any value other than zero shows the part, so 2 or -1 counts the same as 1.
    A(a).SetQuickReportElementShown(k, v != 0);
  };
  h.runEditorCommand = [](QuickReportArea a, SInt32 n) { return A(a).DoCommand(n); };
  // The state byte is the window's enabling flag; the editor keeps no value
  // texts for its commands yet, so the value text is empty.
  h.editorCommandState = [](QuickReportArea a, SInt32 n, std::string* value) {
    // The caller may pass null when it wants only the state. Otherwise the string is cleared so
    // that text from an earlier call does not remain.
    if (value != nullptr) value->clear();
    return UInt8(A(a).IsCommandEnabled(n) ? 1 : 0);
  };
  // The editor does not record the part last clicked yet: none.
  h.takeClickedPart = [](QuickReportArea) { return SInt32(0); };
}

}  // namespace

// The hooks are written in place into the table the commands read, so they take effect at once,
// and a second call just assigns the same ones again.
void InstallQuickReportServices() {
  InstallHooks(language::commands::GetQuickReportHooks());
  plugins::SetBuiltInEntry(plugins::kQuickReportPluginId,
                           &quickreport::package::QuickReportPluginEntry);
}

void RemoveQuickReportServices() {
  // Assigning a fresh table resets all the hooks together, so a hook added to InstallHooks needs
  // no matching line here.
  language::commands::GetQuickReportHooks() = QuickReportHooks{};
  plugins::SetBuiltInEntry(plugins::kQuickReportPluginId, nullptr);
}

}  // namespace app
