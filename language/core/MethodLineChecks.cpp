/*
 * Takes a tokenized line apart into a vector and judges it by the kinds of neighbouring tokens,
 * without running the line. CheckMethodLine walks the tokens once with a stack of open brackets,
 * so a separator counts for the innermost one, and settles a command's argument count when its
 * bracket closes. CollectGivenVariables needs no stack, as the tokens on either side of a variable
 * decide. The names it gathers are those `known` has to answer for, so collecting comes before
 * checking.
 */
#include "language/core/MethodLineChecks.h"

#include "language/core/CommandCalls.h"
#include "language/core/TokenizedCode.h"

namespace language {

namespace {

std::vector<CodeToken> LineTokens(Handle line) {
  std::vector<CodeToken> tokens;
  SInt16 pos = 0;
  for (;;) {
    CodeToken token;
    const SInt16 before = pos;
    NextToken(line, &token, &pos);
    // A position that did not advance also ends the loop, which could otherwise run forever.
    if (token.bytes[0] == kTokEndOfLine || pos <= before) break;
    tokens.push_back(token);
  }
  return tokens;
}

// Reads an index past the last token as end of line, so callers may look at i + 1 unchecked.
UInt8 KindAt(const std::vector<CodeToken>& tokens, size_t i) {
  return i < tokens.size() ? tokens[i].bytes[0] : UInt8(kTokEndOfLine);
}

std::string NameOf(const CodeToken& token) {
  return std::string(reinterpret_cast<const char*>(token.bytes + 3), token.bytes[2]);
}

bool Opens(UInt8 kind) {
  return kind == kTokOpenParen || kind == kTokOpenBrace || kind == kTokCharRefOpen;
}
bool Closes(UInt8 kind) {
  return kind == kTokCloseParen || kind == kTokCloseBrace || kind == kTokCharRefClose;
}

}  // namespace

std::vector<LineFault> CheckMethodLine(Handle line,
                                       const std::function<bool(const std::string&)>& known) {
  const std::vector<CodeToken> tokens = LineTokens(line);
  std::vector<LineFault> faults;
  // One group per open bracket; a command's own parenthesis counts its
  // arguments.
  struct Group {
    SInt16 command = -1;  // -1: not a command's argument list
    SInt16 separators = 0;
    bool empty = true;
  };
  std::vector<Group> open;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const UInt8 kind = KindAt(tokens, i);
    // Runs before a bracket pushes its own group: a nested bracket fills the group around it, not
    // itself. A closing token fills nothing, so () stays empty.
    if (!open.empty() && !Closes(kind)) open.back().empty = false;
    if (kind == kTokProcessVar && KindAt(tokens, i + 1) == kTokOpenParen &&
        !known(NameOf(tokens[i]))) {
      LineFault fault;
      fault.kind = LineFault::Kind::kUnknownCall;
      fault.name = NameOf(tokens[i]);
      faults.push_back(fault);
    }
    if (Opens(kind)) {
      Group group;
      if (kind == kTokOpenParen && i > 0 && KindAt(tokens, i - 1) == kTokCommand)
        group.command = TokenWord(tokens[i - 1].bytes, 2);
      open.push_back(group);
    } else if (kind == kTokSeparator && !open.empty()) {
      ++open.back().separators;
    } else if (Closes(kind) && !open.empty()) {
      const Group group = open.back();
      open.pop_back();
      if (group.command < 0) continue;
      // Both () and (a) hold no separator, and `empty` tells them apart: 0 against 1. (a;1;2) has
      // two separators and gives 3.
      const SInt16 given = group.empty ? SInt16(0) : SInt16(group.separators + 1);
      const SInt16 most = MostCommandArguments(group.command);
      if (most != kNoArgumentBound && given > most) {
        LineFault fault;
        fault.kind = LineFault::Kind::kTooManyArguments;
        fault.command = group.command;
        fault.given = given;
        fault.most = most;
        faults.push_back(fault);
      }
    }
  }
  return faults;
}

void CollectGivenVariables(Handle line, std::vector<std::string>* names) {
  const std::vector<CodeToken> tokens = LineTokens(line);
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (KindAt(tokens, i) != kTokProcessVar) continue;
    const UInt8 after = KindAt(tokens, i + 1);
    const UInt8 before = i > 0 ? KindAt(tokens, i - 1) : UInt8(kTokEndOfLine);
    const bool assigned = i == 0 && after == kTokAssign;
    // An element such as v{1} fails here, because a brace follows the name.
    const bool wholeArgument = (before == kTokOpenParen || before == kTokSeparator) &&
                               (after == kTokSeparator || after == kTokCloseParen);
    if (assigned || wholeArgument) names->push_back(NameOf(tokens[i]));
  }
}

}  // namespace language
