// The English pack's command signatures, expanded as the build expands them,
// against the interpreter's command call: for every signature, calls made
// from it (the fewest arguments, the most, each alternative, loops of 0, 1
// and 3 rounds, one required argument missing, one of the wrong kind, no
// parentheses, one argument too many) are run through CallBuiltinCommand with
// a routine that records what it was given.
//
// A signature line that reads well but walks wrongly (an optional argument
// that swallows the required one after it, a loop the walk cannot leave, an
// alternative that is never tried) shows here as a call that fails or hands
// the routine other slots than the signature promises.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "language/core/CommandCalls.h"
#include "language/core/CommandDispatcher.h"
#include "language/core/Expressions.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/LineBuilderForTests.h"
#include "language/core/MethodFrame.h"
#include "language/core/VariableAccess.h"
#include "platform/Endian.h"
#include "shell/ErrorReporting.h"
#include "shell/TaskUser.h"
#include "tools/pack/LanguagePack.h"

namespace language {
namespace signature_calls_test {

using test::LineBuilder;
using test::PStr;

// --- What the routine was given.

struct SeenSlot {
  char form = '?';  // 'v' value, 'r' reference, 'c' code position
  UInt8 type = 0;   // value: its type; reference: its kind
  UInt8 operatorCode = 0;
};
struct SeenCall {
  SInt16 command = 0;
  std::vector<SeenSlot> slots;
};
std::vector<SeenCall> gSeen;

void RecordCall(CommandSlot* slots, SInt16 count) {
  SeenCall call;
  call.command = CurrentCommandNumber();
  for (SInt16 i = 0; i < count; ++i) {
    SeenSlot seen;
    if (i + 2 < count && slots[i + 2] == nullptr) {
      seen.form = 'c';
      call.slots.push_back(seen);
      i += 2;
      continue;
    }
    if (SlotIsReference(slots[i])) {
      const auto* p = static_cast<const CommandParam*>(slots[i]);
      seen.form = 'r';
      seen.type = p->kind;
      seen.operatorCode = p->operatorCode;
    } else {
      seen.form = 'v';
      seen.type = static_cast<const LangValue*>(slots[i])->type;
    }
    call.slots.push_back(seen);
  }
  gSeen.push_back(call);
}

// --- Signatures as trees, read from the pack's notation.

struct SigNode {
  enum Form { kArgument, kObject, kOptional, kRepeat, kLoop, kGroup } form = kArgument;
  std::vector<int> kinds;         // kArgument, kRepeat, kLoop: the kinds, in order
  std::vector<SigNode> children;  // kOptional, kGroup: the nodes inside
};

class SignatureReader {
 public:
  explicit SignatureReader(std::string_view text) : text_(text) {}

  // The top-level nodes of a parenthesised list; false when the text is not
  // one this reader knows.
  bool Read(std::vector<SigNode>* nodes) {
    if (!Eat('(')) return false;
    return Sequence(')', nodes) && Eat(')');
  }

 private:
  void Blanks() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }
  bool Peek(char c) {
    Blanks();
    return pos_ < text_.size() && text_[pos_] == c;
  }
  bool Eat(char c) {
    if (!Peek(c)) return false;
    ++pos_;
    return true;
  }
  bool EatDots() {
    Blanks();
    if (text_.substr(pos_, 3) != "...") return false;
    pos_ += 3;
    return true;
  }
  std::string Word() {
    Blanks();
    const size_t start = pos_;
    while (pos_ < text_.size() &&
           (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '$')) {
      ++pos_;
    }
    return std::string(text_.substr(start, pos_ - start));
  }
  // A kind word and its label, if any; -1 for "obj", 0 when no kind word.
  int Kind() {
    const std::string word = Word();
    if (word == "obj") return -1;
    Word();  // the label, if any: any word after the kind word
    return pack::KindOfWord(word);
  }
  bool Alternatives(std::vector<int>* kinds) {
    do {
      const int kind = Kind();
      if (kind == 0) return false;
      kinds->push_back(kind);
    } while (Eat('|'));
    return true;
  }
  bool Sequence(char end, std::vector<SigNode>* nodes) {
    while (!Peek(end)) {
      Eat(';');
      SigNode node;
      if (Eat('[')) {
        node.form = SigNode::kOptional;
        if (!Sequence(']', &node.children) || !Eat(']')) return false;
      } else if (Eat('{')) {
        std::vector<int> kinds;
        if (!Alternatives(&kinds)) return false;
        if (Eat(';')) {
          node.form = SigNode::kGroup;
          SigNode first;
          first.kinds = kinds;
          node.children.push_back(first);
          do {
            SigNode next;
            if (!Alternatives(&next.kinds)) return false;
            node.children.push_back(next);
          } while (Eat(';'));
          if (!Eat('}') || !Eat('+')) return false;
        } else {
          node.form = SigNode::kLoop;
          node.kinds = kinds;
          if (!Eat('}') || !EatDots()) return false;
        }
      } else {
        if (!Alternatives(&node.kinds)) return false;
        if (node.kinds.size() == 1 && node.kinds[0] == -1) {
          node.form = SigNode::kObject;
        } else if (EatDots()) {
          node.form = SigNode::kRepeat;
        }
      }
      nodes->push_back(node);
    }
    return true;
  }

  std::string_view text_;
  size_t pos_ = 0;
};

// --- Calls made from a signature.

// One argument of a call: the kind it stands for (-1 the object argument
// through a variable) and how it is written.
struct Arg {
  int kind = 0;
};

struct Shape {
  int alternative = 0;  // which alternative every multi-kind argument takes
  int rounds = 1;       // rounds of every repeat and loop
  bool fill = false;    // take every optional part
};

int Pick(const std::vector<int>& kinds, int alternative) {
  return kinds[size_t(std::min<int>(alternative, int(kinds.size()) - 1))];
}

void Generate(const std::vector<SigNode>& nodes, const Shape& shape, std::vector<Arg>* args) {
  for (const SigNode& node : nodes) {
    switch (node.form) {
      case SigNode::kArgument: args->push_back({Pick(node.kinds, shape.alternative)}); break;
      case SigNode::kObject:
        // A field or variable, or "*" and an object name.
        if (shape.alternative % 2 == 0) {
          args->push_back({-1});
        } else {
          args->push_back({20});
          args->push_back({4});
        }
        break;
      case SigNode::kOptional:
        if (shape.fill) Generate(node.children, shape, args);
        break;
      case SigNode::kRepeat:
        for (int i = 0; i < shape.rounds; ++i) args->push_back({node.kinds[0]});
        break;
      case SigNode::kLoop:
        for (int i = 0; i < shape.rounds; ++i) {
          args->push_back({node.kinds[size_t(i + shape.alternative) % node.kinds.size()]});
        }
        break;
      case SigNode::kGroup:
        for (int i = 0; i < std::max(shape.rounds, 1); ++i) {
          for (const SigNode& part : node.children) {
            args->push_back({Pick(part.kinds, shape.alternative)});
          }
        }
        break;
    }
  }
}

// Arguments no kind of the list takes, for the wrong-kind call: a number
// where a text, date, variable, field or operator is asked, a text where a
// number is asked; none for the kinds that take any expression.
bool WrongArgumentFor(const std::vector<int>& kinds, int* wrong) {
  bool numberFits = false;
  bool textFits = false;
  for (int kind : kinds) {
    if (kind == 9 || kind == 10 || kind == 31 || kind == -1) return false;
    if (kind == 1 || kind == 2) numberFits = true;
    if (kind == 3 || kind == 4) textFits = true;
  }
  if (!numberFits) {
    *wrong = 1;
    return true;
  }
  if (!textFits) {
    *wrong = 4;
    return true;
  }
  return false;
}

int MaxAlternatives(const std::vector<SigNode>& nodes) {
  int most = 1;
  for (const SigNode& node : nodes) {
    most = std::max<int>(most, node.form == SigNode::kObject ? 2 : int(node.kinds.size()));
    most = std::max(most, MaxAlternatives(node.children));
  }
  return most;
}

bool HasRounds(const std::vector<SigNode>& nodes) {
  for (const SigNode& node : nodes) {
    if (node.form == SigNode::kRepeat || node.form == SigNode::kLoop) return true;
    if (node.form == SigNode::kOptional && HasRounds(node.children)) return true;
  }
  return false;
}

// The slots a valid call hands over, one per argument: value kinds give a
// value, reference kinds a reference, operators a reference of kind 0, code
// a code position.
struct Expected {
  char form;
  UInt8 type;
  UInt8 operatorCode;
};
constexpr UInt8 kOperatorOfKind[] = {3, 5, 4, 12, 11, 7, 8, 9, 6, 13, 5};

std::vector<Expected> ExpectedSlots(const std::vector<Arg>& args) {
  std::vector<Expected> out;
  for (const Arg& a : args) {
    const int k = a.kind;
    if (k == -1) {
      out.push_back({'r', kParamVariable, 0});
    } else if (k == 31) {
      out.push_back({'c', 0, 0});
    } else if (k >= 20 && k <= 30) {
      out.push_back({'r', kParamOperator, kOperatorOfKind[k - 20]});
    } else if (k == 12 || k == 14 || k == 15 || k == 17) {
      out.push_back({'r', kParamField, 0});
    } else if (k >= 11 && k <= 19) {
      out.push_back({'r', kParamVariable, 0});
    } else {
      static constexpr UInt8 kTypeOfKind[] = {
          0,         kLongintType, kRealType,    kTextType,   kTextType, kDateType, kBooleanType,
          kTimeType, kPointerType, kLongintType, kLongintType};
      out.push_back({'v', kTypeOfKind[k], 0});
    }
  }
  return out;
}

// --- The fixture: a process with variables of every type the arguments use.

class SignatureCallsTest : public test::ProcessLanguageFixture {
 protected:
  void SetUp() override {
    ProcessLanguageFixture::SetUp();
    CommandCallHooks().builtin = &CallBuiltinCommandBySyntax;
    BuiltinCommandSteps().execute = &RecordCall;
    gSeen.clear();
    Put("v", test::MakeLongint(1));
    Put("b", test::MakeBoolean(true));
    Put("tm", test::MakeLongint(3600, kTimeType));
    LangValue nil;
    nil.type = kPointerType;
    Put("p", nil);
  }
  void TearDown() override {
    gSeen.clear();
    ProcessLanguageFixture::TearDown();
  }

  static void Write(LineBuilder& line, int kind) {
    switch (kind) {
      case -1: line.Var("v"); break;
      case 1:
      case 9:
      case 10:
      case 31: line.Long(7); break;
      case 2: line.Real(1.5); break;
      case 3:
      case 4: line.Text("abc"); break;
      case 5: line.Date(1, 2, 2003); break;
      case 6: line.Var("b"); break;
      case 7: line.Var("tm"); break;
      case 8: line.Var("p"); break;
      case 12:
      case 14: line.Field(2, 3); break;
      case 15: line.Field(2, 0); break;
      case 17: line.Field(0, 3); break;
      default:
        if (kind >= 20 && kind <= 30) {
          line.Op(kOperatorOfKind[kind - 20]);
        } else {
          line.Var("v");  // 11, 13, 16, 18, 19
        }
    }
  }

  // Runs command n with the arguments (in parentheses unless bare); the
  // language error it leaves.
  // With `glued` from 1, a number follows argument `glued` with no ';'
  // between them.
  SInt16 Call(SInt16 n, const std::vector<Arg>& args, bool bare = false, size_t glued = 0) {
    LineBuilder line;
    line.Command(n);
    if (!bare) {
      line.Open();
      for (size_t i = 0; i < args.size(); ++i) {
        if (i > 0) line.Sep();
        Write(line, args[i].kind);
        if (i + 1 == glued) line.Long(9);
      }
      line.Close();
    }
    LineCursor cursor;
    cursor.code = line.Get();
    cursor.frame = &frame_;
    ReadExprToken(&cursor);
    CurrentCommandNumber() = n;
    LangValue result;
    result.type = kLongintType;
    shell::LanguageErrorCode() = 0;
    gSeen.clear();
    CallBuiltinCommand(&result, &frame_, &cursor);
    DisposeValue(&result);
    const SInt16 error = shell::LanguageErrorCode();
    shell::LanguageErrorCode() = 0;
    return error;
  }
};

std::string Describe(const std::vector<Arg>& args) {
  std::string s = "(";
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) s += "; ";
    s += args[i].kind == -1 ? std::string("obj") : std::string(pack::KindWord(args[i].kind));
  }
  return s + ")";
}

std::vector<pack::CommandLine> ReadEnglishCommands() {
  const char* source = std::getenv("Q7_SOURCE_DIR");
  std::vector<pack::CommandLine> commands;
  if (source == nullptr) return commands;
  std::ifstream in(std::string(source) + "/language/pack/en/commands.txt", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::vector<pack::Diagnostic> diagnostics;
  EXPECT_TRUE(pack::ParseCommandsFile("commands.txt", text.str(), &commands, &diagnostics));
  for (const pack::Diagnostic& d : diagnostics) ADD_FAILURE() << pack::FormatDiagnostic(d);
  return commands;
}

TEST_F(SignatureCallsTest, EverySignatureTakesTheCallsItDescribes) {
  const std::vector<pack::CommandLine> commands = ReadEnglishCommands();
  ASSERT_EQ(commands.size(), size_t(pack::kLastCommand + 1));
  for (const pack::CommandLine& c : commands) {
    if (c.signature.empty() || c.signature == "-") continue;
    SCOPED_TRACE("command " + std::to_string(c.number) + " " + c.signature);
    std::vector<pack::SyntaxEntry> entries;
    std::string error;
    size_t offset = 0;
    ASSERT_TRUE(pack::ExpandSignature(c.signature, &entries, &error, &offset)) << error;
    const SInt16 n = SInt16(c.number);
    ASSERT_TRUE(InstallCommandSyntax(BuildCommandSyntax({{n, entries}})));
    std::vector<SigNode> nodes;
    ASSERT_TRUE(SignatureReader(c.signature).Read(&nodes));

    // Valid calls: the fewest and the most arguments under every
    // alternative, and every repeat and loop taken 0, 1 and 3 times.
    std::vector<Shape> shapes;
    const int alternatives = MaxAlternatives(nodes);
    for (int alt = 0; alt < alternatives; ++alt) {
      shapes.push_back({alt, 0, false});
      shapes.push_back({alt, 1, true});
    }
    if (HasRounds(nodes)) shapes.push_back({0, 3, true});
    for (const Shape& shape : shapes) {
      std::vector<Arg> args;
      Generate(nodes, shape, &args);
      // No arguments at all is the bare call, below: "()" hands a loop
      // that takes any value one empty argument.
      if (args.empty()) continue;
      SCOPED_TRACE(Describe(args));
      ASSERT_EQ(Call(n, args), 0);
      ASSERT_EQ(gSeen.size(), 1u);
      const std::vector<Expected> expected = ExpectedSlots(args);
      ASSERT_EQ(gSeen[0].slots.size(), expected.size());
      for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("slot " + std::to_string(i + 1));
        EXPECT_EQ(gSeen[0].slots[i].form, expected[i].form);
        if (expected[i].form != 'c') {
          EXPECT_EQ(gSeen[0].slots[i].type, expected[i].type);
        }
        if (expected[i].form == 'r' && expected[i].type == kParamOperator) {
          EXPECT_EQ(gSeen[0].slots[i].operatorCode, expected[i].operatorCode);
        }
      }
    }

    // Without parentheses: runs with no slots when every argument is in
    // brackets, else error 1 (a repeat or loop alone still asks for its
    // list).
    std::vector<Arg> fewest;
    Generate(nodes, {0, 0, false}, &fewest);
    const bool allOptional = std::all_of(nodes.begin(), nodes.end(), [](const SigNode& node) {
      return node.form == SigNode::kOptional;
    });
    const SInt16 bare = Call(n, {}, true);
    if (allOptional) {
      EXPECT_EQ(bare, 0);
      ASSERT_EQ(gSeen.size(), 1u);
      EXPECT_TRUE(gSeen[0].slots.empty());
    } else {
      EXPECT_EQ(bare, kErrOpeningParenExpected);
      EXPECT_TRUE(gSeen.empty());
    }

    // The last required argument left out, and the first one of a kind no
    // alternative takes: 59, and the routine does not run.
    if (!nodes.empty() && nodes.back().form == SigNode::kArgument && fewest.size() >= 2) {
      std::vector<Arg> missing(fewest.begin(), fewest.end() - 1);
      SCOPED_TRACE("missing " + Describe(missing));
      EXPECT_EQ(Call(n, missing), kErrArgumentMismatch);
      EXPECT_TRUE(gSeen.empty());
    }
    if (!nodes.empty() && nodes.front().form == SigNode::kArgument) {
      int wrong = 0;
      if (WrongArgumentFor(nodes.front().kinds, &wrong)) {
        std::vector<Arg> args = fewest;
        args[0].kind = wrong;
        SCOPED_TRACE("wrong " + Describe(args));
        EXPECT_EQ(Call(n, args), kErrArgumentMismatch);
        EXPECT_TRUE(gSeen.empty());
      }
    }

    // A variable or field argument followed by neither ';' nor ')': 24
    // while the syntax goes on (after the first of two plain arguments), 58
    // where it has ended (after the last plain argument of the longest call).
    // A value's own end is the expression evaluator's to check.
    auto reference = [](const SigNode& node) {
      return node.form == SigNode::kArgument && node.kinds[0] >= 11 && node.kinds[0] <= 19;
    };
    std::vector<Arg> most;
    Generate(nodes, {0, 1, true}, &most);
    if (nodes.size() >= 2 && reference(nodes[0]) && nodes[1].form == SigNode::kArgument) {
      SCOPED_TRACE("glued after the first " + Describe(most));
      EXPECT_EQ(Call(n, most, false, 1), kErrSeparatorExpected);
      EXPECT_TRUE(gSeen.empty());
    }
    if (!nodes.empty() && reference(nodes.back())) {
      SCOPED_TRACE("glued after the last " + Describe(most));
      EXPECT_EQ(Call(n, most, false, most.size()), kErrClosingParenExpected);
      EXPECT_TRUE(gSeen.empty());
    }
    if (HasFailure()) return;
  }
}

}  // namespace signature_calls_test
}  // namespace language
