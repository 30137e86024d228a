// Test support for tests that read a language pack as start-up does and run
// method lines through it: the tables start-up builds from the open
// application resources, and lines tokenized, listed token by token, and
// shown as text. Header only: linked into tests alone.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "language/core/MethodResources.h"
#include "language/core/MethodTokenizer.h"
#include "language/core/TokenizedCode.h"
#include "language/core/TokensToText.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/TextEncoding.h"
#include "shell/ApplicationConstants.h"
#include "shell/ApplicationGlobals.h"
#include "shell/LanguageNameIndexes.h"
#include "shell/LanguageSymbols.h"

class TableStructure;

namespace language::test {

// What start-up keeps of the pack in the open resource file `file` (the
// application's) and builds from it.
inline void StartLanguageFromPack(SInt16 file) {
  shell::AppGlobals().applicationResFile = file;
  shell::AppGlobals().tokenizerSettings.fill(0);
  if (Handle h = GetResource('w2mT', 128))
    std::memcpy(shell::AppGlobals().tokenizerSettings.data(), *h,
                std::min<size_t>(60, size_t(GetHandleSize(h))));
  shell::ReadLanguageSymbols();
  shell::BuildLanguageTables();
  shell::LoadConstantsResources();
}

// A new tokenized line of the text, read by the method tokenizer with
// `table` as the default table. The caller disposes of it.
inline Handle TokenizePackLine(const std::string& text, TableStructure* table) {
  Handle source = nullptr;
  EXPECT_EQ(PtrToHand(text.data(), &source, Size(text.size())), noErr);
  Handle code = NewTokenizedLine();
  TokenizeMethodText(table, code, source, SInt16(text.size()), true);
  DisposeHandle(source);
  return code;
}

// Stores the lines, each tokenized as TokenizePackLine does, as a method
// resource under id (0: a new id) and answers the id.
inline SInt16 StorePackMethod(const std::vector<std::string>& text, SInt16 id = 0) {
  Handle lines = NewHandleClear(Size(sizeof(Handle) * text.size()));
  for (size_t i = 0; i < text.size(); ++i)
    MethodLines(lines)[i] = TokenizePackLine(text[i], nullptr);
  EXPECT_EQ(SaveMethodResource(&id, lines, SInt16(-SInt16(text.size())), nullptr), noErr);
  DisposeMethodLines(lines);
  return id;
}

// The tokens of one line, as (kind, word at offset 2) pairs.
inline std::vector<std::pair<UInt8, SInt16>> LineTokenWords(const std::string& text,
                                                            TableStructure* table = nullptr) {
  Handle source = nullptr;
  EXPECT_EQ(PtrToHand(text.data(), &source, Size(text.size())), noErr);
  Handle code = NewHandleClear(kLineHeaderSize + kLineSlack);
  TokenizeMethodText(table, code, source, SInt16(text.size()), true);
  std::vector<std::pair<UInt8, SInt16>> tokens;
  SInt16 pos = 0;
  for (;;) {
    CodeToken tok;
    NextToken(code, &tok, &pos);
    if (tok.bytes[0] == kTokEndOfLine) break;
    tokens.emplace_back(tok.bytes[0], TokenWord(tok.bytes, 2));
  }
  DisposeHandle(source);
  DisposeHandle(code);
  return tokens;
}

// The token bytes of a line, without its header.
inline std::string LineTokenBytes(Handle code) {
  return std::string(*code + kLineHeaderSize, size_t(LineLength(code)));
}

// A text of the tokens' texts in the system encoding (Mac Roman); a
// character without one fails the test and stands as its low byte.
template <typename Text>
std::string SystemBytes(const Text& text) {
  std::string out;
  for (char16_t u : text) {
    UInt8 b = UInt8(u);
    if (u >= 0x80) {
      EXPECT_TRUE(UnicodeToMacRoman(u, &b)) << int(u);
    }
    out.push_back(char(b));
  }
  return out;
}

// The line as the method view shows it (without the embedded marks).
inline std::string ShownLine(Handle code, TableStructure* table) {
  CTokens2Text converter(code, table);
  return SystemBytes(StripEmbeddedMarks(GetTokensText(&converter)));
}

}  // namespace language::test
