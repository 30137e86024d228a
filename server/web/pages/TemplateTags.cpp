// The template tag passes. A page is handled as a byte string: each pass
// reads one text and writes a new one into a buffer, never editing in
// place, so an offset once found stays valid for the whole pass.
//
// The passes nest: the loop pass hands the text between loops to the
// condition pass, which hands the text between conditions to the simple
// pass (variables, scripts, actions, includes). A loop body and a chosen
// branch go through the outer pass again, so loops and conditions nest in
// either order.

#include "server/web/pages/TemplateTags.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/TableState.h"
#include "engine/index/selection/Selection.h"
#include "engine/structure/SecurityManager.h"
#include "engine/structure/UsersAndGroups.h"
#include "framework/system/DateTimeText.h"
#include "framework/system/PStrings.h"
#include "framework/system/SortOrder.h"
#include "framework/system/StringLists.h"
#include "language/core/DisplayFormats.h"
#include "language/core/MethodCalls.h"
#include "language/core/MethodLookup.h"
#include "language/core/MethodTokenizer.h"
#include "language/core/RecordDeletion.h"
#include "language/core/TokenizedCode.h"
#include "language/core/WatchItems.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/TextUtils.h"
#include "server/web/pages/PageRendering.h"
#include "server/web/pages/WebFileLookup.h"
#include "server/web/pages/WebPictureTags.h"
#include "server/web/pages/WebTextConversions.h"
#include "shell/ServerSettings.h"

namespace server {

namespace {

constexpr const char* kTemplatePassesKey = "web-template-passes";
// The ceiling serves twice: ReadTemplateTagSettings refuses a larger number, and
// ProcessTemplateTags clamps to it, since the settings record can also be changed directly through
// TemplateTagSettingsRecord.
constexpr SInt32 kMostTemplatePasses = 65;

// Message lists.
constexpr SInt16 kLanguageErrorsList = 29;
constexpr SInt16 kErrorCodeTextsList = 90;
constexpr SInt16 kErrorFirstLinesList = 91;
constexpr SInt16 kTemplateTextsList = 872;
constexpr SInt16 kUnclosedTagItem = 13;
constexpr SInt16 kMissingTagItem = 14;
constexpr SInt16 kIncludeRefusedItem = 56;
constexpr SInt16 kConditionNotBooleanItem = 55;

// A tag's first 16 bytes are what an unclosed-tag message shows.
constexpr size_t kShownTagBytes = 16;
// A script or action tag of this length or less names no method.
constexpr size_t kShortestScriptTag = 16;
// Variable tags shorter than this hold no expression.
constexpr size_t kShortestVariableTag = 14;
// One byte between the two brackets is the least a bracket tag can hold; a bare pair is two bytes
// long and expands to nothing.
constexpr size_t kShortestBracketTag = 3;
// A longer text after the ";" is not split off as a format and stays part of the expression.
constexpr size_t kLongestFormat = 254;

// The tags that shape a page. BlockAt answers kNone for a comment that is no block tag, so the
// scans for loops and conditions step over it while the simple pass may still expand it.
enum class Block { kNone, kLoop, kEndLoop, kIf, kElse, kEndIf };

// Pairs the opening bytes of a tag with the kind that Expand dispatches on. The text includes the
// blank or slash that ends the tag's word, so its length is also the offset where the argument
// begins.
struct TagForm {
  const char* text;
  SInt16 kind;
};

// The simple forms in the order they are tried.
constexpr TagForm kSimpleForms[] = {
    {"<!--Q7VAR ", kTagVariable},         {"<!--#Q7VAR ", kTagVariable},
    {"<!--Q7HTMLVAR ", kTagHtmlVariable}, {"<!--#Q7HTMLVAR ", kTagHtmlVariable},
    {"<!--Q7ACTION/", kTagAction},        {"<!--Q7SCRIPT/", kTagScript},
    {"<!--#Q7SCRIPT /", kTagScript},      {"<!--#Q7SCRIPT/", kTagScript},
    {"<!--Q7INCLUDE ", kTagInclude},      {"<!--#Q7INCLUDE ", kTagInclude},
};

// The end and else forms carry no trailing blank, unlike the loop and condition forms, because no
// argument is read from them.
struct BlockForm {
  const char* text;
  Block block;
};
constexpr BlockForm kBlockForms[] = {
    {"<!--Q7LOOP ", Block::kLoop},      {"<!--#Q7LOOP ", Block::kLoop},
    {"<!--Q7ENDLOOP", Block::kEndLoop}, {"<!--#Q7ENDLOOP", Block::kEndLoop},
    {"<!--Q7IF ", Block::kIf},          {"<!--#Q7IF ", Block::kIf},
    {"<!--Q7ELSE", Block::kElse},       {"<!--#Q7ELSE", Block::kElse},
    {"<!--Q7ENDIF", Block::kEndIf},     {"<!--#Q7ENDIF", Block::kEndIf},
};

// Set while a tag's expression is tokenized: the tokenizer then hides the
// methods reserved from the web. Tokenizing never yields, so no other
// process can see it set.
bool gTokenizingTag = false;

// Hooks and settings live in one record, so ResetTemplateTags puts both back to their defaults
// with a single assignment.
struct TemplateTagState {
  TemplateTagHooks hooks;
  TemplateTagSettings settings;
};
// The state is built on the first call, so code that installs hooks during start-up does not
// depend on the order in which static objects of different files are constructed.
TemplateTagState& TagState() {
  static TemplateTagState state;
  return state;
}

// --- Text helpers.

bool FormAt(std::string_view text, size_t at, const char* form) {
  const size_t n = std::strlen(form);
  if (text.size() - at < n) return false;
  return CompareTextOrdered(text.data() + at, form, SInt16(n), SInt16(n), true) == kCompareEqual;
}

size_t FindBytes(std::string_view text, std::string_view what, size_t from) {
  return from > text.size() ? std::string_view::npos : text.find(what, from);
}

// The byte-for-byte search of the letters of a tag ("<!--", "-->") needs no
// text order: they have no case.
size_t FindComment(std::string_view text, size_t from) { return FindBytes(text, "<!--", from); }
size_t FindCommentEnd(std::string_view text, size_t from) { return FindBytes(text, "-->", from); }

// The syntax hook wins over the stored setting and is asked again at each use, so the answer may
// differ from one request to the next. Zero selects the bracket syntax; other values select the
// comment syntax.
SInt32 Syntax() {
  const auto& state = TagState();
  return state.hooks.syntax ? state.hooks.syntax() : state.settings.syntax;
}

// The result points into the constant table, so it stays valid and needs no release. In the
// bracket syntax there are no comment forms, and callers then get null even where the text looks
// like one.
const TagForm* SimpleFormAt(std::string_view text, size_t at) {
  if (Syntax() == 0) return nullptr;
  for (const TagForm& form : kSimpleForms)
    if (FormAt(text, at, form.text)) return &form;
  return nullptr;
}

// The block forms do not depend on Syntax, so loops and conditions are recognized in the bracket
// syntax too. formLength is written only on a match; callers start it at 0.
Block BlockAt(std::string_view text, size_t at, size_t* formLength) {
  for (const BlockForm& form : kBlockForms)
    if (FormAt(text, at, form.text)) {
      *formLength = std::strlen(form.text);
      return form.block;
    }
  return Block::kNone;
}

// A tag's argument: from after its form to its "-->", less the blanks
// before the "-->".
std::string_view TagArgument(std::string_view text, size_t formEnd, size_t end) {
  // The lengths are unsigned: an end before the form's end would wrap into a huge count, so it
  // gives an empty argument instead. Leading blanks are kept for the caller to remove.
  if (end < formEnd) return {};
  std::string_view arg = text.substr(formEnd, end - formEnd);
  while (!arg.empty() && (arg.back() == ' ' || arg.back() == '\t')) arg.remove_suffix(1);
  return arg;
}

// Callers need not check for errors, because a failed write is remembered by the buffer itself. An
// empty piece is skipped before the buffer is touched.
void PutTagBytes(HandleBuffer* out, std::string_view bytes) {
  if (!bytes.empty())
    IgnoreError(PutBufferBytes(out, bytes.data(), SInt32(bytes.size())),
                "a full reply buffer keeps its sticky error for the sender");
}

// The handle is only read; whoever made it still has to dispose of it.
void PutHandle(HandleBuffer* out, Handle h) {
  if (h == nullptr) return;
  PutTagBytes(out, std::string_view(*h, size_t(GetHandleSize(h))));
}

// Byte 0 of a Str255 is its length and the characters start at byte 1, so the text is built from
// that count and not from a terminating zero.
std::string ListText(SInt16 list, SInt16 item) {
  Str255 text;
  GetIndStringText(text, list, item);
  return std::string(reinterpret_cast<char*>(text + 1), text[0]);
}

// Item 14 of the template texts with its "%" and the next character (and
// its first "^", when asked) replaced.
std::string MissingTagText(std::string_view replacement, bool caret) {
  std::string text = ListText(kTemplateTextsList, kMissingTagItem);
  // The smaller of 2 and the bytes left keeps the replacement inside the text when the "%" is its
  // last character.
  if (const size_t at = text.find('%'); at != std::string::npos)
    text.replace(at, std::min<size_t>(2, text.size() - at), replacement);
  if (caret)
    if (const size_t at = text.find('^'); at != std::string::npos) text.replace(at, 1, replacement);
  return text;
}

// Takes the escaped bytes out of the handle and disposes of it, so message code can work with a
// plain string. A failed conversion gives an empty string.
std::string EscapeHtml(std::string_view bytes) {
  Handle h = WebEscapeHtml(bytes.data(), SInt32(bytes.size()));
  if (h == nullptr) return {};
  std::string out(*h, size_t(GetHandleSize(h)));
  DisposeHandle(h);
  return out;
}

// The caller owns the handle and gets null when memory runs out. An empty text gives a handle of
// size 0, which differs from null: the passes treat a null replacement as no expansion at all.
Handle NewTagHandle(std::string_view bytes) {
  Handle h = NewHandle(Size(bytes.size()));
  if (h && !bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
  return h;
}

// The copy is independent of the handle, so it survives the handle being moved, resized or
// disposed of while a tag is evaluated.
std::string TagHandleText(Handle h) {
  if (h == nullptr) return {};
  return std::string(*h, size_t(GetHandleSize(h)));
}

// Text taken as HTML goes to the program's character set.
Handle IncomingHtml(std::string_view bytes) {
  Handle raw = NewTagHandle(bytes);
  if (raw == nullptr) return nullptr;
  Handle converted = WebConvertIncoming(raw);
  // The raw handle is released here, so the converted text has to be a handle of its own; the
  // caller disposes of that one.
  DisposeHandle(raw);
  return converted;
}

// --- Evaluation in the right process.

bool Contextual() {
  // Without the hook a request counts as not contextual, and evaluation stays in the current
  // process.
  const auto& hooks = TagState().hooks;
  return hooks.contextual && hooks.contextual();
}

// Runs the evaluations of one tag in the session process when the request
// belongs to a contextual session.
class SessionScope {
 public:
  // What enterSession returns is kept and handed back to leaveSession. entered_ is tracked apart
  // from saved_ because a null return is still an entry that must be undone.
  SessionScope() {
    const auto& hooks = TagState().hooks;
    if (Contextual() && hooks.enterSession) {
      saved_ = hooks.enterSession();
      entered_ = true;
    }
  }
  // Leaving in the destructor covers the early returns of the evaluating functions. Objects
  // declared after the scope, such as the watch item, are destroyed before it and so still within
  // the session.
  ~SessionScope() {
    if (entered_ && TagState().hooks.leaveSession) TagState().hooks.leaveSession(saved_);
  }
  // A copy would run the destructor twice for one entry, so copying is ruled out.
  SessionScope(const SessionScope&) = delete;
  SessionScope& operator=(const SessionScope&) = delete;

 private:
  void* saved_ = nullptr;
  bool entered_ = false;
};

struct WatchDeleter {
  void operator()(language::AWatch* item) const { delete item; }
};
using WatchPtr = std::unique_ptr<language::AWatch, WatchDeleter>;

// The flag covers just the one tokenizer call. The length is passed as a 16-bit number, so an
// expression is cut at 32767 bytes rather than letting the count turn negative.
Handle TokenizeTag(std::string_view expression) {
  gTokenizingTag = true;
  Handle code = language::TokenizeText(nullptr, expression.data(),
                                       SInt16(std::min<size_t>(expression.size(), 32767)));
  gTokenizingTag = false;
  return code;
}

// Walks the tokens from position 0, with NextToken moving pos along, until the line ends or a name
// turns out to be unresolved. Null code counts as not tokenized, so callers can pass TokenizeTag's
// result directly.
bool CodeTokenizes(Handle code) {
  if (code == nullptr) return false;
  SInt16 pos = 0;
  for (;;) {
    language::CodeToken token;
    language::NextToken(code, &token, &pos);
    const UInt8 kind = language::TokenKind(token.bytes);
    if (kind == language::kTokEndOfLine) return true;
    if (kind == language::kTokUnresolved) return false;
  }
}

// Turns expression text into an item that can be evaluated, or null when either step fails. The
// code handle goes to NewWatchFromText and is not disposed of here afterwards.
WatchPtr WatchOf(std::string_view expression) {
  Handle code = TokenizeTag(expression);
  if (code == nullptr) return nullptr;
  return WatchPtr(language::NewWatchFromText(nullptr, code));
}

// --- Values as page text.

std::string TagPString(ConstStr255Param s) {
  return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// The date and time format number: the format's first character when it is
// below 32, else the number the format spells, else 1.
SInt16 DateFormatNumber(bool hasFormat, std::string_view format) {
  if (!hasFormat || format.empty()) return 1;
  // The cast makes the byte unsigned, so a character above 127 is not taken for a negative number
  // below 32.
  if (UInt8(format[0]) < 32) return UInt8(format[0]);
  // Reads leading digits and stops at the first other character: "12" gives 12 and "7x" gives 7.
  // "40000" passes 32767 at its fifth digit, which ends the loop and yields the default 1; the
  // digit "0" also yields 1.
  SInt32 n = 0;
  for (char c : format) {
    if (c < '0' || c > '9') break;
    n = n * 10 + (c - '0');
    if (n > 32767) break;
  }
  return n > 0 && n <= 32767 ? SInt16(n) : 1;
}

// The plain text of the number is made first and the pattern is then applied to that same string
// in place. The pattern is cut at 255 bytes, the most a Pascal string can count.
std::string NumberText(double number, bool hasFormat, std::string_view format) {
  Str255 text;
  language::RealToText(&number, text, false);
  if (hasFormat) {
    Str255 pattern;
    MakePString(format.data(), pattern, SInt16(std::min<size_t>(format.size(), 255)));
    language::ApplyDisplayFormat(text, pattern);
  }
  return TagPString(text);
}

}  // namespace

// The result is raw text, neither escaped nor converted; ExpandVarTag decides that afterwards. The
// caller owns the handle. The value is left untouched, so its own handle is still disposed of by
// whoever evaluated it.
Handle ValueToWebText(const LangValue* value, bool hasFormat, std::string_view format) {
  std::string text;
  switch (value->type) {
    case kRealType: text = NumberText(value->real, hasFormat, format); break;
    // Integers and longints are widened to a double so that all three number types share one
    // formatting path; a double holds every 32-bit integer exactly.
    case kIntegerType: text = NumberText(value->integer, hasFormat, format); break;
    case kLongintType: text = NumberText(value->longint, hasFormat, format); break;
    case kTextType:
    case kBlobType: text = TagHandleText(value->handle); break;
    case kDateType: {
      Str255 s;
      DateToText(value->date, s, DateFormatNumber(hasFormat, format));
      text = TagPString(s);
      break;
    }
    case kTimeType: {
      Str255 s;
      // A time value is held as a longint, and its format number is worked out by the same rule as
      // a date's.
      TimeToText(value->longint, s, DateFormatNumber(hasFormat, format));
      text = TagPString(s);
      break;
    }
    case kAlphaType:
    case kFixedStringType: text = TagPString(value->string); break;
    // Types without a case, Booleans and arrays among them, become an empty handle and not null.
    default: break;
  }
  return NewTagHandle(text);
}

namespace {

// With no hook, or when the hook reports no session, the default-constructed record is returned,
// so the picture functions still receive a usable argument.
PictureSession CurrentPictureSession() {
  PictureSession picture;
  PageSession session;
  if (PageRendering().currentSession && PageRendering().currentSession(&session)) {
    picture.cookies = session.cookies;
    picture.sessionKey = session.sessionKey;
    picture.pageCounter = session.pageCounter;
  }
  return picture;
}

// Chooses what the image tag refers to. A field is named by table, field and current record; in a
// contextual session a variable is named together with the session's data; anything else passes
// its picture bytes to ImageDataTag.
Handle PictureTag(language::AWatch* item, const LangValue& value) {
  const bool contextual = Contextual();
  SInt16 table = 0, field = 0;
  language::GetFieldWatchNumbers(item, &table, &field);
  if (table > 0) {
    const TableState* state = GetTableState(table);
    // Without a table state there is no current record to read, and -1 is passed in its place.
    const SInt32 record = state ? state->currentRecord : -1;
    return contextual ? ImageFieldTag(table, field, record, CurrentPictureSession())
                      : ImageFieldTagPlain(table, field, record);
  }
  if (contextual) {
    if (const auto* variable = dynamic_cast<const language::AWatchVariable*>(item))
      return ImageVariableTag(variable->Name(),
                              item->Type() == language::kWatchInterprocessVariable ? 2 : 1,
                              CurrentPictureSession());
  }
  const void* bytes = value.handle ? *value.handle : nullptr;
  const SInt32 length = value.handle ? SInt32(GetHandleSize(value.handle)) : 0;
  return ImageDataTag(bytes, length);
}

// The first test is a range, so it relies on the type numbers from the real array to the text
// array standing in one run; string arrays lie outside it and are tested separately.
bool IsSelectedNumberArray(UInt8 type) {
  return (type >= kRealArrayType && type <= kTextArrayType) || type == kStringArrayType;
}

// --- The passes over string views (the public functions wrap them).

SInt16 SimplePass(std::string_view text, HandleBuffer* out, const TemplateIncludeContext& context);
SInt16 IfPass(std::string_view text, HandleBuffer* out, const TemplateIncludeContext& context);
SInt16 LoopPass(std::string_view text, HandleBuffer* out, const TemplateIncludeContext& context);

// Shows the start of the tag that lacks its end, then the message. The bytes come from the page
// and are escaped so that the browser displays them instead of reading them as a comment. Near the
// end of the text fewer bytes are shown.
void ReportUnclosedTag(std::string_view text, size_t at, HandleBuffer* out) {
  PutTagBytes(out, EscapeHtml(text.substr(at, kShownTagBytes)));
  PutTagBytes(out, " : ");
  PutTagBytes(out, MissingTagText("--&gt;", false));
}

// The escaped form of a tag that has no "-->".
const char* EscapedForm(SInt16 kind) {
  // An ordinary comment and a bracket tag are reported with kind 0, which gives the empty string,
  // so their message starts directly at the dots.
  switch (kind) {
    case kTagVariable: return "&lt;!--Q7VAR ";
    case kTagHtmlVariable: return "&lt;!--Q7HTMLVAR ";
    case kTagAction: return "&lt;!--Q7ACTION ";
    case kTagScript: return "&lt;!--Q7SCRIPT ";
    case kTagInclude: return "&lt;!--Q7INCLUDE ";
    default: return "";
  }
}

void PutUnclosedMessage(HandleBuffer* out, SInt16 kind) {
  PutTagBytes(out, EscapedForm(kind));
  PutTagBytes(out, "... : ");
  std::string message = ListText(kTemplateTextsList, kUnclosedTagItem);
  // The message is cut before its "%" and the escaped closing mark is written instead. A message
  // without "%" is used whole, because substr accepts npos as a length.
  PutTagBytes(out, std::string_view(message).substr(0, message.find('%')));
  PutTagBytes(out, "--&gt;");
}

// Gives the tag, delimiters included, to the function for its kind. The copy made for that call is
// disposed of here, while the replacement belongs to the caller; null means the tag is taken out
// and nothing put in.
Handle Expand(std::string_view tag, SInt16 kind, const TemplateIncludeContext& context) {
  Handle h = NewTagHandle(tag);
  if (h == nullptr) return nullptr;
  Handle replacement = nullptr;
  switch (kind) {
    case kTagAction:
    case kTagScript: replacement = ExpandScriptTag(h); break;
    case kTagInclude: replacement = ExpandIncludeTag(h, kind, context); break;
    default: replacement = ExpandVarTag(h, kind); break;
  }
  DisposeHandle(h);
  return replacement;
}

// Copies the text between tags and replaces the tags it knows. Two offsets do the work: copied
// marks what has been written so far, scan where the search goes on. Returning 1 tells
// ProcessTemplateTags that inserted text may hold further tags.
SInt16 CommentSimplePass(std::string_view text, HandleBuffer* out,
                         const TemplateIncludeContext& context) {
  SInt16 result = 0;
  size_t copied = 0, scan = 0;
  for (;;) {
    const size_t open = FindComment(text, scan);
    if (open == std::string_view::npos) break;
    // The search starts after the four opening bytes, so that the dashes of the opening mark
    // cannot be taken for part of the closing one.
    const size_t end = FindCommentEnd(text, open + 4);
    const TagForm* form = SimpleFormAt(text, open);
    if (end == std::string_view::npos) {
      PutTagBytes(out, text.substr(copied, open - copied));
      PutUnclosedMessage(out, form ? form->kind : 0);
      PutTagBytes(out, text.substr(open));
      return 0;
    }
    // For an ordinary comment only scan moves and copied stays behind, so the comment is written
    // along with the text before the next tag or at the end.
    scan = end + 3;
    if (form == nullptr) continue;  // an ordinary comment is passed whole
    PutTagBytes(out, text.substr(copied, open - copied));
    if (Handle replacement = Expand(text.substr(open, end + 3 - open), form->kind, context)) {
      PutHandle(out, replacement);
      DisposeHandle(replacement);
      result = 1;
    }
    copied = scan;
  }
  PutTagBytes(out, text.substr(copied));
  return result;
}

// The end of a "<script>" or "<applet>" block that starts before `limit`
// at or after `from`; npos when none does.
size_t SkippedBlockEnd(std::string_view text, size_t from, size_t limit, size_t* blockStart) {
  size_t best = std::string_view::npos;
  const char* closing = nullptr;
  // Looks for each block kind separately and keeps the earlier start along with its matching
  // closing tag. Were a script at 50 and an applet at 20, the applet's closing tag would be
  // searched for.
  for (const auto& [open, close] : {std::pair{"<script", "</script>"}, {"<applet", "</applet>"}}) {
    for (size_t at = FindBytes(text, "<", from); at != std::string_view::npos && at < limit;
         at = FindBytes(text, "<", at + 1)) {
      if (FormAt(text, at, open)) {
        if (at < best) {
          best = at;
          closing = close;
        }
        break;
      }
    }
  }
  if (best == std::string_view::npos) return best;
  *blockStart = best;
  for (size_t at = FindBytes(text, "</", best); at != std::string_view::npos;
       at = FindBytes(text, "</", at + 1))
    if (FormAt(text, at, closing)) return at + std::strlen(closing);
  // A block that is never closed extends to the end of the text, so no bracket after its start is
  // taken for a tag.
  return text.size();
}

// Expands bracket tags but leaves brackets inside script and applet blocks alone, where they are
// ordinary code. In "a[b]c" the tag is bytes 1 to 3, Expand receives "[b]", and copying goes on at
// offset 4.
SInt16 BracketSimplePass(std::string_view text, HandleBuffer* out,
                         const TemplateIncludeContext& context) {
  SInt16 result = 0;
  size_t copied = 0, scan = 0;
  for (;;) {
    const size_t open = FindBytes(text, "[", scan);
    if (open == std::string_view::npos) break;
    size_t blockStart = 0;
    const size_t skip = SkippedBlockEnd(text, scan, open + 1, &blockStart);
    // The bracket found may lie inside the block or after it, so the search restarts at the
    // block's end. copied is not moved, and the block reaches the output unchanged with the next
    // piece written.
    if (skip != std::string_view::npos && blockStart < open) {
      scan = skip;
      continue;
    }
    // The first closing bracket ends the tag, so an expression in this syntax cannot itself
    // contain one.
    const size_t close = FindBytes(text, "]", open + 1);
    if (close == std::string_view::npos) {
      PutTagBytes(out, text.substr(copied, open - copied));
      PutUnclosedMessage(out, 0);
      PutTagBytes(out, text.substr(open));
      return 0;
    }
    PutTagBytes(out, text.substr(copied, open - copied));
    if (Handle replacement = Expand(text.substr(open, close + 1 - open), kTagBracket, context)) {
      PutHandle(out, replacement);
      DisposeHandle(replacement);
      result = 1;
    }
    copied = scan = close + 1;
  }
  PutTagBytes(out, text.substr(copied));
  return result;
}

SInt16 SimplePass(std::string_view text, HandleBuffer* out, const TemplateIncludeContext& context) {
  return Syntax() == 0 ? BracketSimplePass(text, out, context)
                       : CommentSimplePass(text, out, context);
}

// One block of a condition: where its three tags are (npos when absent) and
// the condition form's length.
struct IfBlock {
  size_t start = std::string_view::npos;
  size_t formLength = 0;
  size_t elseAt = std::string_view::npos;
  size_t elseLength = 0;
  size_t end = std::string_view::npos;
};

// Finds the first outermost condition at or after an offset by counting depth. With conditions
// opening at 0 and 30, an else at 50, an end at 70, an else at 90 and an end at 110, the else at
// 50 belongs to depth 2 and is passed over; the result is start 0, else 90, end 110.
IfBlock FindIfBlock(std::string_view text, size_t from) {
  IfBlock block;
  int depth = 0;
  for (size_t at = FindComment(text, from); at != std::string_view::npos;
       at = FindComment(text, at + 1)) {
    size_t length = 0;
    switch (BlockAt(text, at, &length)) {
      case Block::kIf:
        if (depth == 0) {
          block.start = at;
          block.formLength = length;
        }
        ++depth;
        break;
      case Block::kElse:
        if (depth == 1 && block.elseAt == std::string_view::npos) {
          block.elseAt = at;
          block.elseLength = length;
        }
        break;
      case Block::kEndIf:
        if (depth == 1) {
          block.end = at;
          return block;
        }
        // An end tag met before any condition has opened is ignored, so the depth never becomes
        // negative.
        if (depth > 0) --depth;
        break;
      default: break;
    }
  }
  // Reached when the text runs out. A start without an end tells IfPass that the condition is
  // unclosed; no start tells it that no condition is left.
  return block;
}

void PutBlockError(HandleBuffer* out, const char* escapedForm, std::string_view expression,
                   std::string_view message) {
  PutTagBytes(out, escapedForm);
  PutTagBytes(out, expression);
  PutTagBytes(out, "--&gt; : ");
  PutTagBytes(out, message);
}

// Handles one outermost condition per turn, writing the text before it, then the chosen branch,
// then going on after the end tag. Only the chosen branch is expanded, so methods named in the
// other one do not run.
SInt16 IfPass(std::string_view text, HandleBuffer* out, const TemplateIncludeContext& context) {
  SInt16 result = 0;
  size_t copied = 0;
  for (;;) {
    const IfBlock block = FindIfBlock(text, copied);
    if (block.start == std::string_view::npos) break;
    const size_t condEnd = FindCommentEnd(text, block.start + block.formLength);
    if (block.end == std::string_view::npos) {
      // A condition without its end: written as it is, with the message.
      PutTagBytes(out, text.substr(copied, block.start - copied));
      const size_t argEnd = condEnd == std::string_view::npos ? text.size() : condEnd;
      PutBlockError(out, "&lt;!--Q7IF ", TagArgument(text, block.start + block.formLength, argEnd),
                    MissingTagText("Q7ENDIF", true));
      copied = condEnd == std::string_view::npos ? text.size() : condEnd + 3;
      PutTagBytes(out, text.substr(copied));
      // The rest was written as it stood, with none of its tags expanded.
      return result;
    }
    const size_t elseEnd = block.elseAt == std::string_view::npos
                               ? std::string_view::npos
                               : FindCommentEnd(text, block.elseAt + block.elseLength);
    const size_t endEnd = FindCommentEnd(text, block.end);
    size_t missing = std::string_view::npos;
    // A tag without its own closing mark picks up the next one in the text. When that lies beyond
    // the start of the end tag it cannot belong to the condition or else tag, which is then
    // reported. The tests follow the order of the tags, so the earliest such tag is named.
    if (condEnd == std::string_view::npos || condEnd > block.end)
      missing = block.start;
    else if (block.elseAt != std::string_view::npos &&
             (elseEnd == std::string_view::npos || elseEnd > block.end))
      missing = block.elseAt;
    else if (endEnd == std::string_view::npos)
      missing = block.end;
    if (missing != std::string_view::npos) {
      result |= SimplePass(text.substr(copied, missing - copied), out, context);
      ReportUnclosedTag(text, missing, out);
      PutTagBytes(out, text.substr(missing));
      return result;
    }
    // The text before the condition is expanded before the condition is evaluated, so a script tag
    // placed there can set a variable that the condition reads.
    result |= SimplePass(text.substr(copied, block.start - copied), out, context);
    const std::string_view expression = TagArgument(text, block.start + block.formLength, condEnd);
    bool error = false;
    Handle condition = NewTagHandle(expression);
    const bool value = condition && EvaluateTagCondition(condition, &error);
    if (condition) DisposeHandle(condition);
    if (error) {
      PutBlockError(out, "&lt;!--Q7IF ", expression,
                    ListText(kLanguageErrorsList, kConditionNotBooleanItem));
    } else if (value) {
      const size_t stop = block.elseAt != std::string_view::npos ? block.elseAt : block.end;
      // The 3 steps over the closing mark. With the mark at 12 and the branch ending at 40, the
      // branch starts at 15 and is 40 - 12 - 3 = 25 bytes long. Going through IfPass again expands
      // conditions nested in it.
      result |= IfPass(text.substr(condEnd + 3, stop - condEnd - 3), out, context);
    } else if (block.elseAt != std::string_view::npos) {
      result |= IfPass(text.substr(elseEnd + 3, block.end - elseEnd - 3), out, context);
    }
    copied = endEnd + 3;
  }
  result |= SimplePass(text.substr(copied), out, context);
  return result;
}

// Turns the kind set by the loop functions into the message shown in the page. Kinds without a
// case, such as kLoopMethodError, get the default text.
std::string LoopErrorText(SInt16 kind) {
  switch (kind) {
    case kLoopNothingToLoop: return ListText(kLanguageErrorsList, 59);
    case kLoopNoTable: return ListText(kLanguageErrorsList, 36);
    case kLoopNotArray: return ListText(kLanguageErrorsList, 52);
    case kLoopNoMethod: return ListText(kLanguageErrorsList, 21);
    case kLoopAccessRefused: return ListText(kErrorCodeTextsList, 31);
    default: return ListText(kErrorCodeTextsList, 48);
  }
}

// The first loop from `from`, with the condition that may enclose it.
struct LoopBlock {
  size_t start = std::string_view::npos;
  size_t formLength = 0;
  size_t end = std::string_view::npos;
  IfBlock condition;  // the condition open when the loop began, when any
};

// Counts loops and conditions side by side to find the first outermost loop and the outermost
// condition open around its start. LoopPass needs both, because it must decide the condition
// before it may run a loop inside one of its branches.
LoopBlock FindLoopBlock(std::string_view text, size_t from) {
  LoopBlock loop;
  int loops = 0, conditions = 0;
  IfBlock open;
  for (size_t at = FindComment(text, from); at != std::string_view::npos;
       at = FindComment(text, at + 1)) {
    size_t length = 0;
    const Block kind = BlockAt(text, at, &length);
    const bool loopClosed = loop.end != std::string_view::npos;
    // Once the first loop has closed, further loop tags are ignored; the scan then goes on only to
    // learn where the enclosing condition has its else and its end.
    if (!loopClosed && kind == Block::kLoop) {
      if (loops == 0) {
        loop.start = at;
        loop.formLength = length;
        if (conditions > 0) loop.condition = open;
      }
      ++loops;
    } else if (!loopClosed && kind == Block::kEndLoop && loops > 0) {
      if (--loops == 0) loop.end = at;
    } else if (kind == Block::kIf) {
      if (conditions == 0) {
        open = IfBlock{};
        open.start = at;
        open.formLength = length;
      }
      ++conditions;
    } else if (kind == Block::kElse && conditions == 1 && open.elseAt == std::string_view::npos) {
      open.elseAt = at;
      open.elseLength = length;
      // loop.condition is a copy taken when the loop began, so an else or end found later has to
      // be copied over again. Comparing the starts makes sure it is still the same condition and
      // not a later one.
      if (loop.start != std::string_view::npos && loop.condition.start == open.start)
        loop.condition = open;
    } else if (kind == Block::kEndIf && conditions > 0) {
      if (--conditions == 0) {
        open.end = at;
        if (loop.start != std::string_view::npos && loop.condition.start == open.start)
          loop.condition = open;
      }
    }
    if (loop.start == std::string_view::npos) continue;
    // A loop closed inside a condition opened before it: the scan goes on
    // until that condition closes.
    const bool enclosed = loop.condition.start != std::string_view::npos;
    if (loop.end != std::string_view::npos && (!enclosed || conditions == 0)) break;
  }
  return loop;
}

// Requires the condition to close after the loop does. With a condition from 0 to 100 and a loop
// from 20 to 60 this holds; a condition that closes inside the loop's body does not enclose it.
bool ConditionEnclosesLoop(const LoopBlock& loop) {
  return loop.condition.start != std::string_view::npos &&
         loop.condition.end != std::string_view::npos && loop.condition.start < loop.start &&
         loop.condition.end > loop.end;
}

// Iteration 0 only asks whether there is anything to loop over; the body is written from 1 on. For
// two selected records the calls are 0, 1, 2 and 3, and the last one answers false. Output written
// before an error stays, with the message after it.
void RunLoop(std::string_view expression, std::string_view body, HandleBuffer* out,
             const TemplateIncludeContext& context, SInt16* result) {
  Handle expr = NewTagHandle(expression);
  if (expr == nullptr) return;
  SInt16 error = 0, table = 0;
  UInt8 saved = 0;
  // table and saved are carried from NextLoopIteration to FinishLoopIteration. table is set to 0
  // on entry to each iteration call and becomes positive only when a record was loaded, so array
  // and method loops skip the finishing step.
  bool more = NextLoopIteration(expr, 0, &error, &table, &saved);
  for (SInt32 n = 1; more && error == 0; ++n) {
    more = NextLoopIteration(expr, n, &error, &table, &saved);
    if (!more || error != 0) break;
    *result |= LoopPass(body, out, context);
    // This has to follow the body, whose tags read the fields of the record loaded for this turn.
    if (table > 0) FinishLoopIteration(table, saved);
  }
  DisposeHandle(expr);
  if (error != 0) PutBlockError(out, "&lt;!--Q7LOOP ", expression, LoopErrorText(error));
}

// Finds one outermost loop per turn. Text outside loops goes to IfPass, while a branch or body
// that may contain loops comes back here. A loop inside a condition is reached only after that
// condition has been evaluated.
SInt16 LoopPass(std::string_view text, HandleBuffer* out, const TemplateIncludeContext& context) {
  SInt16 result = 0;
  size_t copied = 0;
  for (;;) {
    const LoopBlock loop = FindLoopBlock(text, copied);
    if (loop.start == std::string_view::npos) break;
    const size_t tagEnd = FindCommentEnd(text, loop.start + loop.formLength);
    if (loop.end == std::string_view::npos || tagEnd == std::string_view::npos ||
        tagEnd > loop.end) {
      // A loop without its end: the text before it unchanged, the message,
      // and no more loops in this text.
      PutTagBytes(out, text.substr(copied, loop.start - copied));
      const size_t argEnd = tagEnd == std::string_view::npos ? text.size() : tagEnd;
      PutBlockError(out, "&lt;!--Q7LOOP ", TagArgument(text, loop.start + loop.formLength, argEnd),
                    MissingTagText("Q7ENDLOOP", false));
      copied = tagEnd == std::string_view::npos ? text.size() : tagEnd + 3;
      break;
    }
    const size_t endTagEnd = FindCommentEnd(text, loop.end);
    const size_t resume = endTagEnd == std::string_view::npos ? text.size() : endTagEnd + 3;
    if (ConditionEnclosesLoop(loop)) {
      const IfBlock& cond = loop.condition;
      const size_t condEnd = FindCommentEnd(text, cond.start + cond.formLength);
      const size_t elseEnd = cond.elseAt == std::string_view::npos
                                 ? std::string_view::npos
                                 : FindCommentEnd(text, cond.elseAt + cond.elseLength);
      const size_t endEnd = FindCommentEnd(text, cond.end);
      // The text before the condition is expanded first, so its scripts have already run when the
      // condition is evaluated below.
      result |= IfPass(text.substr(copied, cond.start - copied), out, context);
      if (condEnd == std::string_view::npos || endEnd == std::string_view::npos ||
          (cond.elseAt != std::string_view::npos && elseEnd == std::string_view::npos)) {
        ReportUnclosedTag(text, cond.start, out);
        // Everything left has been reported or written as it is; moving copied to the end leaves
        // the closing IfPass call with an empty text, so nothing appears twice.
        copied = text.size();
        PutTagBytes(out, text.substr(cond.start));
        break;
      }
      bool error = false;
      const std::string_view expression = TagArgument(text, cond.start + cond.formLength, condEnd);
      Handle condition = NewTagHandle(expression);
      const bool value = condition && EvaluateTagCondition(condition, &error);
      if (condition) DisposeHandle(condition);
      if (!error && value) {
        // The branch goes through LoopPass and not IfPass because the loop may be in it. When the
        // loop stands in the other branch, it is never run.
        const size_t stop = cond.elseAt != std::string_view::npos ? cond.elseAt : cond.end;
        result |= LoopPass(text.substr(condEnd + 3, stop - condEnd - 3), out, context);
      } else if (!error && cond.elseAt != std::string_view::npos) {
        result |= LoopPass(text.substr(elseEnd + 3, cond.end - elseEnd - 3), out, context);
      }
      copied = endEnd + 3;
      continue;
    }
    // Earlier text is expanded before the loop starts, so a method called there can still prepare
    // the selection or array that the loop walks.
    result |= IfPass(text.substr(copied, loop.start - copied), out, context);
    RunLoop(TagArgument(text, loop.start + loop.formLength, tagEnd),
            text.substr(tagEnd + 3, loop.end - tagEnd - 3), out, context, &result);
    copied = resume;
  }
  result |= IfPass(text.substr(copied), out, context);
  return result;
}

std::string_view HandleView(Handle h) {
  if (h == nullptr) return {};
  return std::string_view(*h, size_t(GetHandleSize(h)));
}

// Runs a pass over a handle's bytes: the view must not move while the pass
// allocates, so the bytes are copied first.
SInt16 RunPass(SInt16 (*pass)(std::string_view, HandleBuffer*, const TemplateIncludeContext&),
               Handle text, HandleBuffer* out, const TemplateIncludeContext& context) {
  const std::string copy = TagHandleText(text);
  return pass(copy, out, context);
}

// The hook replaces the default check entirely when installed. Without it the current user must
// belong to the group allowed to load the table's records.
bool MayReadTable(SInt16 table) {
  if (TagState().hooks.mayReadTable) return TagState().hooks.mayReadTable(table);
  return CurrentUserBelongsToGroup(language::TableLoadGroup(table));
}

bool NextArrayIteration(language::AWatch* item, SInt32 n, SInt16* errorKind) {
  SInt32 count = 0;
  const UInt8 type = item->GetValueKind(&count);
  auto* variable = dynamic_cast<language::AWatchVariable*>(item);
  if (variable == nullptr || !IsArrayType(type) || type == kTwoDimArrayType ||
      type == kPictureArrayType || variable->GetElementIndex() != -1) {
    *errorKind = kLoopNotArray;
    return false;
  }
  // For an array of three elements, iterations 0 to 3 write their number and 4 ends the loop here,
  // before anything is written, so the number of the last turn remains.
  if (count < n) return false;
  // The number is written while the element index is -2, and the index then returns to -1, the
  // value the test above demands of a variable that names a whole array.
  variable->SetElementIndex(-2);
  LangValue number;
  number.type = kLongintType;
  number.longint = n;
  const bool set = variable->SetValue(&number);
  variable->SetElementIndex(-1);
  return set;
}

bool NextTableIteration(SInt16 table, SInt32 n, SInt16* errorKind, SInt16* loopTable,
                        UInt8* savedByte) {
  if (table <= 0) {
    *errorKind = kLoopNoTable;
    return false;
  }
  // The reader is asked once, before the first record: on the web that runs
  // the request's authentication, which the later turns need not repeat.
  if (n == 0 && !MayReadTable(table)) {
    *errorKind = kLoopAccessRefused;
    return false;
  }
  // The selection is counted again on each turn, so a method in the body that makes it smaller
  // ends the loop sooner. Turns count from 1 while positions count from 0: turn 3 loads position
  // 2.
  const SInt32 count = SelectionCount(table);
  if (n == 0) return count > 0;
  if (n > count) return false;
  TableState* state = GetTableState(table);
  if (state == nullptr) {
    *errorKind = kLoopNoTable;
    return false;
  }
  // A page only shows records: they load read-only, so a loop never holds
  // a lock that a method or another process would wait for.
  *savedByte = state->readOnlyTable;
  // The flag is set before the record is loaded, since it has to be in force at that moment; its
  // former value went to the caller, who returns it through FinishLoopIteration.
  state->readOnlyTable = 1;
  UnloadCurrentRecord(table);
  state->position = n - 1;
  language::GotoRecordAndSelect(GetSelectedRecordNumber(n - 1, table), table, false);
  *loopTable = table;
  return true;
}

// Whether the text names a project method; *index its 1-based position.
bool MethodNamed(std::string_view text, SInt16* index) {
  Str255 name;
  MakePString(text.data(), name, SInt16(std::min<size_t>(text.size(), 255)));
  const auto& list = language::ProjectMethodList();
  *index = list.table ? language::FindMethodByName(list.table, list.count, name, false) : 0;
  return *index > 0;
}

}  // namespace

// The method steers its own loop: it is called with the iteration number and goes on as long as it
// answers a Boolean true. A loop over a method Next calls Next(0), Next(1) and so on; false for 0
// means the body is never written.
bool RunLoopMethod(Handle expression, SInt32 n, SInt16* errorKind) {
  const auto& hooks = TagState().hooks;
  const std::string name = TagHandleText(expression);
  void* token = nullptr;
  // Authentication runs for iteration 0 only, whereas the lookup and the access group test below
  // are repeated on every turn.
  if (n == 0 && hooks.authenticateLoopMethod && !hooks.authenticateLoopMethod(&token)) {
    *errorKind = kLoopAccessRefused;
    return false;
  }
  SInt16 index = 0;
  bool answer = false;
  if (!MethodNamed(name.substr(0, 255), &index)) {
    *errorKind = kLoopNoMethod;
  } else if (!CurrentUserBelongsToGroup(language::ProjectMethodAccessGroup(index))) {
    *errorKind = kLoopAccessRefused;
  } else {
    const std::string call = name + "(" + std::to_string(n) + ")";
    WatchPtr item = WatchOf(call);
    LangValue result;
    if (item) item->GetValue(&result);
    // A false answer ends the loop quietly; an evaluation that failed sets the error kind, which
    // makes RunLoop write a message.
    if (item == nullptr || item->LastError() != 0) *errorKind = kLoopMethodError;
    answer = result.type == kBooleanType && result.boolean != 0;
    DisposeValue(&result);
  }
  // All outcomes past authentication come through here, so the token is given back whether the
  // method was missing, refused or run.
  if (token != nullptr && hooks.releaseToken) hooks.releaseToken(token);
  return answer;
}

// The reference is to the live record: a hook installed through it is used from the next tag on,
// and callers must expect unset hooks to be tested for and skipped.
TemplateTagHooks& TemplateTags() { return TagState().hooks; }
TemplateTagSettings& TemplateTagSettingsRecord() { return TagState().settings; }

void ReadTemplateTagSettings() {
  shell::RegisterServerSettingKey(kTemplatePassesKey,
                                  "how often a page's template tags are expanded again over "
                                  "the text they inserted, 1 to 65 (default 1)");
  // The default is stored before the setting is read, so an absent or refused setting leaves 1 and
  // not the number from an earlier call.
  TagState().settings.passes = 1;
  std::string text;
  if (!shell::GetServerSetting(kTemplatePassesKey, &text)) return;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // The whole text must be a number: "3" is accepted, while "3x" stops strtol before the end and
  // is refused, as are an empty text, 0 and 66.
  if (text.empty() || *end != 0 || value < 1 || value > kMostTemplatePasses) {
    platform::Logf(platform::LogLevel::kError, "%s: \"%s\" is not from 1 to %d; 1 is kept",
                   kTemplatePassesKey, text.c_str(), int(kMostTemplatePasses));
    return;
  }
  TagState().settings.passes = SInt32(value);
}

void ResetTemplateTags() { TagState() = TemplateTagState{}; }

bool TokenizingTemplateTag() { return gTokenizingTag; }

// Replaces the page's bytes with their expansion, once per pass, so tags inside inserted text are
// expanded only when more than one pass is set. The loop stops early when a pass reports no
// replacement.
OSErr ProcessTemplateTags(Handle page, const TemplateIncludeContext& context) {
  const SInt32 passes = std::clamp<SInt32>(TagState().settings.passes, 1, kMostTemplatePasses);
  for (SInt32 pass = 0; pass < passes; ++pass) {
    HandleBuffer out;
    if (InitHandleBuffer(&out, 0, 1) != noErr) return memFullErr;
    const SInt16 result = ExpandLoopTags(page, &out, context);
    const SInt32 length = GetBufferLength(&out);
    SetHandleSize(page, length);
    if (MemError() != noErr) {
      DisposeHandleBuffer(&out);
      return memFullErr;
    }
    // The page is dereferenced only after resizing, because a resize may move its block. The
    // buffer can be released once the bytes are copied.
    if (length > 0) std::memcpy(*page, LockBufferData(&out), size_t(length));
    DisposeHandleBuffer(&out);
    if (result != 1) break;
  }
  return noErr;
}

// The entry to the whole nest of passes: loops, conditions and simple tags are all expanded.
// Returns 1 when at least one tag was reported as replaced.
SInt16 ExpandLoopTags(Handle text, HandleBuffer* out, const TemplateIncludeContext& context) {
  return RunPass(&LoopPass, text, out, context);
}

SInt16 ExpandIfTags(Handle text, HandleBuffer* out, const TemplateIncludeContext& context) {
  return RunPass(&IfPass, text, out, context);
}

SInt16 ExpandSimpleTags(Handle text, HandleBuffer* out, const TemplateIncludeContext& context) {
  return RunPass(&SimplePass, text, out, context);
}

// The expression must give a Boolean; a number such as 1 is an error and not true. The error flag
// starts out true, so an expression that yields no item is reported as well.
bool EvaluateTagCondition(Handle expression, bool* error) {
  *error = true;
  const SessionScope session;
  WatchPtr item = WatchOf(HandleView(expression));
  if (item == nullptr) return false;
  LangValue value;
  item->GetValue(&value);
  const bool answer = value.type == kBooleanType && value.boolean != 0;
  *error = value.type != kBooleanType;
  DisposeValue(&value);
  return answer;
}

// Works out anew on each call what the loop runs over: an array variable, a table's selection or a
// project method. False with an error kind of 0 is the normal end of a loop; RunLoop writes a
// message only for another kind.
bool NextLoopIteration(Handle expression, SInt32 iteration, SInt16* errorKind, SInt16* table,
                       UInt8* savedByte) {
  *errorKind = 0;
  *table = 0;
  const SessionScope session;
  const std::string text = TagHandleText(expression);
  Handle code = TokenizeTag(text);
  // The check comes before an item is made, so an expression with an unresolved name is reported
  // as nothing to loop over. The code has not been handed on at this point and must be disposed of
  // here.
  if (!CodeTokenizes(code)) {
    if (code) DisposeHandle(code);
    *errorKind = kLoopNothingToLoop;
    return false;
  }
  WatchPtr item(language::NewWatchFromText(nullptr, code));
  if (item == nullptr) {
    *errorKind = kLoopNothingToLoop;
    return false;
  }
  switch (item->Type()) {
    case language::kWatchProcessVariable:
    case language::kWatchInterprocessVariable:
      return NextArrayIteration(item.get(), iteration, errorKind);
    case language::kWatchTable:
      // The item type just tested is what makes this cast to the table item valid.
      return NextTableIteration(static_cast<language::AWatchFile*>(item.get())->GetTableNumber(),
                                iteration, errorKind, table, savedByte);
    case language::kWatchField: *errorKind = kLoopNotArray; return false;
    default: break;
  }
  // What is left may be the name of a project method. The whole trimmed text is matched against
  // the method list, so a name followed by arguments does not qualify.
  SInt16 index = 0;
  std::string_view name = text;
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  if (!MethodNamed(name.substr(0, 255), &index)) {
    *errorKind = kLoopNothingToLoop;
    return false;
  }
  Handle method = NewTagHandle(name);
  if (method == nullptr) return false;
  const bool answer = RunLoopMethod(method, iteration, errorKind);
  DisposeHandle(method);
  return answer;
}

// Undoes one table turn. The record is unloaded first, while the table is still read-only, and
// only then is the saved flag put back. It enters the session for itself, because the scope of the
// iteration call ended before the body was expanded.
void FinishLoopIteration(SInt16 table, UInt8 savedByte) {
  const SessionScope session;
  UnloadCurrentRecord(table);
  if (TableState* state = GetTableState(table)) state->readOnlyTable = savedByte;
}

// Expands the two variable forms and the bracket form. The expression is cut out, a format split
// off, and the value turned into an error text, an image tag or page text. The caller owns the
// result.
Handle ExpandVarTag(Handle tagHandle, SInt16 kind) {
  const std::string tag = TagHandleText(tagHandle);
  const bool bracket = kind == kTagBracket;
  const bool html = kind == kTagHtmlVariable;
  if (tag.size() < (bracket ? kShortestBracketTag : kShortestVariableTag)) return NewHandle(0);
  std::string_view expression;
  if (bracket) {
    expression = std::string_view(tag).substr(1, tag.size() - 2);
  } else {
    const TagForm* form = SimpleFormAt(tag, 0);
    const size_t formLength = form ? std::strlen(form->text) : 0;
    // Leaves off the three bytes of the closing mark, which are still part of the tag handed in.
    const size_t end = tag.size() >= 3 ? tag.size() - 3 : 0;
    expression = TagArgument(tag, formLength, end);
  }
  // A display format follows ";" after a call's parentheses.
  bool hasFormat = false;
  std::string_view format;
  // For "F(x);##0" the offsets are 1, 3 and 4, so the expression becomes "F(x)" and the format
  // "##0". In "F(a;b)" the semicolon comes before the parenthesis closes, so it separates
  // arguments and nothing is split off.
  const size_t open = expression.find('('), close = expression.find(')'),
               semi = expression.find(';');
  if (open != std::string_view::npos && close != std::string_view::npos &&
      semi != std::string_view::npos && open < close && close < semi &&
      expression.size() - semi - 1 <= kLongestFormat) {
    hasFormat = true;
    format = expression.substr(semi + 1);
    expression = expression.substr(0, semi);
  }
  const SessionScope session;
  Handle code = TokenizeTag(expression);
  if (hasFormat && !CodeTokenizes(code) && !expression.empty()) {
    // The character before ";" may belong to the format's call rather than
    // to the expression.
    if (code) DisposeHandle(code);
    code = TokenizeTag(expression.substr(0, expression.size() - 1));
  }
  WatchPtr item(code ? language::NewWatchFromText(nullptr, code) : nullptr);
  LangValue value;
  if (item) item->GetValue(&value);
  Handle replacement = nullptr;
  // The page shows the tag's expression together with the language's error text in place of a
  // value, so the author of a page can see which tag failed.
  if (item == nullptr || value.type == kUndefinedType) {
    Str255 message;
    language::WatchErrorText(item.get(), message);
    std::string text = bracket ? "[" : html ? "&lt;!--Q7HTMLVAR " : "&lt;!--Q7VAR ";
    text += expression;
    text += bracket ? "]" : "--&gt; : ";
    text += TagPString(message);
    replacement = NewTagHandle(text);
  } else if (value.type == kPictureType) {
    replacement = PictureTag(item.get(), value);
  } else {
    Handle text = nullptr;
    // Outside a contextual session an array shows the number of its selected element: with element
    // 3 selected the page gets "3".
    if (!Contextual() && IsSelectedNumberArray(value.type))
      text = NewTagHandle(std::to_string(value.array.current));
    else
      text = ValueToWebText(&value, hasFormat, format);
    const std::string bytes = TagHandleText(text);
    if (text) DisposeHandle(text);
    // The HTML form inserts its text unescaped. A variable or bracket tag does so only when the
    // text starts with a byte of value 1, which is a mark and is removed; other text is escaped.
    if (html)
      replacement = IncomingHtml(bytes);
    else if (!bytes.empty() && bytes[0] == 1)
      replacement = IncomingHtml(std::string_view(bytes).substr(1));
    else
      replacement = WebEscapeHtml(bytes.data(), SInt32(bytes.size()));
  }
  DisposeValue(&value);
  return replacement;
}

// A null result removes the tag from the page. That covers a tag too short to name a method, a
// missing hook, and a method that sent nothing.
Handle ExpandScriptTag(Handle tagHandle) {
  const std::string tag = TagHandleText(tagHandle);
  if (tag.size() <= kShortestScriptTag || TagState().hooks.runWebMethod == nullptr) return nullptr;
  const size_t end = tag.size() >= 3 ? tag.size() - 3 : tag.size();
  // Drops the four opening and three closing bytes but keeps the tag's word, so the hook can still
  // tell an action from a script. The length check above keeps the subtraction from going below
  // zero.
  Handle call = NewTagHandle(std::string_view(tag).substr(4, end - 4));
  if (call == nullptr) return nullptr;
  Handle sent = TagState().hooks.runWebMethod(call);
  DisposeHandle(call);
  if (sent == nullptr) return nullptr;
  const std::string bytes = TagHandleText(sent);
  DisposeHandle(sent);
  if (bytes.empty()) return nullptr;
  // Follows the rule used for variables: a leading byte of 1 marks HTML to insert as it is, and
  // other text is escaped.
  if (bytes[0] == 1) return IncomingHtml(std::string_view(bytes).substr(1));
  return WebEscapeHtml(bytes.data(), SInt32(bytes.size()));
}

// Replaces the tag with the processed text of the named file. Refused nesting, a file that is not
// found, a page including itself and a failed rewrite all end in the same refusal text.
Handle ExpandIncludeTag(Handle tagHandle, SInt16 kind, const TemplateIncludeContext& context) {
  (void)kind;
  const std::string tag = TagHandleText(tagHandle);
  const TagForm* form = SimpleFormAt(tag, 0);
  const size_t formLength = form ? std::strlen(form->text) : 0;
  std::string_view path = TagArgument(tag, formLength, tag.size() >= 3 ? tag.size() - 3 : 0);
  while (!path.empty() && path.front() == ' ') path.remove_prefix(1);
  const std::string refusal = "&lt;!--Q7INCLUDE " + std::string(path) +
                              "--&gt; : " + ListText(kErrorFirstLinesList, kIncludeRefusedItem);
  // Tested before the file is looked up, so an included page cannot include another one and
  // inclusion stops at one level.
  if (context.nestedInclude) return NewTagHandle(refusal);
  Handle pathHandle = NewTagHandle(path);
  if (pathHandle == nullptr) return nullptr;
  FSSpec spec;
  OSErr err = FindWebFile(pathHandle, nullptr, &spec, nullptr, false);
  // Volume, folder and name are compared, not the path text, so a page is recognized as itself
  // even when the tag spells its path differently.
  const bool self = err == noErr && spec.vRefNum == context.folderVolume &&
                    spec.parID == context.folderId &&
                    EqualString(spec.name, context.fileName, false, true);
  Handle replacement = nullptr;
  if (err == noErr && !self) {
    HandleBuffer out;
    if (InitHandleBuffer(&out, 0, 1) == noErr) {
      err = RewritePageUrls(&out, pathHandle, false, nullptr);
      if (err == noErr)
        replacement = NewTagHandle(std::string_view(reinterpret_cast<char*>(LockBufferData(&out)),
                                                    size_t(GetBufferLength(&out))));
      // The replacement was copied out above, so the buffer can go whether or not the rewrite
      // succeeded.
      DisposeHandleBuffer(&out);
    }
  }
  DisposeHandle(pathHandle);
  return replacement ? replacement : NewTagHandle(refusal);
}

}  // namespace server
