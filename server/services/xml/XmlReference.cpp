/*
 * Translates between the 16-digit references that methods hold and the documents and nodes they
 * name, and reports failures. A command's argument is read into two numbers, which the manager and
 * then the document look up. New references travel the other way, from two numbers to digits in
 * the command's result. Reading never fails by itself: unusable input gives zeros, and
 * ResolveXmlReference turns those into an error.
 */
#include "server/services/xml/XmlReference.h"

#include <algorithm>

#include "language/core/CommandCalls.h"
#include "language/core/VariableAccess.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "server/services/xml/XMLMgr.h"
#include "server/services/xml/XMLQ7Doc.h"
#include "server/services/xml/XmlLibrary.h"
#include "shell/ErrorReporting.h"

namespace server::xml {
namespace {

constexpr SInt16 kXmlPlaceWords = 440;
constexpr SInt16 kLineWordItem = 9;
constexpr SInt16 kColumnWordItem = 14;

// Reads a window of eight positions starting at `from`. A skipped character uses up its position
// but adds no digit, so "00-00-00-01" gives 0 for the first window and 1 from the remaining "-01".
// Eight digits at most fill 32 bits exactly, and a window starting past the end gives 0.
UInt32 DecodeGroup(const char* characters, size_t from, size_t length) {
  UInt32 n = 0;
  for (size_t i = from; i < std::min(from + 8, length); ++i) {
    const char c = characters[i];
    if (c >= '0' && c <= '9')
      n = n * 16 + UInt32(c - '0');
    else if (c >= 'A' && c <= 'F')
      n = n * 16 + UInt32(c - 'A' + 10);
  }
  return n;
}

}  // namespace

void DecodeXmlReference(const char* characters, size_t length, UInt32* document, UInt32* element) {
  length = std::min(length, kXmlReferenceLength);
  *document = DecodeGroup(characters, 0, length);
  *element = DecodeGroup(characters, 8, length);
}

void ReadXmlReference(const LangValue* value, UInt32* document, UInt32* element) {
  *document = 0;
  *element = 0;
  (void)TheXmlManager();
  if (value == nullptr) return;
  if (value->type == kTextType) {
    if (value->handle == nullptr) return;
    // Takes the smaller of the recorded size and the real block size, so decoding cannot read
    // beyond the handle.
    const size_t length = size_t(std::min<Size>(value->size, GetHandleSize(value->handle)));
    DecodeXmlReference(*value->handle, length, document, element);
  } else if (value->type == kFixedStringType) {
    DecodeXmlReference(reinterpret_cast<const char*>(value->string + 1), value->string[0], document,
                       element);
  }
}

std::string EncodeXmlReference(UInt32 document, UInt32 element) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out(kXmlReferenceLength, '0');
  // Digit i counts from the least significant end, so it lands at 7 - i or 15 - i. For element
  // 0x10, i = 1 yields the digit 1 at index 14, giving "00000010".
  for (int i = 0; i < 8; ++i) {
    out[size_t(7 - i)] = kDigits[(document >> (4 * i)) & 15];
    out[size_t(15 - i)] = kDigits[(element >> (4 * i)) & 15];
  }
  return out;
}

void WriteXmlReference(LangValue* target, UInt32 document, UInt32 element) {
  if (target == nullptr) return;
  const std::string digits = EncodeXmlReference(document, element);
  // An undefined target only changes type here, then falls into the fixed-string branch below,
  // which fills it.
  if (target->type == kUndefinedType) {
    DisposeValue(target);
    target->type = kFixedStringType;
  }
  if (target->type == kFixedStringType) {
    target->declaredLength = SInt16(kXmlReferenceLength);
    target->string[0] = UInt8(kXmlReferenceLength);
    std::copy(digits.begin(), digits.end(), target->string + 1);
    return;
  }
  DisposeValue(target);
  (void)MakeTextValue(target, digits.data(), SInt32(digits.size()));
}

void WriteXmlReference(language::CommandArgs* args, UInt32 document, UInt32 element) {
  // Without a result slot in the arguments, the reference goes to the current command's result.
  WriteXmlReference(args->result != nullptr ? args->result : language::CurrentCommandResult(),
                    document, element);
}

std::u16string FormatXmlErrorMessage(const std::u16string& message, SInt32 line, SInt32 column) {
  Str255 lineWord;
  Str255 columnWord;
  GetIndString(lineWord, kXmlPlaceWords, kLineWordItem);
  GetIndString(columnWord, kXmlPlaceWords, kColumnWordItem);
  std::u16string out = message;
  out += u" : ";
  out += PStringToUtf16(lineWord);
  out += u' ';
  for (char c : std::to_string(SInt16(line))) out += char16_t(c);
  out += u',';
  out += PStringToUtf16(columnWord);
  out += u' ';
  for (char c : std::to_string(SInt16(column))) out += char16_t(c);
  out += u'.';
  return out;
}

void FailXmlCommand(SInt16 code) {
  shell::ReportXmlCommandError(kXmlTitleCommand, code, nullptr);
  language::SetOK(0);
}

bool ResolveXmlReference(language::CommandArgs* args, XmlNeed need, XmlTarget* target,
                         SInt16 missingDocument) {
  *target = XmlTarget{};
  ReadXmlReference(language::ArgumentValue(*args, 1), &target->documentId, &target->elementId);
  // Tested before the document is looked up, so a reference of all zeros fails with the element
  // error, not the document one, in a command that needs an element.
  if (need == XmlNeed::kElement && target->elementId == 0) {
    FailXmlCommand(kXmlErrNoElement);
    return false;
  }
  target->document = TheXmlManager().FindDocument(target->documentId);
  if (target->document == nullptr) {
    FailXmlCommand(missingDocument);
    return false;
  }
  // In a command that needs only the document, the element number is still recorded in the target,
  // but it is not looked up and node stays null.
  if (need == XmlNeed::kElement) {
    target->node = target->document->NodeOfId(target->elementId);
    if (target->node == nullptr) {
      FailXmlCommand(kXmlErrNoElement);
      return false;
    }
  }
  return true;
}

}  // namespace server::xml
