/*
 * Turns the writer commands into calls on the document's writer, which is looked up, or made, from
 * the number in argument 1. Most commands first close a start tag left open by an earlier one,
 * then write their piece and set OK. Starting an element leaves its tag open so that attributes
 * can follow, and the next command decides how the tag is closed. Starting a document fills the
 * shared output options just before the writer is made and resets them afterwards, so they do not
 * reach a later document.
 */
#include "server/services/xml/SaxWriterCommands.h"

#include <string>

#include "language/core/CommandParams.h"
#include "language/core/LangValue.h"
#include "language/core/VariableRef.h"
#include "platform/Files.h"
#include "server/services/xml/ProcessXmlState.h"
#include "server/services/xml/SaxDocuments.h"
#include "server/services/xml/XMLQ7SaxWriter.h"
#include "server/services/xml/XMLQ7Utils.h"
#include "server/services/xml/XmlArguments.h"
#include "server/services/xml/XmlReference.h"

namespace server::xml {

using language::CommandArgs;
using language::CommandConstants;

namespace {

// The writer of argument 1's document, with a start tag still open closed
// (followed by a break unless the command writes content at once); null
// after reporting why there is none.
XMLQ7SaxWriter* SaxWriterForCommand(CommandArgs* args, bool breakAfterStartTag) {
  SInt16 error = 0;
  XMLQ7SaxWriter* writer = FindOrMakeSaxWriter(language::ParamLong(args, 1), &error);
  if (writer == nullptr) {
    FailXmlCommand(error);
    return nullptr;
  }
  // Closing here, before the caller writes, keeps new content out of the parent's tag.
  writer->CloseStartTag(breakAfterStartTag);
  return writer;
}

// Text between two fixed pieces, then a line break (851, 852, 857).
void WriteSaxMarkup(CommandArgs* args, const char16_t* before, const char16_t* after) {
  XMLQ7SaxWriter* writer = SaxWriterForCommand(args, true);
  if (writer == nullptr) return;
  // The argument goes out unescaped between the two pieces. For a comment the first piece ends in
  // a space, so note is written with a space before it and none after.
  writer->WriteString(before + GetArgumentAsString(args, 2) + after);
  writer->WriteLineBreak();
  language::SetCommandOK(true);
}

bool IsSaxTextKind(UInt8 type) {
  return type == kTextType || type == kFixedStringType || type == kAlphaType;
}

// The element's name, checked; the start tag is then open. False after
// reporting 9918.
bool StartSaxElement(CommandArgs* args, XMLQ7SaxWriter** writer) {
  *writer = SaxWriterForCommand(args, true);
  if (*writer == nullptr) return false;
  const std::u16string name = GetArgumentAsString(args, 2);
  // The parent's start tag has been closed by now, so a refused name still leaves that change in
  // the file.
  if (!IsValidXmlName(name)) {
    FailXmlCommand(kXmlErrBadName);
    return false;
  }
  (*writer)->StartElement(name);
  return true;
}

// Whether the attribute's name can be written; false after reporting 9923
// for an empty one, 9918 for one XML does not take as a name (the tag would
// not parse).
bool CheckSaxAttributeName(const std::u16string& name) {
  if (name.empty()) {
    FailXmlCommand(kXmlErrEmptyAttributeName);
    return false;
  }
  if (!IsValidXmlName(name)) {
    FailXmlCommand(kXmlErrBadName);
    return false;
  }
  return true;
}

// 921's pair (i, i + 1), both variables. Two arrays give one attribute per
// element of the first; two texts one attribute. False after an error.
bool WriteSaxVariablePair(CommandArgs* args, SInt16 i, XMLQ7SaxWriter* writer) {
  language::CommandParam* names = language::ArgumentParam(*args, i);
  language::CommandParam* values = language::ArgumentParam(*args, SInt16(i + 1));
  // A pair for which either lookup gives null is passed over and counts as success.
  if (names == nullptr || values == nullptr) return true;
  VariableRef namesRef = language::MakeVariableRef(*names);
  VariableRef valuesRef = language::MakeVariableRef(*values);
  LangValue nameValue;
  LangValue valueValue;
  GetVariableRefValue(&namesRef, &nameValue);
  GetVariableRefValue(&valuesRef, &valueValue);
  bool ok = true;
  // Both sides must be arrays for the element-by-element path; an array paired with a single text
  // ends in the error branch.
  const bool arrays = nameValue.type >= kRealArrayType && nameValue.type <= kBooleanArrayType &&
                      valueValue.type >= kRealArrayType && valueValue.type <= kBooleanArrayType;
  if (arrays) {
    for (SInt32 j = 1; j <= nameValue.array.count && ok; ++j) {
      LangValue name;
      LangValue value;
      GetArrayElementValue(&nameValue, j, -1, true, &name);
      // With three names and two values, the third attribute gets the text of a value that was
      // never filled. Surplus values are ignored, because the names set the count.
      if (j <= valueValue.array.count) GetArrayElementValue(&valueValue, j, -1, true, &value);
      std::u16string nameText = ValueToVString(name);
      // Names from arrays are cut to 255 UTF-16 units before the check, so the check sees what
      // would be written.
      if (nameText.size() > 255) nameText.resize(255);
      ok = CheckSaxAttributeName(nameText);
      if (ok) writer->WriteAttribute(nameText, ValueToVString(value));
      // Both values are released before the loop condition looks at ok, so a refused name frees
      // them too.
      DisposeValue(&name);
      DisposeValue(&value);
    }
  } else if (IsSaxTextKind(nameValue.type) && IsSaxTextKind(valueValue.type)) {
    const std::u16string nameText = ValueToVString(nameValue);
    ok = CheckSaxAttributeName(nameText);
    if (ok) writer->WriteAttribute(nameText, ValueToVString(valueValue));
  } else {
    FailXmlCommand(kXmlErrNotTextArray);
    ok = false;
  }
  // Reached on success and on failure alike; an early return above would skip handing the two
  // values back.
  ResetValueForRef(&namesRef, &nameValue);
  ResetValueForRef(&valuesRef, &valueValue);
  return ok;
}

}  // namespace

void SaxAddDoctypeCommand(CommandArgs* args, const CommandConstants&) {
  WriteSaxMarkup(args, u"<!DOCTYPE ", u">");
}

void SaxAddCommentCommand(CommandArgs* args, const CommandConstants&) {
  WriteSaxMarkup(args, u"<!-- ", u"-->");
}

void SaxAddProcessingInstructionCommand(CommandArgs* args, const CommandConstants&) {
  WriteSaxMarkup(args, u"<?", u"?>");
}

void SaxStartElementCommand(CommandArgs* args, const CommandConstants& constants) {
  if (constants.values[0] == 1) {
    SaxStartElementByVariablesCommand(args, constants);
    return;
  }
  XMLQ7SaxWriter* writer = nullptr;
  if (!StartSaxElement(args, &writer)) return;
  // Arguments 3 and 4 form the first pair, 5 and 6 the second.
  for (SInt16 i = 3; i <= args->count; i += 2) {
    // A name that is not a text drops its value with it: given 5, x, k, v after the element's
    // name, just k=v is written. The value's own type is not tested.
    if (!IsSaxTextKind(language::GetArgumentType(*args, i))) continue;
    const std::u16string name = GetArgumentAsString(args, i);
    // Attributes already written stay, and the start tag remains open for the next command to
    // close.
    if (!CheckSaxAttributeName(name)) return;
    // A name without its value: the method's list is cut short.
    if (i + 1 > args->count) {
      FailXmlCommand(kXmlErrMissingValue);
      return;
    }
    writer->WriteAttribute(name, GetArgumentAsString(args, SInt16(i + 1)));
  }
  language::SetCommandOK(true);
}

void SaxStartElementByVariablesCommand(CommandArgs* args, const CommandConstants&) {
  XMLQ7SaxWriter* writer = nullptr;
  if (!StartSaxElement(args, &writer)) return;
  for (SInt16 i = 3; i <= args->count; i += 2)
    if (!WriteSaxVariablePair(args, i, writer)) return;
  language::SetCommandOK(true);
}

void SaxEndElementCommand(CommandArgs* args, const CommandConstants&) {
  SInt16 error = 0;
  // Looks the writer up directly instead of through SaxWriterForCommand, which would close the
  // start tag first. With the tag still open, EndElement can write an element without content as a
  // single empty tag.
  XMLQ7SaxWriter* writer = FindOrMakeSaxWriter(language::ParamLong(args, 1), &error);
  if (writer == nullptr) {
    FailXmlCommand(error);
    return;
  }
  if (!writer->EndElement()) {
    FailXmlCommand(kXmlErrNoOpenElement);
    return;
  }
  language::SetCommandOK(true);
}

void SaxAddCharactersCommand(CommandArgs* args, const CommandConstants&) {
  // No break after the start tag, since a break there would become part of the element's text.
  XMLQ7SaxWriter* writer = SaxWriterForCommand(args, false);
  if (writer == nullptr) return;
  writer->WriteText(GetArgumentAsString(args, 2));
  language::SetCommandOK(true);
}

void SaxAddCDataCommand(CommandArgs* args, const CommandConstants&) {
  XMLQ7SaxWriter* writer = SaxWriterForCommand(args, false);
  if (writer == nullptr) return;
  writer->WriteCData(GetArgumentAsString(args, 2));
  language::SetCommandOK(true);
}

void SaxStartDocumentCommand(CommandArgs* args, const CommandConstants&) {
  XmlOutputOptions& options = CurrentXmlOutputOptions();
  const SInt32 docRef = language::ParamLong(args, 1);
  SInt64 position = 0;
  // A position other than 0 means something has been written, and a declaration has to come first.
  // The document test comes before the cast, so a number is narrowed to 16 bits only after it has
  // been accepted.
  if (IsSaxDocument(docRef) && FSGetForkPosition(SInt16(docRef), &position) == noErr &&
      position != 0) {
    FailXmlCommand(kXmlErrNotAtStart);
    options.Reset();
    return;
  }
  bool ok = true;
  const std::u16string encoding = GetArgumentAsString(args, 2);
  if (XMLQ7Utils::isSupportedEncoding(encoding)) {
    options.encoding = encoding;
  } else {
    // The failure is noted but the command goes on: the options keep the encoding they had, and
    // the writer is still made with the flags below.
    FailXmlCommand(kXmlErrBadEncoding);
    ok = false;
  }
  if (args->count >= 3) options.standalone = language::ParamFlag(args, 3);
  if (args->count >= 4) options.indent = language::ParamFlag(args, 4);
  SInt16 error = 0;
  // The options have to be complete before this call, because a writer made here takes its
  // declaration and layout from them. The reset follows whether or not a writer came back.
  XMLQ7SaxWriter* writer = FindOrMakeSaxWriter(docRef, &error);
  options.Reset();
  if (writer == nullptr) {
    // A command reports its first error only.
    if (ok) FailXmlCommand(error);
    return;
  }
  // After a bad encoding OK is left as the error set it; otherwise it depends on the writer having
  // a formatter.
  if (ok) language::SetCommandOK(writer->HasFormatter());
}

}  // namespace server::xml
