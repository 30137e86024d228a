// Page template tags: HTML comments of a fixed form that the web server
// replaces before a page goes out. Q7VAR and Q7HTMLVAR insert the value of an
// expression, Q7SCRIPT and Q7ACTION the text a project method sends,
// Q7INCLUDE another file of the web folder; Q7IF / Q7ELSE / Q7ENDIF select
// and Q7LOOP / Q7ENDLOOP repeat the text between them (over a selection, an
// array or a method). With the older bracket syntax ('wvar' 0) an expression
// between "[" and "]" is inserted instead of the comment tags.
//
// Every faulty tag is replaced by its escaped form and a message, so the
// browser shows what went wrong and the rest of the page still goes out.
//
// Passes: a page is expanded once by default. Text that a tag inserted as
// HTML may itself hold tags; with `web-template-passes` above 1 the page is
// scanned again while a pass replaced something (at most 65 passes). One
// pass is the default because a second one runs whatever a visitor managed
// to place in a value shown as HTML.
#pragma once

#include <string_view>

#include "framework/system/HandleBuffer.h"
#include "language/core/LangValue.h"
#include "platform/MacTypes.h"

namespace server {

// Where the page being expanded comes from; passed down unchanged.
struct TemplateIncludeContext {
  bool nestedInclude = false;  // the text is itself an included file: no Q7INCLUDE
  SInt16 folderVolume = 0;     // the page's folder
  SInt32 folderId = 0;
  Str63 fileName = {0};  // the page's own file name
};

// Tag kinds.
enum : SInt16 {
  kTagBracket = 1,
  kTagVariable = 2,
  kTagHtmlVariable = 3,
  kTagAction = 10,
  kTagScript = 11,
  kTagInclude = 12,
};

// Loop error kinds (0 none).
enum : SInt16 {
  kLoopNothingToLoop = 1,
  kLoopNoTable = 2,
  kLoopNotArray = 3,
  kLoopNoMethod = 4,
  kLoopAccessRefused = 5,
  kLoopMethodError = 6,
};

// What the tags reach above this layer: app/WebTemplateServices.cpp installs the web methods, the
// loop authentication, the visitor's table rights and the syntax;
// server/web/protocol/WebSessionDispatch.cpp the contextual session's members. An empty member
// answers as its comment documents; an empty mayReadTable leaves the decision to the running
// process's user.
struct TemplateTagHooks {
  // Runs the method of a Q7SCRIPT / Q7ACTION tag: `call` is the tag's text
  // without "<!--" and "-->" ("Q7SCRIPT/name/params"). Answers the text the
  // method sent in a new handle (nil: nothing). Empty: nothing.
  Handle (*runWebMethod)(Handle call) = nullptr;
  // Before a loop method's first call: builds the web parameters and checks
  // the request's credentials. False refuses (the hook marks the request as
  // needing authentication); *token is the accepted user's token (null: keep
  // the process's), released by releaseToken after the first call. Empty:
  // accepted with no token.
  bool (*authenticateLoopMethod)(void** token) = nullptr;
  void (*releaseToken)(void* token) = nullptr;
  // Whether the request is served inside a contextual session; evaluations
  // then run in the session process between enterSession and leaveSession
  // (leave gets what enter answered). Empty: not contextual.
  bool (*contextual)() = nullptr;
  void* (*enterSession)() = nullptr;
  void (*leaveSession)(void* saved) = nullptr;
  // Whether the request's visitor may read a table (its load group): a web
  // process's own token is its creator's and says nothing about him. Empty:
  // the running process's user (a session's, or a test's).
  bool (*mayReadTable)(SInt16 table) = nullptr;
  // The syntax in force ('wvar': 1 comment tags, 0 brackets); empty: the
  // settings record's.
  SInt32 (*syntax)() = nullptr;
};
TemplateTagHooks& TemplateTags();

// What the settings decide: the syntax ('wvar': 1 comment tags, 0 bracket
// syntax) and the passes (`web-template-passes`, 1 to 65).
struct TemplateTagSettings {
  SInt32 syntax = 1;
  SInt32 passes = 1;
};
TemplateTagSettings& TemplateTagSettingsRecord();
// Reads `web-template-passes` from the settings file (registering the key);
// a value outside 1..65 is logged and 1 kept.
void ReadTemplateTagSettings();
// Hooks and settings back to their defaults.
void ResetTemplateTags();

// Replaces the page's contents with the expanded text. Answers 0, or -108
// when the page handle cannot be resized (it is then left as it was).
[[nodiscard]] OSErr ProcessTemplateTags(Handle page, const TemplateIncludeContext& context);

// The three passes over one text (offset 0 to its end) into the buffer.
// Each answers 1 when at least one variable, script, action or include tag
// was replaced, else 0.
SInt16 ExpandLoopTags(Handle text, HandleBuffer* out, const TemplateIncludeContext& context);
SInt16 ExpandIfTags(Handle text, HandleBuffer* out, const TemplateIncludeContext& context);
SInt16 ExpandSimpleTags(Handle text, HandleBuffer* out, const TemplateIncludeContext& context);

// A condition's value; *error is set (and false answered) when the text
// does not evaluate to a boolean.
bool EvaluateTagCondition(Handle expression, bool* error);

// One step of a loop: iteration 0 asks whether there is anything at all,
// then 1, 2, ... whether to write the body once more. *errorKind (0 none),
// *table (a loop over a table: its number, for unloading afterwards) and
// *savedByte (the table state's borrowed byte) are outputs.
bool NextLoopIteration(Handle expression, SInt32 iteration, SInt16* errorKind, SInt16* table,
                       UInt8* savedByte);
// A loop over a project method: for iteration 0 the request is
// authenticated first; then the method runs with $1 = n and its $0 (a
// boolean) is the answer. Error kinds 4 (no such method), 5 (refused) and 6
// (the method failed).
bool RunLoopMethod(Handle expression, SInt32 iteration, SInt16* errorKind);
// After a body of a loop over a table: unloads its current record and puts
// the borrowed byte back.
void FinishLoopIteration(SInt16 table, UInt8 savedByte);

// The text of a value as a variable tag shows it, with its display format
// when one is given.
Handle ValueToWebText(const LangValue* value, bool hasFormat, std::string_view format);

// Whether a tag's expression is being tokenized now (the tokenizer then
// hides the methods reserved from the web).
bool TokenizingTemplateTag();

// The replacements, in new handles (nil: nothing).
Handle ExpandVarTag(Handle tag, SInt16 kind);
Handle ExpandScriptTag(Handle tag);
Handle ExpandIncludeTag(Handle tag, SInt16 kind, const TemplateIncludeContext& context);

}  // namespace server
