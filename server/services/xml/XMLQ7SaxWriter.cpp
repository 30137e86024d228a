#include "server/services/xml/XMLQ7SaxWriter.h"

#include <xercesc/util/XMLException.hpp>

#include "engine/data/base/FileRetry.h"
#include "language/core/CommandParams.h"
#include "server/services/xml/ProcessXmlState.h"

namespace server::xml {

namespace {

constexpr XMLCh kLineBreak[] = {13, 10};

char16_t AsciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

}  // namespace

bool IsUtf16EncodingName(const std::u16string& name) {
  static constexpr std::u16string_view kUtf16 = u"UTF-16";
  if (name.size() != kUtf16.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (AsciiUpper(name[i]) != kUtf16[i]) return false;
  return true;
}

void MyXMLFormatTarget::writeChars(const XMLByte* toWrite, XMLSize_t count,
                                   xercesc::XMLFormatter*) {
  if (count == 0) return;
  // The result stays in LastFileError for the method to see.
  (void)WriteFileRetry(toWrite, SInt32(count), docRef_);
}

XMLQ7SaxWriter::XMLQ7SaxWriter(SInt16 docRef) : docRef_(docRef), target_(docRef) {
  if (FSGetForkRef(docRef, &file_) != noErr) file_ = FSRef{};
  const XmlOutputOptions& options = CurrentXmlOutputOptions();
  indent_ = options.indent;
  standalone_ = options.standalone;
  declaredEncoding_ = options.encoding;
  // The library's "UTF-16" writes the host's byte order; the byte order mark
  // the declaration follows says big-endian, so the units must be too.
  const std::u16string encoding =
      IsUtf16EncodingName(declaredEncoding_) ? u"UTF-16BE" : declaredEncoding_;
  try {
    formatter_ = std::make_unique<xercesc::XMLFormatter>(encoding.c_str(), u"1.0", &target_,
                                                         xercesc::XMLFormatter::NoEscapes,
                                                         xercesc::XMLFormatter::UnRep_CharRef);
  } catch (const xercesc::XMLException&) {
    formatter_.reset();
    language::SetCommandOK(false);
  }
}

XMLQ7SaxWriter::~XMLQ7SaxWriter() = default;

void XMLQ7SaxWriter::WriteDeclaration() {
  if (IsUtf16EncodingName(declaredEncoding_)) WriteByteOrderMark();
  std::u16string declaration = u"<?xml version=\"1.0\" encoding=\"";
  declaration += declaredEncoding_;
  declaration += u"\"";
  if (standalone_) declaration += u" standalone=\"yes\"";
  declaration += u"?>";
  WriteString(declaration);
  WriteLineBreak();
}

void XMLQ7SaxWriter::WriteByteOrderMark() {
  if (!formatter_) return;
  static constexpr UInt8 kMark[] = {0xFE, 0xFF};
  (void)WriteFileRetry(kMark, sizeof kMark, docRef_);
}

void XMLQ7SaxWriter::WriteLineBreak() {
  if (!indent_) return;
  WriteChars(kLineBreak, 2);
  atLineStart_ = true;
}

void XMLQ7SaxWriter::WriteString(const std::u16string& text) {
  WriteChars(text.data(), text.size());
}

void XMLQ7SaxWriter::WriteChars(const XMLCh* chars, XMLSize_t count) {
  atLineStart_ = false;
  if (!formatter_ || count == 0) return;
  formatter_->formatBuf(chars, count);
}

void XMLQ7SaxWriter::CloseStartTag(bool thenBreak) {
  if (!startTagOpen_) return;
  WriteString(u">");
  startTagOpen_ = false;
  if (thenBreak) WriteLineBreak();
}

void XMLQ7SaxWriter::WriteIndentation() {
  if (!indent_) return;
  for (SInt32 i = 0; i < depth_; ++i) WriteString(indentUnit_);
}

void XMLQ7SaxWriter::StartElement(const std::u16string& name) {
  openElements_.push_back(name);
  WriteIndentation();
  WriteString(u"<" + name);
  startTagOpen_ = true;
  if (indent_) ++depth_;
}

void XMLQ7SaxWriter::WriteAttribute(const std::u16string& name, const std::u16string& value) {
  WriteString(u" " + name + u"=\"" + value + u"\"");
}

bool XMLQ7SaxWriter::EndElement() {
  if (openElements_.empty()) return false;
  const std::u16string name = std::move(openElements_.back());
  openElements_.pop_back();
  if (indent_) --depth_;
  if (startTagOpen_) {
    WriteString(u"/>");
    startTagOpen_ = false;
  } else {
    if (atLineStart_) WriteIndentation();
    WriteString(u"</" + name + u">");
  }
  WriteLineBreak();
  return true;
}

void XMLQ7SaxWriter::EndAllElements() {
  while (EndElement()) {
  }
}

}  // namespace server::xml
