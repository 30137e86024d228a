/*
 * Carries out the print option commands: setting and reading options, listing papers and printers,
 * and choosing the printer. Commands 733 and 734 keep the text, flag and byte options in memory
 * and hand the others to SetPrintOption and GetPrintOption, which work on the session's default
 * print record. Changes to settings or page format are made in place, validated, and undone from a
 * copy if refused. Paper names and sizes are parsed from a resource named after the record's
 * printer id. A PrintSessionHold spans the work on the record, and results are reported through OK
 * or, for a variable of the wrong type, a language error.
 */
#include "language/commands/PrintOptionCommands.h"

#include <iconv.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/system/HandleUtilities.h"
#include "framework/system/PathConversions.h"
#include "framework/system/PrintRecords.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/CommandFamilies.h"
#include "language/commands/CommandPaths.h"
#include "language/core/LangArrays.h"
#include "language/core/LangValue.h"
#include "language/core/VariableAccess.h"
#include "language/core/VariableRef.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/TextEncoding.h"
#include "platform/draw/Printing.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace language::commands {

namespace {

// Runtime errors of variables of the wrong type.
enum : SInt16 {
  kErrNumericVariable = 7,
  kErrTextVariable = 8,
  kErrTextArrayVariable = 61,
};
// STR# 91: "An array or a list cannot be enlarged."
constexpr SInt16 kPrintListFillingItem = 62;

// The first parameter of 733 and 734. A number without an entry, such as 5, reaches the default
// branches and sets OK to 0.
enum PrintOption : SInt32 {
  kOptionPaper = 1,
  kOptionOrientation = 2,
  kOptionScale = 3,
  kOptionCopies = 4,
  kOptionFirstPage = 6,
  kOptionLastPage = 7,
  kOptionColorMode = 8,
  kOptionDestination = 9,
  kOptionText = 12,
  kOptionFlag = 13,
  kOptionByte = 14,
};

// The language's colour modes (1 to 5) and the Printing Manager's, by index.
constexpr PMColorMode kColorModes[] = {kPMBlackAndWhite, kPMColor, kPMDuotone, kPMSpecialColor,
                                       kPMGray};

// One state for the whole program, while the byte option is kept in each process's own record.
PrintOptionState gPrintOptions;

// The reference points into the handle's block, so use it at once and do not keep it across calls
// that could resize or free the record. The record must not be null.
PrintRecordFields& PrintFieldsOf(PrintRecord record) {
  return *reinterpret_cast<PrintRecordFields*>(*record);
}

// The program's print record with its objects present, or null.
PrintRecord ProgramRecord() {
  PrintRecord record = PrintingSession().defaultRecord;
  if (record) EnsurePrintObjects(record);
  // Both objects are required, so the routines that receive this record pass them to the Printing
  // Manager without testing them again.
  return record && GetPrintRecordSettings(record) && GetPrintRecordPageFormat(record) ? record
                                                                                      : nullptr;
}

// The program's session for the length of a command.
class PrintSessionHold {
 public:
  PrintSessionHold() { RetainPrintSession(); }
  ~PrintSessionHold() { ReleasePrintSession(); }
  // A copy would release the session a second time.
  PrintSessionHold(const PrintSessionHold&) = delete;
  PrintSessionHold& operator=(const PrintSessionHold&) = delete;
};

// Does nothing when there is no current process.
void MarkPrintSettingsChanged() {
  if (shell::taskuser* process = shell::CurrentProcessRecord()) process->printSettingsChosen = 1;
}

// A change of the record's print settings through `change`: put back when
// the Printing Manager refuses it or the settings would not print, so that
// validating the record never replaces them by the defaults.
template <class Change>
bool ChangeSettings(PrintRecord record, Change change) {
  PMPrintSettings settings = GetPrintRecordSettings(record);
  PMPrintSettings saved = nullptr;
  // Without a complete copy there is no way back, so the change is not even tried. The copy can
  // exist although filling it failed, hence the test before its release.
  if (PMCreatePrintSettings(&saved) != noErr || PMCopyPrintSettings(settings, saved) != noErr) {
    if (saved) IgnoreStatus(PMRelease(saved), "a copy of our own");
    return false;
  }
  // `change` may fail halfway, for instance after the page range was widened; the copy back below
  // undoes that part too.
  OSStatus err = change(settings);
  Boolean adjusted = false;
  if (err == noErr)
    err = PMSessionValidatePrintSettings(PrintingSession().session, settings, &adjusted);
  // Copies the old contents into the same settings object instead of swapping objects, so the
  // record keeps the object it had.
  if (err != noErr) IgnoreStatus(PMCopyPrintSettings(saved, settings), "two live objects");
  IgnoreStatus(PMRelease(saved), "a copy of our own");
  if (err != noErr) return false;
  IgnoreStatus(ValidatePrintRecordNow(record), "a live record");
  // Validation adjusting the record leaves the change standing.
  ValidatePrintRecord(record);
  return true;
}

// The page format's counterpart of ChangeSettings, with the same steps: copy, change, validate,
// then restore or keep. Paper, orientation and scale go through it.
template <class Change>
bool ChangePageFormat(PrintRecord record, Change change) {
  PMPageFormat format = GetPrintRecordPageFormat(record);
  PMPageFormat saved = nullptr;
  if (PMCreatePageFormat(&saved) != noErr || PMCopyPageFormat(format, saved) != noErr) {
    if (saved) IgnoreStatus(PMRelease(saved), "a copy of our own");
    return false;
  }
  OSStatus err = change(format);
  Boolean adjusted = false;
  if (err == noErr) err = PMSessionValidatePageFormat(PrintingSession().session, format, &adjusted);
  if (err != noErr) IgnoreStatus(PMCopyPageFormat(saved, format), "two live objects");
  IgnoreStatus(PMRelease(saved), "a copy of our own");
  if (err != noErr) return false;
  IgnoreStatus(ValidatePrintRecordNow(record), "a live record");
  // Validation adjusting the record leaves the change standing.
  ValidatePrintRecord(record);
  return true;
}

// Cuts to 255 bytes, the most a length byte can tell: a text of 300 bytes is stored with length
// 255 and loses its last 45.
void ToPrintPascal(std::string_view text, Str255 out) {
  const size_t n = std::min<size_t>(text.size(), 255);
  out[0] = UInt8(n);
  std::memcpy(out + 1, text.data(), n);
}

// Built from the length byte, so a zero byte within the text does not end it.
std::string PrintParamText(const CommandArgs* args, SInt16 i) {
  Str255 text;
  ParamText(args, i, text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

std::string PrintTextInMacRoman(CFStringRef text) {
  if (!text) return {};
  // Three UTF-8 bytes per UTF-16 unit are enough, since a surrogate pair takes four bytes for two
  // units. With the terminating zero, 10 units reserve 31 bytes.
  std::string utf8(size_t(CFStringGetLength(text)) * 3 + 1, '\0');
  if (!CFStringGetCString(text, utf8.data(), CFIndex(utf8.size()), kCFStringEncodingUTF8))
    return {};
  // Drops the unused rest of the buffer, which would otherwise stay in the string as zero bytes.
  utf8.resize(std::strlen(utf8.c_str()));
  std::string roman;
  // A character without a Mac Roman byte becomes '?': the name stays readable.
  static_cast<void>(Utf8ToMacRoman(utf8, &roman));
  return roman;
}

// Whether variable parameter i may take a number (7 raised otherwise) or a
// text (8). An untyped variable takes either.
bool OptionVariableTakes(CommandArgs* args, SInt16 i, bool numeric) {
  // A missing parameter fails without raising an error.
  if (i > args->count) return false;
  const UInt8 type = GetArgumentType(*args, i);
  const bool fits = type == kUndefinedType ||
                    (numeric ? type == kRealType || type == kIntegerType || type == kLongintType
                             : type == kTextType || type == kAlphaType || type == kFixedStringType);
  if (!fits) RaiseLineError(numeric ? kErrNumericVariable : kErrTextVariable);
  // An error that already stands also counts as a refusal, so nothing is written after it.
  return fits && shell::LanguageErrorCode() == 0;
}

bool StoreOptionNumber(CommandArgs* args, SInt16 i, SInt32 n) {
  if (!OptionVariableTakes(args, i, true)) return false;
  SetArgumentLong(*args, i, n);
  // The assignment itself can raise an error, so the state is looked at once more.
  return shell::LanguageErrorCode() == 0;
}

// Texts over 255 bytes are cut by ToPrintPascal before they are stored.
bool StoreOptionText(CommandArgs* args, SInt16 i, std::string_view text) {
  if (!OptionVariableTakes(args, i, false)) return false;
  Str255 s;
  ToPrintPascal(text, s);
  SetArgumentText(*args, i, s);
  return shell::LanguageErrorCode() == 0;
}

// Everything that can be refused is checked before the record is touched, so a false return leaves
// the old destination in place.
bool SetDestination(PrintRecord record, CommandArgs* args) {
  const SInt32 kind = ParamLong(args, 2);
  if (kind < kPrintDestinationPrinter || kind > kPrintDestinationFax) return false;
  // Stays null without a third parameter, which clears a path set earlier.
  CFStringRef path = nullptr;
  if (args->count >= 3) {
    // A method's path, as every command takes one: a bare name lies in the
    // database's folder.
    FSSpec spec{};
    const OSErr err = ResolveCommandPath(PrintParamText(args, 3), &spec);
    // A file that does not exist yet is accepted, since the job will create it; the path must
    // still have given a file name.
    if (err != noErr && !(err == fnfErr && spec.name[0] != 0)) return false;
    std::string colonPath;
    FSRef file;
    if (!FSSpecToHFSPath(spec, &colonPath) || FSMakeRefFromColonPath(colonPath, &file) != noErr)
      return false;
    // A job never writes over the database's own files.
    const platform::draw::PrintingPlaceHooks& places = platform::draw::PrintingPlaces();
    if (places.isProtectedFile && places.isProtectedFile(file)) return false;
    path =
        CFStringCreateWithCString(nullptr, FSRefGetColonPath(file).c_str(), kCFStringEncodingUTF8);
    if (!path) return false;
  }
  // The path first: clearing it clears the record's "destination set".
  IgnoreStatus(SetPrintDestinationPath(record, path), "a live record");
  IgnoreStatus(SetPrintDestinationKind(record, kind), "a live record");
  // Gives up the reference created above, once the record has been given the path.
  if (path) CFRelease(path);
  return true;
}

// With three parameters the paper is given as width and height; with two, the second is a name
// looked up in the printer's paper list.
bool SetPaper(PrintRecord record, CommandArgs* args) {
  SInt32 width = 0, height = 0;
  if (args->count >= 3) {
    width = ParamLong(args, 2);
    height = ParamLong(args, 3);
  } else {
    std::vector<PaperEntry> papers;
    SInt16 w = 0, h = 0;
    if (ReadPaperList(&papers) != noErr ||
        !PaperSizeByName(papers, PrintParamText(args, 2), &w, &h))
      return false;
    width = w;
    height = h;
  }
  // PMRect runs top, left, bottom, right, so the height comes before the width: 595 by 842 becomes
  // {0, 0, 842, 595}.
  const PMRect paper{0, 0, double(height), double(width)};
  return ChangePageFormat(
      record, [&](PMPageFormat format) { return PMSetUnadjustedPaperRect(format, &paper); });
}

// SET PRINT OPTION's work; false sets OK to 0.
bool SetPrintOption(PrintRecord record, SInt32 option, CommandArgs* args) {
  // Read for every option; SetPaper and SetDestination read their parameters again in the form
  // they need.
  const SInt32 value = ParamLong(args, 2);
  switch (option) {
    case kOptionPaper: return SetPaper(record, args);
    case kOptionOrientation:
      if (value != 1 && value != 2) return false;
      return ChangePageFormat(record, [&](PMPageFormat format) {
        return PMSetOrientation(format, value == 1 ? kPMPortrait : kPMLandscape, false);
      });
    case kOptionScale:
      return ChangePageFormat(
          record, [&](PMPageFormat format) { return PMSetScale(format, double(value)); });
    case kOptionFirstPage:
    case kOptionLastPage:
      // A last page of -1 is all pages, as the Printing Manager reads it.
      if (value < 1 && !(option == kOptionLastPage && value == -1)) return false;
      return ChangeSettings(record, [&](PMPrintSettings settings) {
        // The allowed range is opened to all pages first, because the Printing Manager checks a
        // first or last page against the range in force, which an earlier setting could have
        // narrowed. An error here ends the change and ChangeSettings restores the old settings.
        if (OSStatus err = PMSetPageRange(settings, 1, kPMPrintAllPages)) return err;
        return option == kOptionFirstPage ? PMSetFirstPage(settings, UInt32(value), false)
                                          : PMSetLastPage(settings, UInt32(value), false);
      });
    case kOptionColorMode:
      if (value < 1 || value > 5) return false;
      return ChangeSettings(record, [&](PMPrintSettings settings) {
        // The check above keeps the index in the table: mode 1 reads entry 0, mode 5 entry 4.
        return PMSetColorMode(settings, kColorModes[value - 1]);
      });
    case kOptionDestination: return SetDestination(record, args);
    default: return false;
  }
}

// Answers two numbers or one name, depending on how many variables were passed.
bool GetPaper(PrintRecord record, CommandArgs* args) {
  PMRect paper{};
  if (PMGetUnadjustedPaperRect(GetPrintRecordPageFormat(record), &paper) != noErr) return false;
  // Differences of the edges, as the unadjusted rectangle need not start at 0; rounded because the
  // Printing Manager keeps fractions of a point.
  const SInt32 width = SInt32(std::lround(paper.right - paper.left));
  const SInt32 height = SInt32(std::lround(paper.bottom - paper.top));
  // Both variables are checked before either is written.
  if (args->count >= 3)
    return OptionVariableTakes(args, 2, true) && OptionVariableTakes(args, 3, true) &&
           StoreOptionNumber(args, 2, width) && StoreOptionNumber(args, 3, height);
  // Checked before the list is read, so a wrong type raises its error even if the paper has no
  // name.
  if (!OptionVariableTakes(args, 2, false)) return false;
  std::vector<PaperEntry> papers;
  std::string name;
  // A size that is not in the printer's list leaves the variable unwritten and OK 0.
  if (ReadPaperList(&papers) != noErr || !PaperNameBySize(papers, width, height, &name))
    return false;
  return StoreOptionText(args, 2, name);
}

bool GetDestination(PrintRecord record, CommandArgs* args) {
  // Without a kind of the language's, the settings' own (a dialog's choice).
  if (!OptionVariableTakes(args, 2, true) ||
      (args->count >= 3 && !OptionVariableTakes(args, 3, false)))
    return false;
  if (!PrintFieldsOf(record).destinationSet) ReadPrintDestination(record);
  const SInt32 kind = GetPrintDestinationKind(record);
  if (!StoreOptionNumber(args, 2, kind)) return false;
  if (args->count >= 3) {
    CFStringRef path = GetPrintDestinationPath(record);
    // A record without a path stores an empty text.
    const std::string text = PrintTextInMacRoman(path);
    if (path) CFRelease(path);
    if (!StoreOptionText(args, 3, text)) return false;
  }
  // The variables are written even when no kind is known; only OK then tells that the value means
  // nothing.
  return kind > 0;
}

// GET PRINT OPTION's work; false sets OK to 0 (a runtime error is raised
// by the variable's check where its type is the cause).
bool GetPrintOption(PrintRecord record, SInt32 option, CommandArgs* args) {
  PMPageFormat format = GetPrintRecordPageFormat(record);
  PMPrintSettings settings = GetPrintRecordSettings(record);
  switch (option) {
    case kOptionPaper: return GetPaper(record, args);
    case kOptionOrientation: {
      PMOrientation orientation = kPMPortrait;
      if (PMGetOrientation(format, &orientation) != noErr) return false;
      // The reversed orientations fold into the two values of the language, so reverse landscape
      // reads as 2 and reverse portrait as 1.
      const bool landscape = orientation == kPMLandscape || orientation == kPMReverseLandscape;
      return StoreOptionNumber(args, 2, landscape ? 2 : 1);
    }
    case kOptionScale: {
      double scale = 100;
      if (PMGetScale(format, &scale) != noErr || !std::isfinite(scale)) return false;
      // Fractions are dropped, so 99.7 reads as 99. The clamp comes before the cast because
      // converting a double outside SInt32's range is undefined.
      return StoreOptionNumber(args, 2,
                               SInt32(std::clamp(std::trunc(scale), -2147483648.0, 2147483647.0)));
    }
    case kOptionCopies:
    case kOptionFirstPage:
    case kOptionLastPage: {
      UInt32 n = 0;
      const OSStatus err = option == kOptionCopies      ? PMGetCopies(settings, &n)
                           : option == kOptionFirstPage ? PMGetFirstPage(settings, &n)
                                                        : PMGetLastPage(settings, &n);
      if (err != noErr) return false;
      // "To the end" (all pages) reads as -1, the value that sets it.
      return StoreOptionNumber(
          args, 2, n == kPMPrintAllPages ? -1 : SInt32(std::min<UInt32>(n, 0x7FFFFFFF)));
    }
    case kOptionColorMode: {
      PMColorMode mode = kPMColor;
      if (PMGetColorMode(settings, &mode) != noErr) return false;
      const PMColorMode* found = std::find(std::begin(kColorModes), std::end(kColorModes), mode);
      // A mode outside the table has no number in the language and fails.
      if (found == std::end(kColorModes)) return false;
      // The reverse of the lookup when setting: kPMDuotone stands at index 2 and reads as 3.
      return StoreOptionNumber(args, 2, SInt32(found - std::begin(kColorModes)) + 1);
    }
    case kOptionDestination: return GetDestination(record, args);
    default: return false;
  }
}

// Pairs an encoding's name in a PPD with the name iconv knows it by.
struct EncodingName {
  const char* ppd;
  const char* iconv;  // null: the system encoding itself
};
// An encoding missing here counts as not found, and the paper names are then taken over
// unconverted.
constexpr EncodingName kPaperEncodings[] = {
    {"UTF-8", "UTF-8"},          {"UTF-16", "UTF-16"},
    {"ISOLatin1", "ISO-8859-1"}, {"ISOLatin2", "ISO-8859-2"},
    {"ISOLatin5", "ISO-8859-9"}, {"JIS83-RKSJ", "SHIFT_JIS"},
    {"MacStandard", nullptr},    {"WindowsANSI", "WINDOWS-1252"},
};

bool IsPpdLineEnd(char c) { return c == '\r' || c == '\n'; }

// The encoding the PPD names for its texts: found (and *name set, null for
// the system encoding) or not.
bool PaperNameEncoding(std::string_view ppd, const char** name) {
  constexpr std::string_view kKeyword = "*LanguageEncoding:";
  // Goes on to later occurrences when one has no usable value or names an encoding that is not in
  // the table.
  for (size_t at = ppd.find(kKeyword); at != std::string_view::npos;
       at = ppd.find(kKeyword, at + 1)) {
    size_t start = at + kKeyword.size();
    while (start < ppd.size() && ppd[start] != '\t' && !IsPpdLineEnd(ppd[start])) ++start;
    // The value follows a tab on the keyword's own line.
    if (start >= ppd.size() || ppd[start] != '\t') continue;
    ++start;
    size_t end = start;
    while (end < ppd.size() && !IsPpdLineEnd(ppd[end])) ++end;
    // The value runs to the end of the line; blanks at its end are cut next, because the
    // comparison below is exact.
    std::string_view value = ppd.substr(start, end - start);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    for (const EncodingName& e : kPaperEncodings) {
      if (value == e.ppd) {
        *name = e.iconv;
        return true;
      }
    }
  }
  return false;
}

// The text in Mac Roman from the encoding; unchanged when the converter
// cannot read it.
std::string ToSystemEncoding(std::string_view text, const char* encoding) {
  if (!encoding) return std::string(text);
  std::string utf8 = std::string(text);
  if (std::strcmp(encoding, "UTF-8") != 0) {
    iconv_t cd = iconv_open("UTF-8", encoding);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(text);
    // Room for four bytes of UTF-8 per input byte, so that a single call can convert the whole
    // text.
    std::string out(text.size() * 4 + 4, '\0');
    char* src = const_cast<char*>(text.data());
    size_t srcLeft = text.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    // Closed before the result is looked at, so the failing path does not leak the converter.
    iconv_close(cd);
    if (r == size_t(-1)) return std::string(text);
    // iconv counts dstLeft down as it writes: 10 input bytes get 44 bytes of room, and if 32 are
    // left the result is the first 12.
    out.resize(out.size() - dstLeft);
    utf8 = std::move(out);
  }
  std::string roman;
  static_cast<void>(Utf8ToMacRoman(utf8, &roman));
  return roman;
}

// A decimal number of 1 to 32767 (spaces before it allowed) up to `stop`;
// -1 otherwise.
SInt32 PaperDimension(std::string_view text, size_t* at, char stop) {
  size_t i = *at;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  SInt32 n = 0;
  size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    // Held at 100000 so that a long run of digits cannot overflow: the largest value before the
    // cap is 1000009. Anything held there still fails the limit of 32767.
    n = std::min<SInt32>(n * 10 + (text[i] - '0'), 100000);
    ++i;
    ++digits;
  }
  // A fraction is refused, since a point after the digits is not the stop character. The upper
  // limit lets the caller store the number in an SInt16.
  if (digits == 0 || i >= text.size() || text[i] != stop || n < 1 || n > 32767) return -1;
  *at = i + 1;
  return n;
}

}  // namespace

// Takes one entry from each *PageSize line that holds a size. *PageSize Letter/US Letter:
// "<</PageSize[612 792]>>setpagedevice" gives the name "US Letter", width 612 and height 792.
// Entries without a readable size are skipped and the others kept, in the order of the text.
std::vector<PaperEntry> ParsePaperList(std::string_view ppd) {
  const char* encoding = nullptr;
  const bool converts = PaperNameEncoding(ppd, &encoding);
  std::vector<PaperEntry> papers;
  constexpr std::string_view kKeyword = "*PageSize";
  for (size_t at = ppd.find(kKeyword); at != std::string_view::npos;
       at = ppd.find(kKeyword, at + 1)) {
    // The keyword must start its line; this passes over mentions such as "*OpenUI *PageSize/Media
    // Size: PickOne".
    if (at > 0 && !IsPpdLineEnd(ppd[at - 1])) continue;
    size_t i = at + kKeyword.size();
    // "*PageSize" itself, not a longer keyword.
    if (i >= ppd.size() || (ppd[i] != ' ' && ppd[i] != '\t')) continue;
    while (i < ppd.size() && (ppd[i] == ' ' || ppd[i] == '\t')) ++i;
    const size_t nameStart = i;
    while (i < ppd.size() && ppd[i] != '/' && ppd[i] != ':' && !IsPpdLineEnd(ppd[i])) ++i;
    // The option's own keyword, used as the name only when no readable text follows after a slash.
    std::string_view name = ppd.substr(nameStart, i - nameStart);
    if (i < ppd.size() && ppd[i] == '/') {
      const size_t start = ++i;
      while (i < ppd.size() && ppd[i] != ':' && !IsPpdLineEnd(ppd[i])) ++i;
      name = ppd.substr(start, i - start);
    }
    // The size belongs to this entry: its value ends where the next line
    // that starts with a keyword begins.
    size_t entryEnd = i;
    while (entryEnd < ppd.size() &&
           !(ppd[entryEnd] == '*' && entryEnd > 0 && IsPpdLineEnd(ppd[entryEnd - 1])))
      ++entryEnd;
    // The text is cut at the entry's end but not at its start, so the position found is still one
    // in the whole PPD. The cut keeps an entry without a size from taking the next entry's.
    const size_t bracket = ppd.substr(0, entryEnd).find('[', i);
    if (bracket == std::string_view::npos) continue;
    size_t p = bracket + 1;
    const SInt32 width = PaperDimension(ppd.substr(0, entryEnd), &p, ' ');
    // A failed width passes its -1 on, so the one test below covers both numbers.
    const SInt32 height = width < 0 ? -1 : PaperDimension(ppd.substr(0, entryEnd), &p, ']');
    if (height < 0) continue;
    PaperEntry entry;
    entry.name = converts ? ToSystemEncoding(name, encoding) : std::string(name);
    // The list's entries are 255 bytes with their terminating zero.
    if (entry.name.size() > 254) entry.name.resize(254);
    entry.width = SInt16(width);
    entry.height = SInt16(height);
    papers.push_back(std::move(entry));
  }
  return papers;
}

// The list is emptied first, so it holds nothing after an error.
OSStatus ReadPaperList(std::vector<PaperEntry>* papers) {
  papers->clear();
  PrintRecord record = PrintingSession().defaultRecord;
  if (!record) return paramErr;
  PrintSessionHold hold;
  CFStringRef id = GetPrintRecordPrinterId(record);
  if (!id) return paramErr;
  const std::string name = PrintTextInMacRoman(id);
  CFRelease(id);
  Str255 resourceName;
  // The resource is looked up by the printer's id, not by the name shown to the user, and by no
  // more than its first 255 bytes.
  ToPrintPascal(name, resourceName);
  Handle description = GetNamedResource(kPrinterDescriptionType, resourceName);
  if (!description || !*description) return resNotFound;
  // Copied with the handle's size, since the resource's text need not end in a zero; parsing then
  // works on memory that cannot move.
  const std::string text(*description, size_t(GetHandleSize(description)));
  *papers = ParsePaperList(text);
  return noErr;
}

// The comparison is exact, including case, and the first match wins. Without a match width and
// height are left as they were.
bool PaperSizeByName(const std::vector<PaperEntry>& papers, std::string_view name, SInt16* width,
                     SInt16* height) {
  for (const PaperEntry& paper : papers) {
    if (paper.name == name) {
      *width = paper.width;
      *height = paper.height;
      return true;
    }
  }
  return false;
}

// Each side may differ by one point, which absorbs different rounding: 595 by 842 finds an entry
// of 596 by 841. The first entry that fits wins, even if a later one is closer.
bool PaperNameBySize(const std::vector<PaperEntry>& papers, SInt32 width, SInt32 height,
                     std::string* name) {
  for (const PaperEntry& paper : papers) {
    // Widened to SInt64 so that the subtraction cannot overflow for an extreme SInt32 size.
    if (std::abs(SInt64(paper.width) - width) <= 1 &&
        std::abs(SInt64(paper.height) - height) <= 1) {
      *name = paper.name;
      return true;
    }
  }
  name->clear();
  return false;
}

// The list is packed entries of entryWidth bytes: 255 for zero-terminated texts, 2 and 4 for
// integers, 8 for doubles. Any other width stores zeros. The scale applies to numbers only.
void FillArrayFromList(CommandArgs& args, SInt16 i, const void* list, SInt16 entryWidth,
                       SInt32 count, double scale) {
  const UInt8* bytes = static_cast<const UInt8*>(list);
  // Cleared so that the error seen after the call comes from this fill and not from earlier work.
  LastFileError() = noErr;
  if (entryWidth == 255) {
    std::vector<std::string> texts;
    for (SInt32 k = 0; k < count; ++k) {
      const char* entry = reinterpret_cast<const char*>(bytes + size_t(k) * 255);
      // Stops at 254 bytes even without a terminating zero, so a read never runs into the next
      // entry.
      texts.emplace_back(entry, strnlen(entry, 254));
    }
    // A failure is reported with its item.
    StoreTextListArgument(args, i, texts, kPrintListFillingItem);
    return;
  }
  LangValue numbers;
  // True means the array cannot be filled and the routine stops. A memory failure is reported here
  // only if no language error stands already.
  if (PrepareNumberArrayArgument(args, i, count, &numbers)) {
    if (LastFileError() != noErr && shell::LanguageErrorCode() == 0) {
      numbers = LangValue{};
      PreviousValue() = LangValue{};
      ReportMemoryFailure(kPrintListFillingItem);
    }
    return;
  }
  for (SInt32 k = 0; k < count; ++k) {
    const UInt8* entry = bytes + size_t(k) * size_t(entryWidth);
    double n = 0;
    if (entryWidth == 2) {
      SInt16 v;
      // Copied out because the list's bytes need not be aligned for the number's type.
      std::memcpy(&v, entry, 2);
      n = v;
    } else if (entryWidth == 4) {
      SInt32 v;
      std::memcpy(&v, entry, 4);
      n = v;
    } else if (entryWidth == 8) {
      std::memcpy(&n, entry, 8);
    }
    const double scaled = n * scale;
    // Rounds halves away from zero, so 3 at a scale of 0.5 gives 1.5 and stores 2. Infinity and
    // NaN store 0, and the clamp keeps the cast within SInt32.
    const SInt32 value = std::isfinite(scaled)
                             ? SInt32(std::clamp(std::round(scaled), -2147483648.0, 2147483647.0))
                             : 0;
    // The list counts from 0, the array's elements from 1.
    SetArrayNumberElement(&numbers, k + 1, value);
  }
  StoreArrayArgument(args, i, &numbers);
}

// The strings are only read; the caller still releases them.
void FillTextArrayFromCFArray(CommandArgs& args, SInt16 i, const std::vector<CFStringRef>& array) {
  std::vector<std::string> texts;
  for (CFStringRef s : array) {
    std::string text = PrintTextInMacRoman(s);
    if (text.size() > 255) text.resize(255);
    texts.push_back(std::move(text));
  }
  LastFileError() = noErr;
  StoreTextListArgument(args, i, texts, kPrintListFillingItem);
}

bool CurrentPrinterName(std::string* name) {
  name->clear();
  PrintRecord record = PrintingSession().defaultRecord;
  if (!record) return false;
  PrintSessionHold hold;
  PMPrinter printer = GetPrintRecordPrinter(record);
  if (!printer) return false;
  *name = PrintTextInMacRoman(PMPrinterGetName(printer));
  // Released only after the name was converted, because the name's string belongs to the printer
  // object.
  IgnoreStatus(PMRelease(printer), "the reference we were given");
  return true;
}

// Matches either the shown name or the id, both compared in Mac Roman, the form in which commands
// 788 and 789 hand them out. The first printer that matches is taken.
bool ChooseCurrentPrinter(std::string_view name) {
  PrintRecord record = PrintingSession().defaultRecord;
  if (!record) return false;
  PrintSessionHold hold;
  std::vector<CFStringRef> ids, names;
  IgnoreStatus(GetPrinterLists(record, &ids, &names), "no list: no printer of that name");
  CFStringRef chosen = nullptr;
  for (size_t k = 0; k < ids.size() && !chosen; ++k)
    if (PrintTextInMacRoman(names[k]) == name || PrintTextInMacRoman(ids[k]) == name)
      chosen = ids[k];
  // A name no printer has is still asked for: the session keeps its printer.
  CFStringRef asked = chosen;
  if (!asked) {
    const std::string utf8 = MacRomanToUtf8(name);
    asked = CFStringCreateWithCString(nullptr, utf8.c_str(), kCFStringEncodingUTF8);
  }
  const bool done = SetPrintRecordPrinter(record, asked) == noErr;
  // Only a string created here is released on its own; a matched one belongs to `ids` and goes
  // with the lists below, which must therefore outlive the call that sets the printer.
  if (asked != chosen && asked) CFRelease(asked);
  ReleaseBoth(&ids, &names);
  if (done) MarkPrintSettingsChanged();
  return done;
}

PrintOptionState& PrintOptions() { return gPrintOptions; }
void ResetPrintOptionsForTests() { gPrintOptions = PrintOptionState{}; }

void Command733(CommandArgs* args, const CommandConstants&) {
  const SInt32 option = ParamLong(args, 1);
  bool ok = true;
  // The first three options do not touch the print record, so they work without one.
  switch (option) {
    case kOptionText: PrintOptions().text = PrintParamText(args, 2); break;
    // Exactly 1 sets the flag; any other number clears it.
    case kOptionFlag: PrintOptions().flag = ParamLong(args, 2) == 1; break;
    case kOptionByte:
      if (shell::taskuser* process = shell::CurrentProcessRecord())
        process->printOptionByte = UInt8(ParamLong(args, 2));
      break;
    default: {
      PrintSessionHold hold;
      PrintRecord record = ProgramRecord();
      if (option == kOptionCopies) {
        const SInt32 copies = ParamLong(args, 2);
        // Copies leave OK as it was, unless the settings refuse them.
        if (!record || copies < 1 || !ChangeSettings(record, [&](PMPrintSettings settings) {
              return PMSetCopies(settings, UInt32(copies), false);
            }))
          SetOK(0);
        // On success OK still holds the value from before the command, so the mark is made only if
        // that was 1.
        if (ProcessOKValue() == 1) MarkPrintSettingsChanged();
        return;
      }
      ok = record && SetPrintOption(record, option, args);
    }
  }
  SetOK(ok ? 1 : 0);
  if (ok) MarkPrintSettingsChanged();
}

// The mirror of 733: each value goes through the type check of its variable before it is stored.
void Command734(CommandArgs* args, const CommandConstants&) {
  const SInt32 option = ParamLong(args, 1);
  bool ok = false;
  switch (option) {
    case kOptionText: ok = StoreOptionText(args, 2, PrintOptions().text); break;
    case kOptionFlag: ok = StoreOptionNumber(args, 2, PrintOptions().flag ? 1 : 0); break;
    case kOptionByte: {
      const shell::taskuser* process = shell::CurrentProcessRecord();
      // Without a current process the option reads as 0.
      ok = StoreOptionNumber(args, 2, process ? process->printOptionByte : 0);
      break;
    }
    default: {
      PrintSessionHold hold;
      if (PrintRecord record = ProgramRecord()) ok = GetPrintOption(record, option, args);
    }
  }
  // After a language error OK is left alone; otherwise it tells whether the option could be read.
  if (shell::LanguageErrorCode() == 0) SetOK(ok ? 1 : 0);
}

void Command785(CommandArgs* args, const CommandConstants&) {
  std::vector<PaperEntry> papers;
  // Only list 1, the papers, is known, and at least the names' variable must be there.
  if (ParamLong(args, 1) != 1 || args->count < 2 || ReadPaperList(&papers) != noErr) {
    SetOK(0);
    return;
  }
  const SInt32 count = SInt32(papers.size());
  // Zero-filled slots of 255 bytes: ParsePaperList cuts names to 254, so each keeps its
  // terminating zero.
  std::vector<char> names(size_t(count) * 255, '\0');
  std::vector<SInt16> widths, heights;
  for (SInt32 k = 0; k < count; ++k) {
    const PaperEntry& paper = papers[size_t(k)];
    std::memcpy(names.data() + size_t(k) * 255, paper.name.data(), paper.name.size());
    widths.push_back(paper.width);
    heights.push_back(paper.height);
  }
  FillArrayFromList(*args, 2, names.data(), 255, count, 1);
  // A later array is filled only while no language error stands, so a wrong variable stops the
  // rest.
  if (args->count >= 3 && shell::LanguageErrorCode() == 0)
    FillArrayFromList(*args, 3, widths.data(), 2, count, 1);
  if (args->count >= 4 && shell::LanguageErrorCode() == 0)
    FillArrayFromList(*args, 4, heights.data(), 2, count, 1);
  if (shell::LanguageErrorCode() == 0) SetOK(LastFileError() == noErr ? 1 : 0);
}

void Command787(CommandArgs* args, const CommandConstants&) {
  SetOK(ChooseCurrentPrinter(PrintParamText(args, 1)) ? 1 : 0);
}

void Command788(CommandArgs* args, const CommandConstants&) {
  std::string name;
  const bool found = CurrentPrinterName(&name);
  // Without a printer the variable receives an empty text and OK becomes 0. If the text cannot be
  // stored, OK stays as it was.
  if (!StoreOptionText(args, 1, name)) return;
  SetOK(found ? 1 : 0);
}

void Command789(CommandArgs* args, const CommandConstants&) {
  // All the variables are checked before the first is written, so a wrong type leaves none of them
  // half done. Variables without a type are accepted.
  for (SInt16 i = 1; i <= std::min<SInt16>(args->count, 3); ++i) {
    const UInt8 type = GetArgumentType(*args, i);
    if (type != kTextArrayType && type != kStringArrayType && type != kUndefinedType) {
      RaiseLineError(kErrTextArrayVariable);
      return;
    }
  }
  std::vector<CFStringRef> ids, names;
  OSStatus err = noErr;
  {
    // The session is held just while the lists are read; filling the arrays needs only the
    // strings.
    PrintSessionHold hold;
    err = GetPrinterLists(PrintingSession().defaultRecord, &ids, &names);
  }
  // The arrays are parallel, with one element per printer in each, so lists of different lengths
  // are refused.
  if (err != noErr || ids.size() != names.size()) {
    ReleaseBoth(&ids, &names);
    SetOK(0);
    return;
  }
  FillTextArrayFromCFArray(*args, 1, names);
  if (args->count >= 2 && shell::LanguageErrorCode() == 0) FillTextArrayFromCFArray(*args, 2, ids);
  if (args->count >= 3 && shell::LanguageErrorCode() == 0) {
    // The third array receives an empty text for each printer, which keeps its length equal to the
    // other two.
    const std::vector<std::string> empty(ids.size());
    StoreTextListArgument(*args, 3, empty, kPrintListFillingItem);
  }
  // Noted before the lists are released; without a single printer OK becomes 0 although the arrays
  // were stored.
  const bool any = !ids.empty();
  ReleaseBoth(&ids, &names);
  if (shell::LanguageErrorCode() == 0) SetOK(any && LastFileError() == noErr ? 1 : 0);
}

void RegisterPrintOptionCommands() {
  RegisterCommandRoutine(733, Command733);
  RegisterCommandRoutine(734, Command734);
  RegisterCommandRoutine(785, Command785);
  RegisterCommandRoutine(787, Command787);
  RegisterCommandRoutine(788, Command788);
  RegisterCommandRoutine(789, Command789);
}

}  // namespace language::commands
