// Bevel parameter strings come from the structure: damaged ones must keep
// every read and write of the parser and the merger inside their buffers.
// Each string lives in a heap block of exactly its length byte plus its
// characters, so AddressSanitizer sees any read past its end.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "forms/looks/ParamStringMerger.h"
#include "forms/looks/VI_BevelInfoBlock.h"
#include "platform/DamagedInputs.h"
#include "shell/LanguageSymbols.h"

namespace forms {
namespace {

// A Pascal string of exactly its own size, from damaged bytes: the length
// byte says how many of the bytes after it are the text.
std::unique_ptr<UInt8[]> ExactPascal(const std::vector<UInt8>& bytes) {
  const size_t available = bytes.empty() ? 0 : bytes.size() - 1;
  const size_t length = bytes.empty() ? 0 : std::min<size_t>(bytes[0], available);
  std::unique_ptr<UInt8[]> p(new UInt8[length + 1]);
  p[0] = UInt8(length);
  for (size_t i = 0; i < length; ++i) p[i + 1] = bytes[i + 1];
  return p;
}

std::vector<UInt8> Sound(const std::string& text) {
  std::vector<UInt8> bytes(1, UInt8(text.size()));
  bytes.insert(bytes.end(), text.begin(), text.end());
  return bytes;
}

void SetSeparator(const std::string& s) {
  auto& text = shell::LanguageSymbols().texts[shell::kSymbolParameterSeparator];
  text[0] = UInt8(s.size());
  std::copy(s.begin(), s.end(), text.begin() + 1);
}

TEST(DamagedBevelParametersTest, TheParserAndTheMergerStayInsideTheirBuffers) {
  const std::string sounds[] = {
      "OK;;;0;1;0;2;10;10;0;0",
      "Title \\n two;:128;?300;3;1;1;1966;-4;12;2;2;1",
      std::string(200, 'x') + ";;;;;;;;;;;",
      ";;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;",
  };
  for (const std::string separator : {";", "::"}) {
    SetSeparator(separator);
    for (const std::string& text : sounds) {
      platform::damage::InputDamager damager(Sound(text), {{0, 1}}, 134);
      for (UInt32 n = 0; n < 300; ++n) {
        std::string what;
        const std::vector<UInt8> bytes = damager.Make(n, &what);
        std::unique_ptr<UInt8[]> params = ExactPascal(bytes);
        VI_BevelInfoBlock block;
        block.ParseParameters(params.get());
        EXPECT_LE(block.title[0], 255) << what;

        std::unique_ptr<UInt8[]> other = ExactPascal(damager.Make(n + 1000, &what));
        std::unique_ptr<UInt8[]> merged(new UInt8[256]);
        ParamStringMerger(params.get(), other.get(), merged.get());
        ParamStringMerger(other.get(), params.get(), merged.get());
        if (::testing::Test::HasFailure()) {
          ADD_FAILURE() << "copy " << n << " of \"" << text << "\": " << what;
          shell::ResetLanguageSymbols();
          return;
        }
      }
    }
  }
  shell::ResetLanguageSymbols();
}

}  // namespace
}  // namespace forms
