// XMLQ7SaxWriter: the state kept between the SAX writer commands for one
// document file being written element by element.
//
// The writer owns an encoder (the library's XMLFormatter) whose bytes go
// straight into the method's document file at its mark, the names of the
// open elements, and the layout state: indentation depth, whether the last
// start tag still waits for its ">" (attributes may follow) and whether the
// last thing written was a line break. Every character reaches the file in
// the encoding, as a character reference where the encoding has no byte for
// it.
//
// Character data and attribute values are escaped, so that whatever a method
// gives reads back as it gave it: "&", "<" and ">" in text (">" also keeps
// "]]>" out of character data), and in attribute values the quotes as well,
// tab, line feed and carriage return as references, which a reader's
// attribute normalisation would otherwise turn into spaces. A CDATA section
// holding "]]>" is split in two there. Characters XML cannot hold at all
// (C0 controls other than tab, line feed and carriage return, a lone
// surrogate, U+FFFE and U+FFFF) are left out: no reference can stand for
// them. The markup commands (DOCTYPE, comment, processing instruction) write
// their text as given: it is markup the method composes.
//
// The declaration is written once, when the writer is made, from the
// process's XmlOutputOptions as they stand then.
#pragma once

#include <memory>
#include <string>
#include <vector>
#include <xercesc/framework/XMLFormatter.hpp>

#include "framework/core/VObject.h"
#include "platform/Files.h"
#include "platform/MacTypes.h"

namespace server::xml {

// The encoder's output: written at the document file's mark. A failed write
// is left in LastFileError, as every engine write leaves it.
class MyXMLFormatTarget : public xercesc::XMLFormatTarget {
 public:
  explicit MyXMLFormatTarget(SInt16 docRef) : docRef_(docRef) {}
  void writeChars(const XMLByte* toWrite, XMLSize_t count, xercesc::XMLFormatter*) override;

 private:
  SInt16 docRef_;
};

class XMLQ7SaxWriter : public VObject {
 public:
  // Reads the running process's XmlOutputOptions. When the library refuses
  // the encoding the writer has no formatter and writes nothing (OK 0 is
  // published).
  explicit XMLQ7SaxWriter(SInt16 docRef);
  ~XMLQ7SaxWriter() override;

  SInt16 docRef() const { return docRef_; }
  // The file the document was when the writer was made.
  const FSRef& file() const { return file_; }
  bool indent() const { return indent_; }
  bool startTagOpen() const { return startTagOpen_; }
  bool HasFormatter() const { return formatter_ != nullptr; }

  // The byte order mark (UTF-16 names only), the declaration and a break.
  void WriteDeclaration();
  // FE FF, straight into the file.
  void WriteByteOrderMark();
  // CR LF when indenting; nothing otherwise.
  void WriteLineBreak();
  // Markup as given.
  void WriteString(const std::u16string& text);
  // Character data, escaped.
  void WriteText(const std::u16string& text);
  // A CDATA section holding the text ("]]>" splits it).
  void WriteCData(const std::u16string& text);
  void WriteChars(const XMLCh* chars, XMLSize_t count);

  // Closes a start tag still waiting for its ">", with a line break when
  // `thenBreak` is set.
  void CloseStartTag(bool thenBreak);
  // Depth copies of the indent unit (only while indenting).
  void WriteIndentation();
  // "<" name, left open for attributes; the name goes on the stack.
  void StartElement(const std::u16string& name);
  // ` name="value"` inside the open start tag, the value escaped.
  void WriteAttribute(const std::u16string& name, const std::u16string& value);
  // Ends the innermost open element ("/>" or its end tag) and breaks the
  // line; false when no element is open.
  bool EndElement();
  // Ends every open element, innermost first.
  void EndAllElements();
  size_t OpenElementCount() const { return openElements_.size(); }

 private:
  std::u16string indentUnit_ = u"   ";
  SInt16 docRef_;
  FSRef file_;
  SInt32 depth_ = 0;
  bool indent_;
  bool startTagOpen_ = false;
  bool atLineStart_ = false;
  std::vector<std::u16string> openElements_;
  MyXMLFormatTarget target_;
  std::unique_ptr<xercesc::XMLFormatter> formatter_;
  std::u16string declaredEncoding_;
  bool standalone_;
};

// True when the encoding name is UTF-16 in any case: the writer then starts
// the file with the byte order mark FE FF and writes big-endian units.
bool IsUtf16EncodingName(const std::u16string& name);

}  // namespace server::xml
