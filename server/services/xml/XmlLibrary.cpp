/*
 * Starts and stops the two XML libraries, supplies their memory and security managers, and
 * converts text between Mac Roman, UTF-16, UTF-8 and Pascal strings. One function-local state
 * object holds the initialised flag and both managers, which are made on first request.
 * Termination drops the security manager but keeps the memory manager. The converters touch none
 * of that state.
 */
#include "server/services/xml/XmlLibrary.h"

#include <memory>
#include <new>
#include <xalanc/XalanTransformer/XalanTransformer.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>

#include "framework/core/VObject.h"
#include "platform/TextEncoding.h"

namespace server::xml {
namespace {

struct XmlLibraryState {
  bool initialised = false;
  std::unique_ptr<XMemMgrQ7> memoryManager;
  std::unique_ptr<xercesc::SecurityManager> securityManager;
};

XmlLibraryState& LibraryState() {
  static XmlLibraryState state;
  return state;
}

}  // namespace

void InitXmlLibraries() {
  XmlLibraryState& s = LibraryState();
  if (s.initialised) return;
  // Xerces-C counts its Initialize calls and expects a Terminate for each, so the flag keeps the
  // two paired. Xalan-C builds on Xerces-C and therefore starts second and stops first.
  xercesc::XMLPlatformUtils::Initialize(xercesc::XMLUni::fgXercescDefaultLocale);
  xalanc::XalanTransformer::initialize();
  s.initialised = true;
}

void TerminateXmlLibraries() {
  XmlLibraryState& s = LibraryState();
  if (!s.initialised) return;
  // The security manager is plain memory of the library: it goes first.
  s.securityManager.reset();
  xalanc::XalanTransformer::terminate();
  // Not ICUCleanUp: the framework's collators live on ICU past this step.
  xercesc::XMLPlatformUtils::Terminate();
  s.initialised = false;
}

bool XmlLibrariesInitialised() { return LibraryState().initialised; }

// Xerces-C handles its own out-of-memory exception apart from other errors, so bad_alloc is
// translated here instead of passing through the library.
void* XMemMgrQ7::allocate(XMLSize_t size) {
  try {
    return VObject::operator new(size);
  } catch (const std::bad_alloc&) {
    throw xercesc::OutOfMemoryException();
  }
}

void XMemMgrQ7::deallocate(void* p) { VObject::operator delete(p); }

xercesc::MemoryManager* GetXmlMemoryManager() {
  XmlLibraryState& s = LibraryState();
  if (!s.memoryManager) s.memoryManager = std::make_unique<XMemMgrQ7>();
  return s.memoryManager.get();
}

// Termination frees this object, so a pointer from before it must not be kept. The next call makes
// a new one with the limit set again.
xercesc::SecurityManager* XmlSecurityManager() {
  XmlLibraryState& s = LibraryState();
  if (!s.securityManager) {
    s.securityManager = std::make_unique<xercesc::SecurityManager>();
    s.securityManager->setEntityExpansionLimit(kXmlEntityExpansionLimit);
  }
  return s.securityManager.get();
}

std::u16string MacRomanToUtf16(const void* bytes, size_t length) {
  std::u16string out;
  out.reserve(length);
  const auto* p = static_cast<const UInt8*>(bytes);
  for (size_t i = 0; i < length; ++i) out.push_back(char16_t(MacRomanToUnicode(p[i])));
  return out;
}

// Yields one byte per UTF-16 unit, so a character stored as a surrogate pair gives two bytes.
std::string Utf16ToMacRoman(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t u : text) {
    // Preset because the conversion's result is ignored: a unit it cannot map leaves this byte in
    // place.
    UInt8 b = kUnmappedCharByte;
    (void)UnicodeToMacRoman(UniChar(u), &b);
    out.push_back(char(b));
  }
  return out;
}

std::u16string PStringToUtf16(ConstStr255Param text) {
  return text == nullptr ? std::u16string() : MacRomanToUtf16(text + 1, text[0]);
}

void Utf16ToPString(const std::u16string& text, Str255 out) {
  // Cutting before converting is enough, since each unit gives one byte: at most 255 bytes result,
  // which fit the length byte and the buffer.
  const std::string bytes = Utf16ToMacRoman(text.substr(0, 255));
  out[0] = UInt8(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) out[i + 1] = UInt8(bytes[i]);
}

std::string Utf16ToUtf8(const std::u16string& text) {
  // A single unit needs at most three UTF-8 bytes and a surrogate pair four for its two units, so
  // this cannot run short. Three units reserve 13 bytes, and the unused tail is trimmed
  // afterwards.
  std::string out(text.size() * 3 + 4, '\0');
  SInt32 consumed = 0;
  SInt32 produced = 0;
  EncodeUTF8(reinterpret_cast<const UniChar*>(text.data()), SInt32(text.size()), &consumed,
             reinterpret_cast<UInt8*>(out.data()), SInt32(out.size()), &produced);
  out.resize(size_t(produced));
  return out;
}

std::u16string Utf8ToUtf16(const std::string& text) {
  // UTF-8 never decodes to more units than it has bytes: a four-byte sequence gives two.
  std::u16string out(text.size() + 1, u'\0');
  SInt32 consumed = 0;
  SInt32 produced = 0;
  (void)DecodeUTF8(reinterpret_cast<const UInt8*>(text.data()), SInt32(text.size()), &consumed,
                   reinterpret_cast<UniChar*>(out.data()), SInt32(out.size()), &produced);
  out.resize(size_t(produced));
  return out;
}

std::u16string XmlText(const XMLCh* text) { return text == nullptr ? std::u16string() : text; }

}  // namespace server::xml
