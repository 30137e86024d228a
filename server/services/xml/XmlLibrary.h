// The XML libraries' life and the small bridges every XML command shares.
//
// Xerces-C parses and writes, Xalan-C transforms. Both are initialised once
// when the program starts (InitXmlLibraries, the start-up's XML step) and
// terminated once as it quits, Xalan-C inside Xerces-C: a document, a SAX
// writer or reader and a transformation may live across any number of
// commands and processes, so no command initialises or terminates them.
//
// XMemMgrQ7 hands the library memory from the framework's object allocator,
// for the callers that give the library a memory manager of their own (the
// import and the web services).
//
// Texts: the language keeps 8-bit Mac Roman text, the library UTF-16
// (XMLCh is char16_t); the converters here are the one way between them.
#pragma once

#include <string>
#include <xercesc/framework/MemoryManager.hpp>

#include "platform/MacTypes.h"

namespace xercesc_3_2 {
class SecurityManager;
}

namespace server::xml {

// Initialises Xerces-C, then Xalan-C. Safe to call more than once (tests
// do); only the first call does the work.
void InitXmlLibraries();
// Terminates Xalan-C, then Xerces-C, once; nothing when never initialised.
void TerminateXmlLibraries();
bool XmlLibrariesInitialised();

class XMemMgrQ7 : public xercesc::MemoryManager {
 public:
  xercesc::MemoryManager* getExceptionMemoryManager() override { return this; }
  // Raises the library's OutOfMemoryException when the allocator cannot serve.
  void* allocate(XMLSize_t size) override;
  void deallocate(void* p) override;
};

// The program's one XMemMgrQ7, made on the first call.
xercesc::MemoryManager* GetXmlMemoryManager();

// The program's cap on entity expansion, given to every parser: a document
// that expands entities past it fails as a fatal error instead of exhausting
// memory.
xercesc_3_2::SecurityManager* XmlSecurityManager();
constexpr XMLSize_t kXmlEntityExpansionLimit = 10000;

// Mac Roman bytes and UTF-16 text, both ways. A unit with no Mac Roman byte
// becomes '?'.
std::u16string MacRomanToUtf16(const void* bytes, size_t length);
std::string Utf16ToMacRoman(const std::u16string& text);
std::u16string PStringToUtf16(ConstStr255Param text);
// At most 255 characters, length-prefixed.
void Utf16ToPString(const std::u16string& text, Str255 out);
std::string Utf16ToUtf8(const std::u16string& text);
std::u16string Utf8ToUtf16(const std::string& text);
// A library string (null-terminated; null gives an empty text).
std::u16string XmlText(const XMLCh* text);

}  // namespace server::xml
