/*
 * Writes XML to an open file piece by piece, keeping track of open elements and layout. Text and
 * attribute values are escaped here, then go through WriteString and WriteChars to the formatter,
 * which encodes them and hands the bytes to the target for writing. A start tag stays open after
 * StartElement so that attributes can follow; CloseStartTag must come before any content or child.
 * Without a formatter nothing is written, though the element state still moves on.
 */
#include "server/services/xml/XMLQ7SaxWriter.h"

#include <xercesc/util/XMLException.hpp>

#include "engine/data/base/FileRetry.h"
#include "language/core/CommandParams.h"
#include "server/services/xml/ProcessXmlState.h"

namespace server::xml {

namespace {

// CR LF without a closing zero, so its count of 2 is passed along.
constexpr XMLCh kLineBreak[] = {13, 10};

char16_t AsciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Whether XML can hold the unit (a surrogate only with its pair, checked by
// the caller).
bool IsXmlUnit(char16_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c < 0xD800) ||
         (c >= 0xE000 && c <= 0xFFFD);
}

enum class Escaping { kText, kAttribute, kCData };

// The reference that stands for the unit where it is written, or null when
// it stands for itself.
const char16_t* EscapeOf(char16_t c, Escaping how) {
  // References are not recognised inside CDATA; an escape there would be read back as plain text.
  if (how == Escaping::kCData) return nullptr;
  switch (c) {
    case u'&': return u"&amp;";
    case u'<': return u"&lt;";
    case u'>': return u"&gt;";
    // A parser reads a raw CR as a line feed; the reference keeps it.
    case u'\r': return u"&#13;";
    default: break;
  }
  if (how != Escaping::kAttribute) return nullptr;
  switch (c) {
    case u'"': return u"&quot;";
    case u'\'': return u"&apos;";
    // Raw tabs and line feeds in an attribute value would be read back as spaces.
    case u'\t': return u"&#9;";
    case u'\n': return u"&#10;";
    default: return nullptr;
  }
}

std::u16string XmlEscaped(const std::u16string& text, Escaping how) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // A pair is copied whole and i steps over its second half; a surrogate alone fails the next
    // test and is dropped.
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      out += c;
      out += text[++i];
    } else if (!IsXmlUnit(c)) {
      continue;
    } else if (const char16_t* escape = EscapeOf(c, how)) {
      out += escape;
    } else if (how == Escaping::kCData && c == u'>' && out.size() >= 2 &&
               out.compare(out.size() - 2, 2, u"]]") == 0) {
      // The sequence ]]> would end the section, so it is split: a]]>b is written as a]] in one
      // section and >b in the next. The test looks at out, not text, so a dropped unit between ]]
      // and > cannot hide the sequence.
      out += u"]]><![CDATA[>";
    } else {
      out += c;
    }
  }
  return out;
}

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
  // The options are copied, so later changes do not touch a writer already made.
  const XmlOutputOptions& options = CurrentXmlOutputOptions();
  indent_ = options.indent;
  standalone_ = options.standalone;
  declaredEncoding_ = options.encoding;
  // The library's "UTF-16" writes the host's byte order; the byte order mark
  // the declaration follows says big-endian, so the units must be too.
  const std::u16string encoding =
      IsUtf16EncodingName(declaredEncoding_) ? u"UTF-16BE" : declaredEncoding_;
  try {
    // NoEscapes because the text arrives already escaped; UnRep_CharRef writes a character the
    // encoding lacks as a character reference.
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
  // The mark must precede the first character of the declaration.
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
  // These bytes go straight to the file, since the formatter would encode them as characters.
  static constexpr UInt8 kMark[] = {0xFE, 0xFF};
  (void)WriteFileRetry(kMark, sizeof kMark, docRef_);
}

void XMLQ7SaxWriter::WriteLineBreak() {
  if (!indent_) return;
  WriteChars(kLineBreak, 2);
  // Set after WriteChars, which clears it.
  atLineStart_ = true;
}

void XMLQ7SaxWriter::WriteString(const std::u16string& text) {
  WriteChars(text.data(), text.size());
}

void XMLQ7SaxWriter::WriteText(const std::u16string& text) {
  WriteString(XmlEscaped(text, Escaping::kText));
}

void XMLQ7SaxWriter::WriteCData(const std::u16string& text) {
  WriteString(u"<![CDATA[" + XmlEscaped(text, Escaping::kCData) + u"]]>");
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
  // Indented before depth_ rises: the root gets no indentation, its child one unit.
  WriteIndentation();
  WriteString(u"<" + name);
  startTagOpen_ = true;
  if (indent_) ++depth_;
}

void XMLQ7SaxWriter::WriteAttribute(const std::u16string& name, const std::u16string& value) {
  WriteString(u" " + name + u"=\"" + XmlEscaped(value, Escaping::kAttribute) + u"\"");
}

bool XMLQ7SaxWriter::EndElement() {
  if (openElements_.empty()) return false;
  const std::u16string name = std::move(openElements_.back());
  openElements_.pop_back();
  // Lowered first, so that the end tag lines up with its start tag.
  if (indent_) --depth_;
  if (startTagOpen_) {
    WriteString(u"/>");
    startTagOpen_ = false;
  } else {
    // After text the line is not at its start, and indentation would add blanks to the content.
    if (atLineStart_) WriteIndentation();
    WriteString(u"</" + name + u">");
  }
  WriteLineBreak();
  return true;
}

// Closes the innermost element first: with a and b open and b's start tag unfinished, b gets the
// short form and then a its end tag.
void XMLQ7SaxWriter::EndAllElements() {
  while (EndElement()) {
  }
}

}  // namespace server::xml
