// XML references: how a method names a document and one of its elements.
//
// A reference is 16 upper-case hexadecimal digits, the document half then
// the element half, most significant digit first. Reading skips every other
// character (a lower-case digit included), so a damaged reference decodes to
// numbers that name nothing rather than to something else by accident. The
// numbers are those of the manager's and the document's registries
// (XMLMgr.h, XMLQ7Doc.h), never addresses.
//
// Every command that takes a reference opens with the same prologue
// (ResolveXmlReference): an element half of 0 fails with 9925 where the
// command needs an element, a document half that names no open document
// with 9926 (9927 in the commands that say so), an element half that names
// no node of that document with 9925; each failure is reported and OK
// becomes 0.
#pragma once

#include <string>

#include "language/core/CommandParams.h"
#include "platform/MacTypes.h"

namespace xercesc_3_2 {
class DOMNode;
}

namespace server::xml {

class XMLQ7Doc;

// Error codes of the XML commands.
enum : SInt16 {
  kXmlErrNoSaxDocument = 9915,
  kXmlErrNoOpenElement = 9916,
  kXmlErrNotTextArray = 9917,
  kXmlErrBadName = 9918,
  kXmlErrBadEncoding = 9919,
  kXmlErrNoEvent = 9920,
  kXmlErrNotAtStart = 9921,
  kXmlErrMissingValue = 9922,
  kXmlErrEmptyAttributeName = 9923,
  kXmlErrLibraryException = 9924,
  kXmlErrNoElement = 9925,
  kXmlErrNoDocument = 9926,
  kXmlErrNoDocumentOption = 9927,
  kXmlErrNoChildNamed = 9928,
  kXmlErrChildIndex = 9929,
  kXmlErrNoAttributeNamed = 9930,
  kXmlErrAttributeIndex = 9931,
  kXmlErrSaxParse = 9933,
  kXmlErrSaxFatal = 9934,
  kXmlErrParse = 9935,
};
// Title indexes of the error dialog ('STR#' 93).
constexpr SInt16 kXmlTitleParse = 1;
constexpr SInt16 kXmlTitleCommand = 2;

constexpr size_t kXmlReferenceLength = 16;

// Decodes up to `length` characters (at most 16; missing ones count as
// skipped): the first eight give the document, the next eight the element.
void DecodeXmlReference(const char* characters, size_t length, UInt32* document, UInt32* element);
// A text or fixed-length string value; any other value, or a text without a
// handle, gives 0 and 0.
void ReadXmlReference(const LangValue* value, UInt32* document, UInt32* element);
// The 16 digits.
std::string EncodeXmlReference(UInt32 document, UInt32 element);
// Stores the reference into the command's result: an undefined result
// becomes a fixed-length string of 16, a fixed-length string takes 16, a
// text 16 characters, any other value becomes a text of 16.
void WriteXmlReference(LangValue* target, UInt32 document, UInt32 element);
void WriteXmlReference(language::CommandArgs* args, UInt32 document, UInt32 element);

// The parser's message with its place: message, " : ", the word for line
// ('STR#' 440 item 9), a space, the line, ",", the word for column (item 14),
// a space, the column, ".". Line and column print as 16-bit values.
std::u16string FormatXmlErrorMessage(const std::u16string& message, SInt32 line, SInt32 column);

// Reports the code (no detail) under the command title and sets OK to 0.
void FailXmlCommand(SInt16 code);

// What the prologue found.
struct XmlTarget {
  XMLQ7Doc* document = nullptr;
  xercesc_3_2::DOMNode* node = nullptr;  // null when the element half was not needed
  UInt32 documentId = 0;
  UInt32 elementId = 0;
};
enum class XmlNeed { kDocument, kElement };
// The prologue on argument 1: true with the target found, false after the
// error was reported and OK set to 0. missingDocument is 9926 or 9927.
bool ResolveXmlReference(language::CommandArgs* args, XmlNeed need, XmlTarget* target,
                         SInt16 missingDocument = kXmlErrNoDocument);

}  // namespace server::xml
