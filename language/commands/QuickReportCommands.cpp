/*
 * Binds numbered language commands to quick report areas: each routine turns its command's
 * arguments into calls on one process-wide table of hooks that reach the report document. The
 * common path is to find the area from parameter 1, check the other parameters, raise a language
 * error and leave if one is out of range, and then call a hook. Each hook is tested before it is
 * called, so one that is not installed gives a default answer, an error or no effect. The language
 * counts columns from 1 and the hooks from 0, and the conversion is done here. The routines can be
 * reached by number once RegisterQuickReportCommands has run.
 */
#include "language/commands/QuickReportCommands.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/index/selection/Selection.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/VPointer.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/CommandFamilies.h"
#include "language/core/DisplayTexts.h"
#include "language/core/LangArrays.h"
#include "language/core/LangValue.h"
#include "language/core/RuntimeErrors.h"
#include "language/core/TokensToText.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "shell/ErrorReporting.h"

namespace language::commands {

namespace {

QuickReportHooks& QRHooks() { return GetQuickReportHooks(); }

// Limits of the commands' numbers.
constexpr SInt32 kQRMaxSortEntries = 30;
// Six flag bits, so any combination from 0 to 63 passes the check in QRSetCrossFlags.
constexpr SInt32 kQRMaxCellFlags = 63;
// 791 accepts editor commands from 1 to this number, while 792 has its own lower limit and also
// accepts 0.
constexpr SInt32 kQRMaxEditorCommand = 9999;
constexpr SInt32 kQRMaxEditorCommandState = 3006;
// 795 and 796 number the editor's parts from 1 to this value.
constexpr SInt32 kQRLastEditorPart = 7;
// The cross table's fixed shape.
constexpr SInt16 kQRCrossColumns = 3;
// Used by QRCellRow as the last row of a cross table; the column count above makes 749 refuse to
// delete columns 1 to 3.
constexpr SInt16 kQRCrossRows = 3;
// This is the document's numbering, one below the language's: 738 takes 2 for a cross table and
// stores 1, and 755 adds the 1 back.
constexpr SInt32 kQRCrossKind = 1;
// The output kinds of the language (745, 756).
constexpr SInt32 kQROutputPrinter = 1;
// Also the highest output kind that 745 accepts.
constexpr SInt32 kQROutputHtml = 5;
constexpr SInt32 kQROutputFile = 2;
// The colours whose command values are colours (792).
constexpr SInt32 kQRColourCommands[] = {1002, 1003, 1005};

// Raises the command's error with its name (item n of the command names)
// as the message text. Answers false, for the callers' returns.
bool QRFail(const CommandArgs* args, SInt16 code) {
  Str255 name = {0};
  GetIndString(name, kCommandNameTexts, args->command);
  shell::ReportLanguageError(code, name);
  // The constant false lets a checking function return the failure directly; the void routines
  // cast it away, so that they raise the error and leave in one statement.
  return false;
}

// A numeric parameter: a longint or time as its 32-bit value, any other
// number rounded to the nearest.
SInt32 QRNumber(const CommandArgs* args, SInt16 i) {
  const LangValue* value = ArgumentValue(*args, i);
  // A parameter without a value reads as 0. Where an omitted parameter must differ from a given 0,
  // the caller asks QRGiven first.
  if (value == nullptr) return 0;
  switch (value->type) {
    case kLongintType:
    case kTimeType: return value->longint;
    // Halves go away from zero and values outside the 32-bit range stop at its ends, so 2.5 gives
    // 3 and 1e12 gives 2147483647.
    case kRealType: return RoundToLong(value->real);
    case kIntegerType: return value->integer;
    default: return ParamLong(args, i);
  }
}

// Compares with the number of parameters passed, which tells an omitted parameter from one given
// as 0 or as an empty text.
bool QRGiven(const CommandArgs* args, SInt16 i) { return i >= 1 && i <= args->count; }

// A text parameter (text, alpha or fixed-length string); any other type,
// or none, is empty.
std::string QRText(CommandArgs* args, SInt16 i) {
  const LangValue* value = ArgumentValue(*args, i);
  if (value == nullptr) return {};
  // Both types are Pascal strings: byte 0 holds the length and the characters start at byte 1, so
  // at most 255 bytes are copied.
  if (value->type == kAlphaType || value->type == kFixedStringType)
    return std::string(reinterpret_cast<const char*>(value->string + 1), value->string[0]);
  if (value->type != kTextType) return {};
  // The handle belongs to this function, which must dispose of it on the way out.
  Handle h = GetArgumentTextHandle(*args, i);
  if (h == nullptr) return {};
  // The bytes in a handle have no closing zero, so the length comes from the handle's size. The
  // copy has to be made before the handle is disposed of.
  std::string text(reinterpret_cast<const char*>(*h), size_t(GetHandleSize(h)));
  DisposeHandle(h);
  return text;
}

// Any parameter as text: a number or date by the language's text of it.
std::string QRAnyText(CommandArgs* args, SInt16 i) {
  const LangValue* value = ArgumentValue(*args, i);
  if (value == nullptr) return {};
  // Texts go through QRText because the Str255 used below for other types holds no more than 255
  // characters.
  if (value->type == kTextType || value->type == kAlphaType || value->type == kFixedStringType)
    return QRText(args, i);
  Str255 text = {0};
  ParamText(args, i, text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// A formula parameter: a text, or a pointer, which gives the variable's
// name or the field's reference ("[Table]Field") without the pointer mark.
std::string QRFormula(CommandArgs* args, SInt16 i) {
  const LangValue* value = ArgumentValue(*args, i);
  // Anything but a pointer is read as a plain text, so a number gives an empty formula. What empty
  // means is left to the caller: 737 and 765 keep the present source, 748 raises an error.
  if (value == nullptr || value->type != kPointerType) return QRText(args, i);
  const PointerRecord record = PointerValueRecord(value);
  const SInt16 kind = VPointer(record).GetPointerKind();
  // Pointers of other kinds have no formula to give and count as empty.
  if (kind != kPointerToVariable && kind != kPointerToField) return {};
  Str255 text = {0};
  PointerToText(&record, text, 255);
  std::string s(reinterpret_cast<const char*>(text + 1), text[0]);
  // Skips the pointer mark and blanks in front: a variable's "->total" becomes "total". For a
  // field the text is cut at the bracket instead, so "->[People]Name" becomes "[People]Name".
  const size_t start = s.find_first_not_of("-> ");
  const size_t mark = kind == kPointerToField ? s.find('[') : start;
  // A text without the expected start gives an empty formula, since substr would throw for a
  // position of npos.
  return mark == std::string::npos ? std::string() : s.substr(mark);
}

void QRStoreText(CommandArgs* args, SInt16 i, const std::string& text) {
  SetArgumentTextFromBuffer(*args, i, text.data(), SInt32(text.size()));
}

// The area of parameter 1 in the running process; 9850 when none.
QuickReportArea QRArea(CommandArgs* args) {
  // A null answer has already raised its error, so callers just leave without raising another.
  QuickReportArea area = QRHooks().findArea ? QRHooks().findArea(QRNumber(args, 1)) : nullptr;
  if (area == nullptr) QRFail(args, kErrNoQuickReportArea);
  return area;
}

SInt16 QRColumns(QuickReportArea area) {
  // Without the hook there are 0 columns, which makes every check of the form 1 to the column
  // count fail.
  return QRHooks().columnCount ? QRHooks().columnCount(area) : 0;
}
SInt16 QRBreaks(QuickReportArea area) {
  return QRHooks().breakCount ? QRHooks().breakCount(area) : 0;
}
// An unknown kind (-1) is not the cross table's, so such an area is handled as a list.
bool QRIsCross(QuickReportArea area) { return GetReportKind(area) == kQRCrossKind; }

// The cell rows of the column commands (767, 768): 1 to 3 in a cross
// table, 1 to the break count + 1 in a list, -3 the last one. The
// document's row index, or -1.
SInt32 QRCellRow(QuickReportArea area, SInt32 row) {
  // A list with 2 breaks has 3 rows: 1 gives index 0, 3 and -3 both give index 2, and 0, 4 or -1
  // give -1, which the callers turn into the row error.
  const SInt32 rows = QRIsCross(area) ? kQRCrossRows : QRBreaks(area) + 1;
  if (row == -3) row = rows;
  return row >= 1 && row <= rows ? row - 1 : -1;
}

// A row code of the area commands: 1 to 3 in a cross table (-4 and -5
// too when `pages`), otherwise -5 (or -3) to the break count, never 0.
bool QRRowCodeValid(QuickReportArea area, SInt32 code, bool pages) {
  if (QRIsCross(area)) return (code >= 1 && code <= 3) || (pages && (code == -4 || code == -5));
  // With 2 breaks the codes -3, -2, -1, 1 and 2 pass, and -5 and -4 too when `pages` is set.
  return code != 0 && code >= (pages ? -5 : -3) && code <= QRBreaks(area);
}

// Red and blue change places between the language's colours and the
// document's.
SInt32 QRSwapRedBlue(SInt32 colour) {
  // Works on the unsigned value so that the shifts do not touch a sign bit. The top byte and green
  // stay in place: 0xFF8040 becomes 0x4080FF. Applying it twice restores the colour, so one
  // function serves both directions, and -1, the mark for no colour of its own, maps to itself.
  const UInt32 c = UInt32(colour);
  return SInt32((c & 0xFF00FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu));
}

// The numbers of a numeric array parameter (elements 1 to n); false when
// the parameter is not a real, integer or longint array.
bool QRNumberArray(CommandArgs* args, SInt16 i, std::vector<double>* out) {
  LangValue buffer;
  // The count call also fills the buffer that the loop reads, so it has to come first.
  const SInt32 count = GetNumberArrayArgumentCount(*args, i, &buffer);
  // A negative count means the wrong type. A count of 0 is a valid empty array and leaves the
  // output empty.
  if (count < 0) return false;
  // Language arrays are numbered from 1, so element e lands at vector position e - 1 when the
  // vector starts empty, as it does in 752.
  for (SInt32 e = 1; e <= count; ++e) out->push_back(GetArrayElementAsReal(&buffer, e));
  return true;
}

// A numeric result: a longint when the result slot holds one, else a real.
void QRResult(CommandArgs* args, SInt32 n) { SetNumber(args, n); }

// 742 to 744: the computation flags of document column 2, row `row`.
void QRSetCrossFlags(CommandArgs* args, SInt32 row) {
  QuickReportArea area = QRArea(args);
  if (area == nullptr) return;
  const SInt32 flags = QRNumber(args, 2);
  // The check comes before the hook, so a value outside the range changes nothing in the document.
  if (flags < 0 || flags > kQRMaxCellFlags) return void(QRFail(args, kErrQuickReportRange));
  if (QRHooks().setCellFlags) QRHooks().setCellFlags(area, 2, row, flags);
}

// 759 and 760's common checks: column, row code, attribute.
bool QRStyleCellValid(CommandArgs* args, QuickReportArea area, SInt32 column, SInt32 row,
                      SInt32 attribute) {
  // Row codes below -3 are not tied to a column, so the column test is skipped for them: column 99
  // with row -4 passes here. The next check then limits the code to -5 and up. The order of the
  // three checks decides which error is raised when several values are wrong.
  if (!((column >= 1 && column <= QRColumns(area)) || row < -3))
    return QRFail(args, kErrQuickReportRange);
  if (!QRRowCodeValid(area, row, true)) return QRFail(args, kErrQuickReportRow);
  if (attribute < 1 || attribute > 9) return QRFail(args, kErrQuickReportChoice);
  return true;
}

// 797 and 798's common checks: column and row code.
bool QRBorderCellValid(CommandArgs* args, QuickReportArea area, SInt32 column, SInt32 row) {
  if (column < 1 || column > QRColumns(area)) return QRFail(args, kErrQuickReportRange);
  // Without `pages` the lowest row code is -3, so each accepted cell lies in a real column and the
  // column check above needs no exemption.
  if (!QRRowCodeValid(area, row, false)) return QRFail(args, kErrQuickReportRow);
  return true;
}

// A page text parameter p: 1 or 2; 9852 otherwise.
bool QRPageValid(CommandArgs* args, SInt32 page) {
  return page == 1 || page == 2 ? true : QRFail(args, kErrQuickReportRange);
}

// Bits of the style byte. 759 sets and clears them and 760 tests them, so both depend on the same
// values.
constexpr UInt8 kQRBoldBit = 1, kQRItalicBit = 2, kQRUnderlineBit = 4;

}  // namespace

// The table is created on the first call and the same object is returned from then on. Whoever
// installs hooks writes through this reference, and the commands see the change at their next
// call.
QuickReportHooks& GetQuickReportHooks() {
  static QuickReportHooks hooks;
  return hooks;
}

// Rounds to the nearest longint, halves away from zero, so -2.5 gives -3. Not-a-number gives 0,
// because it compares false with both limits and would otherwise reach the cast.
SInt32 RoundToLong(double value) {
  if (std::isnan(value)) return 0;
  const double r = std::round(value);
  // The limits are tested before the cast, since converting a double outside the target's range is
  // undefined in C++.
  if (r >= double(std::numeric_limits<SInt32>::max())) return std::numeric_limits<SInt32>::max();
  if (r <= double(std::numeric_limits<SInt32>::min())) return std::numeric_limits<SInt32>::min();
  return SInt32(r);
}

// ---- The helpers over the hooks.

SInt32 GetReportKind(QuickReportArea area) {
  // The -1 for an unknown kind becomes 0 in 755, which adds 1 to every kind.
  return QRHooks().reportKind ? QRHooks().reportKind(area) : -1;
}
void SetReportTable(QuickReportArea area, SInt16 table) {
  if (QRHooks().setReportTable) QRHooks().setReportTable(area, table);
}
SInt16 GetReportTable(QuickReportArea area) {
  return QRHooks().reportTable ? QRHooks().reportTable(area) : 0;
}
SInt16 GetBreakSetting(QuickReportArea area, SInt16 level) {
  return QRHooks().breakSetting ? QRHooks().breakSetting(area, level) : 0;
}
void SetBreakSetting(QuickReportArea area, SInt16 level, SInt16 value) {
  if (QRHooks().setBreakSetting) QRHooks().setBreakSetting(area, level, value);
}
QuickReportTextStyle GetCellTextStyle(QuickReportArea area, SInt32 index, SInt16 lineCode) {
  // A default style is returned when no hook fills it in, so 759 and 760 have a complete style to
  // work on in either case.
  QuickReportTextStyle style;
  if (QRHooks().cellStyle) QRHooks().cellStyle(area, index, lineCode, &style);
  return style;
}
void SetCellTextStyle(QuickReportArea area, SInt32 index, SInt16 lineCode,
                      const QuickReportTextStyle& style) {
  if (QRHooks().setCellStyle) QRHooks().setCellStyle(area, index, lineCode, style);
}
// The hooks take a flag for page 1 instead of a page number, here and in the other page helpers.
// Any number but 1 therefore means the second page, and 774 and 775 refuse anything other than 1
// and 2 beforehand.
std::string GetPageText(QuickReportArea area, SInt16 page, SInt16 part) {
  std::string text;
  if (QRHooks().pageText) QRHooks().pageText(area, page == 1, part, text);
  return text;
}
void SetPageText(QuickReportArea area, SInt16 page, SInt16 part, const std::string& text) {
  if (QRHooks().setPageText) QRHooks().setPageText(area, page == 1, part, text);
}
SInt16 GetPageTextHeight(QuickReportArea area, SInt16 page) {
  return QRHooks().pageTextHeight ? QRHooks().pageTextHeight(area, page == 1) : 0;
}
void SetPageTextHeight(QuickReportArea area, SInt16 page, SInt16 height) {
  if (QRHooks().setPageTextHeight) QRHooks().setPageTextHeight(area, page == 1, height);
}
Handle GetPagePicture(QuickReportArea area, SInt16 page, SInt32* alignment) {
  *alignment = 0;
  return QRHooks().pagePicture ? QRHooks().pagePicture(area, page == 1, alignment) : nullptr;
}
void SetPagePicture(QuickReportArea area, SInt16 page, SInt32 alignment, Handle picture) {
  if (QRHooks().setPagePicture) QRHooks().setPagePicture(area, page == 1, alignment, picture);
}
bool GetRowHidden(QuickReportArea area, SInt16 lineCode) {
  return QRHooks().lineHidden && QRHooks().lineHidden(area, lineCode);
}
void SetRowHidden(QuickReportArea area, SInt16 lineCode, bool flag) {
  if (QRHooks().setLineHidden) QRHooks().setLineHidden(area, lineCode, flag);
}
// The four results start at -1, so a caller can pass uninitialised variables and still gets
// defined values when no hook is installed.
void GetSelectedCells(QuickReportArea area, SInt32* left, SInt32* top, SInt32* right,
                      SInt32* bottom) {
  *left = *top = *right = *bottom = -1;
  if (QRHooks().selection) QRHooks().selection(area, left, top, right, bottom);
}
void SelectReportCells(QuickReportArea area, SInt32 left, SInt32 top, SInt32 right, SInt32 bottom) {
  if (QRHooks().setSelection) QRHooks().setSelection(area, left, top, right, bottom);
}
std::string GetColumnSourceText(QuickReportArea area, SInt32 index) {
  std::string text;
  if (QRHooks().columnSource) QRHooks().columnSource(area, index, text);
  return text;
}
SInt32 ReadReportDocument(QuickReportArea area, Handle bytes) {
  // Without a hook this answers an error instead of 0, because 0 would tell 771 that the document
  // had been loaded.
  return QRHooks().loadDocument ? QRHooks().loadDocument(area, bytes) : kErrQuickReportRange;
}
SInt32 WriteReportDocument(QuickReportArea area, Handle bytes) {
  // As with reading, an uninstalled hook counts as a failure, so 770 does not hand out an empty
  // blob as a saved report.
  return QRHooks().saveDocument ? QRHooks().saveDocument(area, bytes) : kErrQuickReportRange;
}
void RedrawReportArea(QuickReportArea area) {
  if (QRHooks().redrawArea) QRHooks().redrawArea(area);
}

// ---- The quick report commands.

void Command735(CommandArgs* args, const CommandConstants&) {
  QRResult(args, QRHooks().newOffscreenArea ? QRHooks().newOffscreenArea() : 0);
}

void Command736(CommandArgs* args, const CommandConstants&) {
  // 736 and 739 do nothing, without an error, for a number naming no area.
  QuickReportArea area = QRHooks().findArea ? QRHooks().findArea(QRNumber(args, 1)) : nullptr;
  // The text goes to the cell at column index 0, row index 1; 739 writes the mirrored cell, column
  // index 1, row index 0.
  if (area != nullptr && QRHooks().setCellText) QRHooks().setCellText(area, 0, 1, QRText(args, 2));
}

// Serves 737, 740 and 741. The command's constant gives the column, already counted from 0, and
// parameter 3 its formula. An empty formula or a column the report does not have leaves the area
// unchanged without an error.
void Command737(CommandArgs* args, const CommandConstants& constants) {
  QuickReportArea area = QRArea(args);
  if (area == nullptr) return;
  const std::string formula = QRFormula(args, 3);
  if (formula.empty()) return;
  const SInt32 column = constants.values[0];
  if (column >= QRColumns(area)) return;
  if (QRHooks().setColumnSource) QRHooks().setColumnSource(area, column, formula);
}

void Command738(CommandArgs* args, const CommandConstants&) {
  QuickReportArea area = QRArea(args);
  if (area == nullptr) return;
  const SInt32 kind = QRNumber(args, 2);
  if (kind != 1 && kind != 2) return void(QRFail(args, kErrQuickReportRange));
  // The document counts kinds from 0: the language's 1, a list, is stored as 0 and 2, a cross
  // table, as 1.
  if (QRHooks().setReportKind) QRHooks().setReportKind(area, kind - 1);
}

void Command739(CommandArgs* args, const CommandConstants&) {
  QuickReportArea area = QRHooks().findArea ? QRHooks().findArea(QRNumber(args, 1)) : nullptr;
  if (area != nullptr && QRHooks().setCellText) QRHooks().setCellText(area, 1, 0, QRText(args, 2));
}

void Command742(CommandArgs* args, const CommandConstants&) { QRSetCrossFlags(args, 0); }
void Command743(CommandArgs* args, const CommandConstants&) { QRSetCrossFlags(args, 1); }
void Command744(CommandArgs* args, const CommandConstants&) { QRSetCrossFlags(args, 2); }

void Command745(CommandArgs* args, const CommandConstants&) {
  QuickReportArea area = QRArea(args);
  if (area == nullptr) return;
  const SInt32 kind = QRNumber(args, 2);
  if (kind < kQROutputPrinter || kind > kQROutputHtml)
    return void(QRFail(args, kErrQuickReportRange));
  // The document of a file or HTML output, "*" for a printer without
  // its dialog.
  const bool named = QRGiven(args, 3);
  // The hook gets a null pointer when parameter 3 was omitted and a string, perhaps empty, when it
  // was given, so it can tell the two apart.
  const std::string document = named ? QRText(args, 3) : std::string();
  // A hook that refuses the setting raises the same error as a kind out of range, and the area is
  // redrawn only after success.
  if (!QRHooks().setOutput || !QRHooks().setOutput(area, kind, named ? &document : nullptr))
    return void(QRFail(args, kErrQuickReportRange));
  RedrawReportArea(area);
}

void Command746(CommandArgs* args, const CommandConstants&) {
  QuickReportArea area = QRArea(args);
  if (area != nullptr && QRHooks().runReport) QRHooks().runReport(area);
}

void Command747(CommandArgs* args, const CommandConstants&) {
  // The result is set before the area is looked up, so it is defined even when the lookup fails.
  QRResult(args, 0);
  QuickReportArea area = QRArea(args);
  if (area != nullptr && QRHooks().takeClickedPart) QRResult(args, QRHooks().takeClickedPart(area));
}

void Command748(CommandArgs* args, const CommandConstants&) {
  QuickReportArea area = QRArea(args);
  if (area == nullptr) return;
  const SInt32 position = QRNumber(args, 2);
  const std::string formula = QRFormula(args, 3);
  // The formula is checked before the kind of report, so an empty one raises an error even in a
  // cross table, where a valid one is ignored.
  if (formula.empty()) return void(QRFail(args, kErrQuickReportRow));
  if (QRIsCross(area)) return;
  // Positions outside the report are moved to its ends. With 4 columns, positions 0 and 1 both
  // insert at index 0, while 5 and 9 both give index 4, which appends.
  const SInt32 index = std::clamp<SInt32>(position - 1, 0, QRColumns(area));
  if (QRHooks().insertColumn) QRHooks().insertColumn(area, index, formula);
}

void Command749(CommandArgs* args, const CommandConstants&) {
  QuickReportArea area = QRArea(args);
  if (area == nullptr) return;
  const SInt32 column = QRNumber(args, 2);
  // The first three columns are the fixed shape of a cross table, so there the lowest column that
  // can be deleted is 4.
  const SInt32 first = QRIsCross(area) ? kQRCrossColumns + 1 : 1;
  if (column < first || column > QRColumns(area)) return void(QRFail(args, kErrQuickReportRange));
  // The sort list loses the column's entries; higher columns move down.
  if (QRHooks().sortList && QRHooks().setSortList) {
    // Entries are column numbers from 1 whose sign holds the direction, so the number is shifted
    // without its sign and the sign is put back. Deleting column 2 turns {3, -2, -4, 1} into {2,
    // -3, 1}.
    std::vector<SInt16> kept;
    for (SInt16 entry : QRHooks().sortList(area)) {
      const SInt32 c = std::abs(SInt32(entry));
      if (c == column) continue;
      const SInt32 moved = c > column ? c - 1 : c;
      kept.push_back(SInt16(entry < 0 ? -moved : moved));
    }
    QRHooks().setSortList(area, kept);
  }
  if (QRHooks().deleteColumn) QRHooks().deleteColumn(area, column - 1);
}

void Command750(CommandArgs* args, const CommandConstants&) {
  QuickReportArea area = QRArea(args);
  if (area != nullptr && QRHooks().setHtmlTemplate)
    QRHooks().setHtmlTemplate(area, QRText(args, 2));
}

void Command751(CommandArgs* args, const CommandConstants&) {
  QuickReportArea area = QRArea(args);
  std::string text;
  if (area != nullptr && QRHooks().htmlTemplate) QRHooks().htmlTemplate(area, text);
  // The result is set on every path, so an unknown area gives an empty text besides its error.
  SetTextResult(args, text.data(), SInt32(text.size()));
}

void Command752(CommandArgs* args, const CommandConstants&) {
  QuickReportArea area = QRArea(args);
  if (area == nullptr) return;
  std::vector<double> columns, directions;
  if (!QRNumberArray(args, 2, &columns)) return void(QRFail(args, kErrQuickReportRange));
  const bool withDirections = QRGiven(args, 3);
  if (withDirections && !QRNumberArray(args, 3, &directions))
    return void(QRFail(args, kErrQuickReportRow));
  // Arrays of different lengths leave the present sort list as it is, without an error.
  if (withDirections && directions.size() != columns.size()) return;
  if (SInt32(columns.size()) > kQRMaxSortEntries) return void(QRFail(args, kErrQuickReportRange));
  const SInt32 count = QRColumns(area);
  // The new list is built aside and handed over at the end, so an invalid element halfway leaves
  // the area's present order untouched.
  std::vector<SInt16> list;
  for (size_t e = 0; e < columns.size(); ++e) {
    // Fractions are cut off, not rounded: 2.9 means column 2, and 0.5 becomes 0 and is refused
    // below.
    SInt32 c = SInt32(std::trunc(columns[e]));
    if (c == 0 || std::abs(c) > count) return void(QRFail(args, kErrQuickReportRange));
    // A negative direction makes the entry negative. Otherwise the sign that came with the column
    // number stands, which is how a single array can carry both column and direction.
    if (withDirections && directions[e] < 0) c = -std::abs(c);
    // A cross table sorts by its first two columns; entries for further existing columns are
    // dropped without an error.
    if (QRIsCross(area) && std::abs(c) > 2) continue;
    list.push_back(SInt16(c));
  }
  if (QRHooks().setSortList) QRHooks().setSortList(area, list);
}

void Command753(CommandArgs* args, const CommandConstants&) {
  QuickReportArea area = QRArea(args);
  if (area == nullptr) return;
  const std::vector<SInt16> list =
      QRHooks().sortList ? QRHooks().sortList(area) : std::vector<SInt16>{};
  const SInt32 n = SInt32(list.size());
  LangValue columns;
  // A nonzero answer means the array could not be prepared, and then nothing is filled in or
  // stored.
  if (!PrepareNumberArrayArgument(*args, 2, n, &columns)) {
    // The signed entries are split over two arrays: {3, -1} gives the columns {3, 1} here and the
    // directions {1, -1} below.
    for (SInt32 e = 0; e < n; ++e)
      SetArrayNumberElement(&columns, e + 1, std::abs(list[size_t(e)]));
    StoreArrayArgument(*args, 2, &columns);
  }
  // An error from the first array ends the command, so a second one is not raised on top of it.
  if (!QRGiven(args, 3) || shell::LanguageErrorCode() != 0) return;
  LangValue directions;
  if (!PrepareNumberArrayArgument(*args, 3, n, &directions)) {
    for (SInt32 e = 0; e < n; ++e)
      SetArrayNumberElement(&directions, e + 1, list[size_t(e)] < 0 ? -1 : 1);
    StoreArrayArgument(*args, 3, &directions);
  }
}

void Command754(CommandArgs* args, const CommandConstants&) {
  // The number goes straight to the hook and not through QRArea, because the hook itself tells an
  // unknown number from an area that belongs to a form, and each has its own error. Without a hook
  // the area counts as unknown.
  const QuickReportDeletion done = QRHooks().deleteArea ? QRHooks().deleteArea(QRNumber(args, 1))
                                                        : QuickReportDeletion::kUnknown;
  if (done == QuickReportDeletion::kUnknown) QRFail(args, kErrNoQuickReportArea);
  if (done == QuickReportDeletion::kInForm) QRFail(args, kErrNotOffscreenArea);
}

void Command755(CommandArgs* args, const CommandConstants&) {
  QuickReportArea area = QRArea(args);
  if (area != nullptr) QRResult(args, GetReportKind(area) + 1);
}

void Command756(CommandArgs* args, const CommandConstants&) {
  QuickReportArea area = QRArea(args);
  if (area == nullptr) return;
  const SInt32 kind = QRHooks().outputKind ? QRHooks().outputKind(area) : 0;
  if (GetArgumentVariable(*args, 2) == nullptr) return;
  SetArgumentLong(*args, 2, kind);
  // The other output kinds have no document to report, so the third variable keeps its old value
  // for them.
  if (!QRGiven(args, 3) || (kind != kQROutputFile && kind != kQROutputHtml)) return;
  if (GetArgumentVariable(*args, 3) == nullptr) return;
  std::string document;
  if (QRHooks().outputDocument) QRHooks().outputDocument(area, document);
  QRStoreText(args, 3, document);
}

void Command764(CommandArgs* args, const CommandConstants&) {
  QuickReportArea area = QRArea(args);
  if (area != nullptr) QRResult(args, QRColumns(area));
}

void Command765(CommandArgs* args, const CommandConstants&) {
  QuickReportArea area = QRArea(args);
  if (area == nullptr) return;
  const SInt32 column = QRNumber(args, 2);
  if (column < 1 || column > QRColumns(area)) return void(QRFail(args, kErrQuickReportRange));
  const SInt32 index = column - 1;
  QuickReportHooks& h = QRHooks();
  // Title, hidden state, repeat setting and format are written on every call, so leaving them out
  // resets them to defaults. The formula and the width are changed only when given.
  if (h.setColumnTitle) h.setColumnTitle(area, index, QRText(args, 3));
  const std::string formula = QRFormula(args, 4);
  if (!formula.empty() && h.setColumnSource) h.setColumnSource(area, index, formula);
  if (h.setColumnHidden) h.setColumnHidden(area, index, QRNumber(args, 5) != 0);
  if (QRGiven(args, 6) && h.setColumnWidth) {
    const SInt32 width = QRNumber(args, 6);
    // Every negative width is stored as -1, and larger ones stop at 32767 so that the narrowing
    // cast cannot wrap: 40000 gives 32767, not a negative number.
    h.setColumnWidth(area, index, width < 0 ? -1 : SInt16(std::min<SInt32>(width, 32767)));
  }
  if (h.setRepeatValues)
    h.setRepeatValues(area, index, !QRGiven(args, 7) || QRNumber(args, 7) != 0);
  if (h.setColumnFormat) h.setColumnFormat(area, index, QRText(args, 8));
  RedrawReportArea(area);
}

void Command766(CommandArgs* args, const CommandConstants&) {
  QuickReportArea area = QRArea(args);
  if (area == nullptr) return;
  const SInt32 column = QRNumber(args, 2);
  if (column < 1 || column > QRColumns(area)) return void(QRFail(args, kErrQuickReportRange));
  const SInt32 index = column - 1;
  QuickReportHooks& h = QRHooks();
  std::string title, format;
  if (h.columnTitle) h.columnTitle(area, index, title);
  if (h.columnFormat) h.columnFormat(area, index, format);
  // Every receiving parameter must be a variable (30 otherwise).
  for (SInt16 i = 3; i <= 8; ++i)
    if (GetArgumentVariable(*args, i) == nullptr) return;
  QRStoreText(args, 3, title);
  QRStoreText(args, 4, GetColumnSourceText(area, index));
  SetArgumentLong(*args, 5, h.columnHidden && h.columnHidden(area, index) ? 1 : 0);
  SetArgumentLong(*args, 6, h.columnWidth ? h.columnWidth(area, index) : 0);
  SetArgumentLong(*args, 7, h.repeatValues && h.repeatValues(area, index) ? 1 : 0);
  // A one-character predefined format reads back as its number.
  if (format.size() == 1 && format[0] >= '1' && format[0] <= '9')
    SetArgumentLong(*args, 8, format[0] - '0');
  else
    QRStoreText(args, 8, format);
}

void Command767(CommandArgs* args, const CommandConstants&) {
  QuickReportArea area = QRArea(args);
  if (area == nullptr) return;
  const SInt32 column = QRNumber(args, 2);
  if (column < 1 || column > QRColumns(area)) return void(QRFail(args, kErrQuickReportRange));
  const SInt32 row = QRCellRow(area, QRNumber(args, 3));
  if (row < 0) return void(QRFail(args, kErrQuickReportRow));
  const LangValue* value = ArgumentValue(*args, 4);
  // The type of parameter 4 decides what is stored: a text sets the cell's text and leaves its
  // flags alone, while any other type is taken as computation flags.
  const bool text = value != nullptr && (value->type == kTextType || value->type == kAlphaType ||
                                         value->type == kFixedStringType);
  if (text) {
    if (QRHooks().setCellText) QRHooks().setCellText(area, column - 1, row, QRText(args, 4));
    return;
  }
  if (QRHooks().setCellFlags) QRHooks().setCellFlags(area, column - 1, row, QRNumber(args, 4));
  // Setting the flags also empties the cell's text, so the cell does not keep an earlier text
  // beside its computation.
  if (QRHooks().setCellText) QRHooks().setCellText(area, column - 1, row, std::string());
}

void Command768(CommandArgs* args, const CommandConstants&) {
  QuickReportArea area = QRArea(args);
  if (area == nullptr) return;
  const SInt32 column = QRNumber(args, 2);
  if (column < 1 || column > QRColumns(area)) return void(QRFail(args, kErrQuickReportRange));
  const SInt32 row = QRCellRow(area, QRNumber(args, 3));
  if (row < 0) return void(QRFail(args, kErrQuickReportRow));
  // Both variables are checked before either is written.
  if (GetArgumentVariable(*args, 4) == nullptr || GetArgumentVariable(*args, 5) == nullptr) return;
  std::string text;
  if (QRHooks().cellText) QRHooks().cellText(area, column - 1, row, text);
  SetArgumentLong(*args, 4, QRHooks().cellFlags ? QRHooks().cellFlags(area, column - 1, row) : 0);
  QRStoreText(args, 5, text);
}

// ---- The area commands.

void Command757(CommandArgs* args, const CommandConstants&) {
  QuickReportArea area = QRArea(args);
  if (area == nullptr) return;
  const SInt32 table = QRNumber(args, 2);
  // Tables are numbered from 1 up to the count in the open structure.
  if (table < 1 || table > OpenTableStructures().Count())
    return void(QRFail(args, kErrQuickReportRange));
  SetReportTable(area, SInt16(table));
  RedrawReportArea(area);
}

void Command758(CommandArgs* args, const CommandConstants&) {
  QuickReportArea area = QRArea(args);
  if (area != nullptr) QRResult(args, GetReportTable(area));
}

void Command759(CommandArgs* args, const CommandConstants&) {
  QuickReportArea area = QRArea(args);
  if (area == nullptr) return;
  const SInt32 column = QRNumber(args, 2), row = QRNumber(args, 3), attribute = QRNumber(args, 4);
  if (!QRStyleCellValid(args, area, column, row, attribute)) return;
  // The whole style is read, one attribute is changed and the whole is written back, so the other
  // attributes of the cell survive.
  QuickReportTextStyle style = GetCellTextStyle(area, column - 1, SInt16(row));
  SInt32 v = QRNumber(args, 5);
  if (attribute == 6 || attribute == 8 || attribute == 9) v = QRSwapRedBlue(v);
  // Any nonzero value sets the bit and 0 clears it, leaving the others alone. With a style of 5,
  // italic on gives 5 | 2 = 7, and bold off gives 5 & ~1 = 4.
  const auto bit = [&](UInt8 mask) {
    style.style = UInt8(v != 0 ? style.style | mask : style.style & ~mask);
  };
  switch (attribute) {
    // Font number and size are stored in 16 bits, so values beyond that range stop at its ends
    // instead of wrapping.
    case 1: style.fontNumber = SInt16(std::clamp<SInt32>(v, -32768, 32767)); break;
    case 2: style.fontSize = SInt16(std::clamp<SInt32>(v, -32768, 32767)); break;
    case 3: bit(kQRBoldBit); break;
    case 4: bit(kQRItalicBit); break;
    case 5: bit(kQRUnderlineBit); break;
    case 6: style.textColor = v; break;
    case 7: {
      // The language's 0 to 3 index the document's codes, and 760 maps them back, so the two
      // tables must change together: 1 is stored as 10 and reads back as 1.
      constexpr SInt16 kJustifications[] = {0, 10, 11, 9};
      // Leaving here skips the write at the end, so the cell's style stays as it was.
      if (v < 0 || v > 3) return void(QRFail(args, kErrQuickReportValue));
      style.justification = kJustifications[v];
      break;
    }
    case 8: style.backColor = v; break;
    // The earlier check leaves 9 as the one attribute that gets here. The value is tested before
    // its colour swap: -5 is stored as -1, and -1 itself passes the swap unchanged, so both store
    // the mark that 760 reports as -1.
    default: style.altBackColor = QRNumber(args, 5) < -1 ? -1 : v; break;
  }
  SetCellTextStyle(area, column - 1, SInt16(row), style);
}

void Command760(CommandArgs* args, const CommandConstants&) {
  // Set first, so that an unknown area or a refused parameter answers -1 and not a plausible
  // attribute value.
  QRResult(args, -1);
  QuickReportArea area = QRArea(args);
  if (area == nullptr) return;
  const SInt32 column = QRNumber(args, 2), row = QRNumber(args, 3), attribute = QRNumber(args, 4);
  if (!QRStyleCellValid(args, area, column, row, attribute)) return;
  const QuickReportTextStyle style = GetCellTextStyle(area, column - 1, SInt16(row));
  SInt32 v = 0;
  switch (attribute) {
    case 1: v = style.fontNumber; break;
    case 2: v = style.fontSize; break;
    case 3: v = (style.style & kQRBoldBit) != 0; break;
    case 4: v = (style.style & kQRItalicBit) != 0; break;
    case 5: v = (style.style & kQRUnderlineBit) != 0; break;
    case 6: v = QRSwapRedBlue(style.textColor); break;
    case 7:
      // The reverse of the table in 759; a code outside that table reads as 0.
      v = style.justification == 10   ? 1
          : style.justification == 11 ? 2
          : style.justification == 9  ? 3
                                      : 0;
      break;
    case 8: v = QRSwapRedBlue(style.backColor); break;
    default: v = style.altBackColor == -1 ? -1 : QRSwapRedBlue(style.altBackColor); break;
  }
  QRResult(args, v);
}

void Command761(CommandArgs* args, const CommandConstants&) {
  QuickReportArea area = QRArea(args);
  if (area == nullptr) return;
  const SInt32 level = QRNumber(args, 2);
  if (level < 1 || level > QRBreaks(area)) return void(QRFail(args, kErrQuickReportRange));
  // The level is within the break count by now, and the value is limited to 16 bits because the
  // setting is stored as a short.
  SetBreakSetting(area, SInt16(level),
                  SInt16(std::clamp<SInt32>(QRNumber(args, 3), -32768, 32767)));
}

void Command762(CommandArgs* args, const CommandConstants&) {
  QuickReportArea area = QRArea(args);
  if (area == nullptr) return;
  const SInt32 level = QRNumber(args, 2);
  if (level < 1 || level > QRBreaks(area)) return void(QRFail(args, kErrQuickReportRange));
  if (GetArgumentVariable(*args, 3) == nullptr) return;
  SetArgumentLong(*args, 3, GetBreakSetting(area, SInt16(level)));
}

void Command763(CommandArgs* args, const CommandConstants&) {
  QuickReportArea area = QRArea(args);
  if (area == nullptr) return;
  const SInt32 row = QRNumber(args, 2);
  // Uses the same range for both kinds of report, -3 to the break count without 0, unlike
  // QRRowCodeValid with its fixed rows for a cross table.
  if (row == 0 || row < -3 || row > QRBreaks(area)) return void(QRFail(args, kErrQuickReportRange));
  SetRowHidden(area, SInt16(row), ParamFlag(args, 3));
  RedrawReportArea(area);
}

void Command769(CommandArgs* args, const CommandConstants&) {
  QuickReportArea area = QRArea(args);
  if (area == nullptr) return;
  const SInt32 row = QRNumber(args, 2);
  if (row == 0 || row < -3 || row > QRBreaks(area)) return void(QRFail(args, kErrQuickReportRange));
  QRResult(args, GetRowHidden(area, SInt16(row)) ? 1 : 0);
}

void Command770(CommandArgs* args, const CommandConstants&) {
  QuickReportArea area = QRArea(args);
  if (area == nullptr) return;
  Handle bytes = NewHandle(0);
  if (bytes == nullptr) return ReportMemoryFailure(kErrQuickReportRange);
  const SInt32 error = WriteReportDocument(area, bytes);
  if (error != 0) {
    // On failure the handle is still this routine's to release, and parameter 2 keeps its former
    // value. After success it is handed to the argument and not disposed of here.
    DisposeHandle(bytes);
    return void(QRFail(args, SInt16(std::clamp<SInt32>(error, -32768, 32767))));
  }
  SetArgumentHandle(*args, 2, bytes, kBlobType);
  RedrawReportArea(area);
}

void Command771(CommandArgs* args, const CommandConstants&) {
  QuickReportArea area = QRArea(args);
  if (area == nullptr) return;
  LangValue buffer;
  Handle bytes = GetArgumentHandle(*args, 2, kBlobType, &buffer);
  // A null handle can mean an empty blob or a parameter of another type. The first goes on with an
  // empty handle, so that the loader judges it; the second is an error.
  if (bytes == nullptr) {
    const LangValue* value = ArgumentValue(*args, 2);
    if (value == nullptr || value->type != kBlobType)
      return void(QRFail(args, kErrQuickReportRange));
  }
  // A damaged document is reported, never taken for a loaded one.
  Handle empty = bytes == nullptr ? NewHandle(0) : nullptr;
  const SInt32 error = ReadReportDocument(area, bytes != nullptr ? bytes : empty);
  if (empty != nullptr) DisposeHandle(empty);
  // The area is redrawn after a failed load as well, so that it shows whatever the document now
  // holds.
  if (error != 0) QRFail(args, SInt16(std::clamp<SInt32>(error, -32768, 32767)));
  RedrawReportArea(area);
}

void Command772(CommandArgs* args, const CommandConstants&) {
  QuickReportArea area = QRArea(args);
  if (area == nullptr) return;
  const SInt32 setting = QRNumber(args, 2), value = QRNumber(args, 3);
  if (setting != 1 && setting != 2) return void(QRFail(args, kErrQuickReportRange));
  if (!QRHooks().setOption) return;
  // Setting 1 is a switch, so any nonzero value is stored as 1. For setting 2, values outside 0 to
  // 2 are ignored without an error.
  if (setting == 1) QRHooks().setOption(area, 1, value != 0 ? 1 : 0);
  if (setting == 2 && value >= 0 && value <= 2) QRHooks().setOption(area, 2, value);
}

void Command773(CommandArgs* args, const CommandConstants&) {
  QRResult(args, -1);
  QuickReportArea area = QRArea(args);
  if (area == nullptr) return;
  const SInt32 setting = QRNumber(args, 2);
  if (setting != 1 && setting != 2) return void(QRFail(args, kErrQuickReportRange));
  if (QRHooks().option) QRResult(args, QRHooks().option(area, setting));
}

void Command774(CommandArgs* args, const CommandConstants&) {
  QuickReportArea area = QRArea(args);
  if (area == nullptr) return;
  const SInt32 page = QRNumber(args, 2);
  if (!QRPageValid(args, page)) return;
  // All three parts are written each time, so an omitted text clears its part.
  for (SInt16 part = 0; part < 3; ++part)
    SetPageText(area, SInt16(page), part, QRText(args, SInt16(3 + part)));
  SetPageTextHeight(area, SInt16(page), SInt16(std::clamp<SInt32>(QRNumber(args, 6), 0, 32767)));
  // With fewer than 7 parameters the page keeps its present picture.
  if (args->count < 7) return;
  LangValue buffer;
  Handle picture = GetArgumentHandle(*args, 7, kPictureType, &buffer);
  // The document counts alignments from 0, so 1 is taken off, and 775 adds it again. An omitted
  // alignment is stored as 1, the same as passing 2.
  const SInt32 alignment = QRGiven(args, 8) ? QRNumber(args, 8) - 1 : 1;
  SetPagePicture(area, SInt16(page), alignment,
                 picture != nullptr && GetHandleSize(picture) > 0 ? picture : nullptr);
}

void Command775(CommandArgs* args, const CommandConstants&) {
  QuickReportArea area = QRArea(args);
  if (area == nullptr) return;
  const SInt32 page = QRNumber(args, 2);
  if (!QRPageValid(args, page)) return;
  // Unlike 766, this writes as it goes and stops at the first parameter that was omitted or is not
  // a variable; the ones before it have their values by then.
  for (SInt16 part = 0; part < 3; ++part) {
    const SInt16 i = SInt16(3 + part);
    if (!QRGiven(args, i)) return;
    if (GetArgumentVariable(*args, i) == nullptr) return;
    QRStoreText(args, i, GetPageText(area, SInt16(page), part));
  }
  if (!QRGiven(args, 6) || GetArgumentVariable(*args, 6) == nullptr) return;
  SetArgumentLong(*args, 6, GetPageTextHeight(area, SInt16(page)));
  if (!QRGiven(args, 7) || GetArgumentVariable(*args, 7) == nullptr) return;
  SInt32 alignment = 0;
  Handle picture = GetPagePicture(area, SInt16(page), &alignment);
  // A page without a picture gives the variable an empty picture handle, so an earlier picture
  // does not remain in it.
  if (picture == nullptr) picture = NewHandle(0);
  SetArgumentHandle(*args, 7, picture, kPictureType);
  if (!QRGiven(args, 8) || GetArgumentVariable(*args, 8) == nullptr) return;
  SetArgumentLong(*args, 8, alignment + 1);
}

void Command776(CommandArgs* args, const CommandConstants&) {
  QRResult(args, -1);
  QuickReportArea area = QRArea(args);
  if (area == nullptr) return;
  // Parameter 2 may be of any type, as a number or date is compared by its text.
  const std::string text = QRAnyText(args, 2);
  SInt32 found = -1;
  // The search runs from the last column to the first and stops at the first exact match, so the
  // highest of several equal columns is answered: with sources A, B, A, looking for A gives 3.
  for (SInt32 c = QRColumns(area); c >= 1 && found < 0; --c)
    if (GetColumnSourceText(area, c - 1) == text) found = c;
  QRResult(args, found);
}

void Command790(CommandArgs* args, const CommandConstants&) {
  QuickReportArea area = nullptr;
  // Area number 0 is accepted and passes a null area to the hook; any other number has to name an
  // existing area.
  if (QRNumber(args, 1) != 0 && (area = QRArea(args)) == nullptr) return;
  if (QRHooks().setReportText) QRHooks().setReportText(area, QRText(args, 2));
}

void Command791(CommandArgs* args, const CommandConstants&) {
  QuickReportArea area = QRArea(args);
  if (area == nullptr) return;
  const SInt32 command = QRNumber(args, 2);
  // The range is tested before the hook runs, so the hook gets no number outside it. A refusal by
  // the hook raises the same error as a number out of range.
  const bool taken = command >= 1 && command <= kQRMaxEditorCommand && QRHooks().runEditorCommand &&
                     QRHooks().runEditorCommand(area, command);
  if (!taken) QRFail(args, kErrQuickReportRange);
}

void Command792(CommandArgs* args, const CommandConstants&) {
  QRResult(args, 0);
  QuickReportArea area = QRArea(args);
  if (area == nullptr) return;
  const SInt32 command = QRNumber(args, 2);
  if (command < 0 || command > kQRMaxEditorCommandState)
    return void(QRFail(args, kErrQuickReportRange));
  std::string value;
  const bool withValue = args->count == 3;
  // A null pointer tells the hook that the caller did not ask for the command's value.
  const UInt8 state =
      QRHooks().editorCommandState
          ? QRHooks().editorCommandState(area, command, withValue ? &value : nullptr)
          : 0;
  // The state is stored before parameter 3 is checked, so it is answered even when that parameter
  // cannot receive a value.
  QRResult(args, state);
  if (!withValue || GetArgumentVariable(*args, 3) == nullptr) return;
  if (std::find(std::begin(kQRColourCommands), std::end(kQRColourCommands), command) !=
      std::end(kQRColourCommands)) {
    char* end = nullptr;
    const long colour = std::strtol(value.c_str(), &end, 10);
    // When no digits could be read the pointer has not moved, and the text is passed on unchanged.
    // Otherwise the colour is swapped and written as decimal again: "255" becomes "16711680".
    if (end != value.c_str()) value = std::to_string(QRSwapRedBlue(SInt32(colour)));
  }
  QRStoreText(args, 3, value);
}

void Command793(CommandArgs* args, const CommandConstants&) {
  QuickReportArea area = QRArea(args);
  if (area == nullptr) return;
  for (SInt16 i = 2; i <= 5; ++i)
    if (GetArgumentVariable(*args, i) == nullptr) return;
  SInt32 cells[4];
  GetSelectedCells(area, &cells[0], &cells[1], &cells[2], &cells[3]);
  // The order left, top, right, bottom matches parameters 2 to 5 here and in 794, so a selection
  // read by one can be set by the other.
  for (SInt16 i = 0; i < 4; ++i) SetArgumentLong(*args, SInt16(i + 2), cells[i]);
}

void Command794(CommandArgs* args, const CommandConstants&) {
  QuickReportArea area = QRArea(args);
  if (area == nullptr) return;
  const SInt32 left = QRNumber(args, 2), top = QRNumber(args, 3);
  // A range needs both far corners; with fewer than 5 parameters the single cell at left and top
  // is selected.
  const bool range = args->count >= 5;
  const SInt32 right = range ? QRNumber(args, 4) : left;
  const SInt32 bottom = range ? QRNumber(args, 5) : top;
  SelectReportCells(area, left, top, right, bottom);
  RedrawReportArea(area);
}

void Command795(CommandArgs* args, const CommandConstants&) {
  QRResult(args, -1);
  QuickReportArea area = QRArea(args);
  if (area == nullptr) return;
  const SInt32 part = QRNumber(args, 2);
  if (part < 1 || part > kQRLastEditorPart) return void(QRFail(args, kErrQuickReportRange));
  if (QRHooks().partShown) QRResult(args, QRHooks().partShown(area, part));
}

void Command796(CommandArgs* args, const CommandConstants&) {
  QuickReportArea area = QRArea(args);
  if (area == nullptr) return;
  const SInt32 part = QRNumber(args, 2);
  if (part < 1 || part > kQRLastEditorPart) return void(QRFail(args, kErrQuickReportRange));
  if (QRHooks().showPart) QRHooks().showPart(area, part, QRNumber(args, 3));
}

void Command797(CommandArgs* args, const CommandConstants&) {
  QuickReportArea area = QRArea(args);
  if (area == nullptr) return;
  const SInt32 column = QRNumber(args, 2), row = QRNumber(args, 3);
  if (!QRBorderCellValid(args, area, column, row)) return;
  const SInt32 mask = QRNumber(args, 4), line = QRNumber(args, 5);
  // Several of the six border bits may be set in one call, but not none; 798 in contrast reads a
  // single border at a time.
  if (mask < 1 || mask > 63) return void(QRFail(args, kErrQuickReportChoice));
  if (line < 0 || line > 4) return void(QRFail(args, kErrQuickReportValue));
  // An omitted colour is passed as -1, the value that 798 returns unswapped.
  const SInt32 colour = QRGiven(args, 6) ? QRSwapRedBlue(QRNumber(args, 6)) : -1;
  if (QRHooks().setBorders)
    QRHooks().setBorders(area, column - 1, SInt16(row), mask, UInt8(line), colour);
}

void Command798(CommandArgs* args, const CommandConstants&) {
  QuickReportArea area = QRArea(args);
  if (area == nullptr) return;
  const SInt32 column = QRNumber(args, 2), row = QRNumber(args, 3);
  if (!QRBorderCellValid(args, area, column, row)) return;
  const SInt32 bit = QRNumber(args, 4);
  // Exactly one bit may be set. Taking 1 off flips the lowest set bit and those below it, so 4 & 3
  // is 0 and passes, while 6 & 5 is 4 and is refused.
  if (bit < 1 || bit > 32 || (bit & (bit - 1)) != 0)
    return void(QRFail(args, kErrQuickReportChoice));
  if (GetArgumentVariable(*args, 5) == nullptr) return;
  const bool withColour = args->count >= 6;
  // Both variables are checked before the border is read, so the command writes all its results or
  // none.
  if (withColour && GetArgumentVariable(*args, 6) == nullptr) return;
  // These starting values are what the caller receives when no hook fills them in.
  UInt8 line = 1;
  SInt32 colour = 0;
  if (QRHooks().border) QRHooks().border(area, column - 1, SInt16(row), bit, &line, &colour);
  SetArgumentLong(*args, 5, line);
  if (withColour) SetArgumentLong(*args, 6, colour == -1 ? -1 : QRSwapRedBlue(colour));
}

// ---- QUICK REPORT and CHECK EMPTY SELECTION.

void Command197(CommandArgs* args, const CommandConstants& constants) {
  constexpr SInt32 kCheckEmptySelection = 2;
  // OK is cleared first, so that every early return below leaves it at 0.
  SetOK(0);
  SInt16 next = 1;
  // Moves `next` past the table parameter when there is one, which is why the later parameters are
  // read through it and not by a fixed number.
  const SInt16 table = LeadingTable(args, &next);
  if (table == 0) return;
  // One routine serves two commands, and the constant tells which is running. The check raises its
  // error when the table's selection holds records and otherwise does nothing more.
  if (constants.values[0] == kCheckEmptySelection) {
    if (SelectionCount(table) > 0) RaiseArgumentError(kErrSelectionNotEmpty);
    return;
  }
  // A stored document runs without a dialog; `*` names no document (the
  // editor it would open has no window in the server).
  if (OperatorMarker(args, next) == kAsteriskMarker) return;
  const std::string document = QRText(args, next);
  if (QRHooks().runReportDocument) QRHooks().runReportDocument(table, document);
}

// Ties each command number to its routine, so it has to run before the language can call them.
// Some numbers share a routine and differ by their constants: 740 and 741 use Command737, and 216
// uses Command197. A new command needs a line in this table as well as its function.
void RegisterQuickReportCommands() {
  const struct {
    SInt16 number;
    CommandRoutine routine;
  } routines[] = {
      {735, Command735}, {736, Command736}, {737, Command737}, {738, Command738}, {739, Command739},
      {740, Command737}, {741, Command737}, {742, Command742}, {743, Command743}, {744, Command744},
      {745, Command745}, {746, Command746}, {747, Command747}, {748, Command748}, {749, Command749},
      {750, Command750}, {751, Command751}, {752, Command752}, {753, Command753}, {754, Command754},
      {755, Command755}, {756, Command756}, {757, Command757}, {758, Command758}, {759, Command759},
      {760, Command760}, {761, Command761}, {762, Command762}, {763, Command763}, {764, Command764},
      {765, Command765}, {766, Command766}, {767, Command767}, {768, Command768}, {769, Command769},
      {770, Command770}, {771, Command771}, {772, Command772}, {773, Command773}, {774, Command774},
      {775, Command775}, {776, Command776}, {790, Command790}, {791, Command791}, {792, Command792},
      {793, Command793}, {794, Command794}, {795, Command795}, {796, Command796}, {797, Command797},
      {798, Command798}, {197, Command197}, {216, Command197},
  };
  for (const auto& r : routines) RegisterCommandRoutine(r.number, r.routine);
}

}  // namespace language::commands
