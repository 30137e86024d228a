// The language pack: the words and tables the language reads from the
// application's resources (command names and syntaxes, themes, keywords,
// symbols, digraphs, display formats, constants, messages), kept in the
// repository as one readable source per language (language/pack/<lang>/)
// and compiled by the build into the same resource file as resources/*.r.
//
// The compiler checks what a wrong line would otherwise only show at run
// time (a command the tokenizer cannot find, a syntax walk that loops, a
// theme over its menu's size) and names the file, line and column of each
// fault. The decompiler prints compiled resources back as canonical pack
// text: the source without comments, documentation labels and columns that
// no resource keeps (result words, the inline flag), in fixed columns.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "language/core/SyntaxLayout.h"
#include "platform/MacTypes.h"

namespace pack {

// The highest command number; the name list has an item for 1 to this.
inline constexpr int kLastCommand = 971;
// The syntax resource starts with one 32-bit offset per command 0-971.
inline constexpr size_t kSyntaxOffsetTableSize = (kLastCommand + 1) * 4;
// At most this many commands are listed under one theme.
inline constexpr int kMaxCommandsPerTheme = 50;
// Names are at most this long (they are read and written as names).
inline constexpr size_t kMaxNameLength = 31;

struct Diagnostic {
  std::string file;
  int line = 0;    // from 1; 0 for the file as a whole
  int column = 0;  // from 1; 0 for the line as a whole
  std::string message;
};
// "file:line:column: message".
std::string FormatDiagnostic(const Diagnostic& d);

// One compiled resource.
struct Resource {
  ResType type = 0;
  SInt16 id = 0;
  std::string name;
  std::string data;
};

// The source files of one language, by path relative to its folder
// ("commands.txt", "constants/00010.txt").
using PackFiles = std::map<std::string, std::string>;
// Reads every *.txt of a pack folder and its constants/ and messages/.
bool ReadPackFolder(const std::string& folder, PackFiles* files, std::string* error);
// Writes the files into a folder (creating constants/ and messages/).
bool WritePackFolder(const std::string& folder, const PackFiles& files, std::string* error);

// One 12-byte entry of a command's syntax description (the layout is the
// language's own).
using language::SyntaxEntry;

// The kind words of kinds 1 to 31 ("num" is 1, "code" is 31).
std::string_view KindWord(int kind);
int KindOfWord(std::string_view word);  // 0 when not a kind word

// Expands a signature ("-" or a parenthesised list) into syntax entries.
// False with a message and the 0-based offset of the fault in the text.
bool ExpandSignature(std::string_view signature, std::vector<SyntaxEntry>* entries,
                     std::string* error, size_t* errorOffset);
// The checks every description must pass: kinds 0-31, modes 0-3, targets -1
// or 1 to N + 1, mismatch edges only forward and backward edges only after a
// match (so no walk loops without consuming an argument).
bool CheckSyntaxEntries(const std::vector<SyntaxEntry>& entries, std::string* error);
// The signature text (without labels) that expands into the entries; false
// when they follow none of the patterns.
bool SignatureOfEntries(const std::vector<SyntaxEntry>& entries, std::string* signature);

// A description as stored: count, busy counter 0, the entries.
using language::EncodeSyntaxDescription;

// One line of commands.txt.
struct CommandLine {
  int number = -1;
  bool hasName = false;  // false for "-"
  std::string name;      // Mac Roman
  std::string signature;
  std::string result;
  int theme = 0;  // 0 for "-"
  bool tip = false;
  bool inlineCommand = false;
  bool noRoutine = false;
  int line = 0;
  int nameColumn = 0;
  int flagsColumn = 0;
  int signatureColumn = 0;
};

// Parses commands.txt into one line per number (index = number); checks
// the form of each line only.
bool ParseCommandsFile(const std::string& file, const std::string& text,
                       std::vector<CommandLine>* commands, std::vector<Diagnostic>* diagnostics);
// Parses themes.txt: "number name" lines, numbers from 1 in order.
bool ParseThemesFile(const std::string& file, const std::string& text,
                     std::vector<std::string>* themes, std::vector<Diagnostic>* diagnostics);

// Compiles a whole pack; every fault found goes to diagnostics (false when
// there is any).
bool CompilePack(const PackFiles& files, std::vector<Resource>* resources,
                 std::vector<Diagnostic>* diagnostics);
// Prints compiled resources back as canonical pack files.
bool DecompilePack(const std::vector<Resource>& resources, PackFiles* files, std::string* error);
// The canonical form of a source pack (what decompiling its compilation
// gives).
bool CanonicalPack(const PackFiles& files, PackFiles* canonical,
                   std::vector<Diagnostic>* diagnostics);

}  // namespace pack
