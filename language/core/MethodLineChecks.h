// Checks of a tokenized method line that the tokenizer itself never makes.
// The tokenizer turns whatever it meets into tokens that run, so a text can
// read as something its writer did not mean and still run without an error:
// arguments past a command's last parameter become operands of the line, a
// misspelt call becomes a process variable multiplied by its arguments. A
// tool that stores methods written as texts asks these checks first and
// refuses the method, naming the line, instead of storing what would run
// wrongly.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/MacTypes.h"

namespace language {

struct LineFault {
  enum class Kind {
    // More arguments than the command's syntax takes: the call raises error
    // 59 (kErrArgumentMismatch) when it runs.
    kTooManyArguments,
    // A name followed by "(" that is no command, method or plug-in
    // command and no variable the methods give a value: a process variable
    // read as a factor of its parenthesised "arguments".
    kUnknownCall,
  };
  Kind kind = Kind::kTooManyArguments;
  SInt16 command = 0;  // kTooManyArguments: the command's number
  SInt16 given = 0;    // kTooManyArguments: the arguments written
  SInt16 most = 0;     // kTooManyArguments: the most its syntax takes
  std::string name;    // kUnknownCall: the name as the line holds it
};

// The faults of one line, in the order they stand in it. `known` answers
// whether a process variable's name (as the line holds it) is one the
// methods give a value, which may be followed by a parenthesised factor.
std::vector<LineFault> CheckMethodLine(Handle line,
                                       const std::function<bool(const std::string&)>& known);

// Adds to *names the process variables the line gives a value: the target
// of an assignment, and a variable written as a whole argument (a command
// such as a declaration or one that fills it receives it by reference).
void CollectGivenVariables(Handle line, std::vector<std::string>* names);

}  // namespace language
