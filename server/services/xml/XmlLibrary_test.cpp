#include "server/services/xml/XmlLibrary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <xercesc/util/OutOfMemoryException.hpp>

#include "platform/Memory.h"

// Xerces-C 3.2 loses the pseudo entity it makes for an external DTD subset
// read under validation (IGXMLScanner::scanDocTypeDecl): about 140 bytes per
// such parse, in the library itself (the quick unwinder sees the caller,
// scanProlog, as the allocating frame).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:xercesc_3_2::IGXMLScanner::scanDocTypeDecl\n"
         "leak:xercesc_3_2::XMLScanner::scanProlog\n";
}

namespace server::xml {
namespace {

TEST(XmlLibraryTest, TextsCrossBetweenMacRomanAndUtf16) {
  const std::string roman = "caf\x8E \xDB";  // e acute, the euro sign
  const std::u16string wide = MacRomanToUtf16(roman.data(), roman.size());
  EXPECT_EQ(wide, u"caf\u00E9 \u20AC");
  EXPECT_EQ(Utf16ToMacRoman(wide), roman);
  EXPECT_EQ(Utf16ToMacRoman(u"\u4E2D"), "?");  // no Mac Roman byte
  EXPECT_EQ(Utf16ToUtf8(u"\u00E9\U0001F600"), "\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf8ToUtf16("\xC3\xA9\xF0\x9F\x98\x80"), u"\u00E9\U0001F600");
}

TEST(XmlLibraryTest, TheMemoryManagerServesFromTheFrameworkAllocator) {
  InitXmlLibraries();
  xercesc::MemoryManager* m = GetXmlMemoryManager();
  EXPECT_EQ(m, GetXmlMemoryManager());
  const SInt64 before = platform::sim::AllocationRequests();
  void* p = m->allocate(100);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(platform::sim::AllocationRequests(), before + 1);
  std::memset(p, 1, 100);
  m->deallocate(p);
  // A request the framework's allocator refuses reaches the library as its
  // own out-of-memory exception.
  platform::sim::FailAllocationAfter(1);
  EXPECT_THROW(m->allocate(100), xercesc::OutOfMemoryException);
  platform::sim::ResetMemoryHooks();
}

}  // namespace
}  // namespace server::xml
