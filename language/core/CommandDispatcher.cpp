/*
 * Finds and runs the routine behind a command or operator number. The family texts are parsed
 * once, on first use, into a table giving each command number its family, its constants and the
 * leader of the group whose routine it shares. Subsystems register a routine under any number of a
 * group; ExecuteCommandByNumber later fetches it through the leader and passes the constants of
 * the number actually run. The caller must have set the current command number, result and frame
 * beforehand. After the routine a pending error goes to the code runner, if one is set, and then
 * the process may yield.
 */
#include "language/core/CommandDispatcher.h"

#include <array>
#include <cctype>
#include <cstdlib>

#include "engine/structure/SecurityManager.h"
#include "engine/structure/UsersAndGroups.h"
#include "framework/system/DateTimeText.h"
#include "framework/system/SortOrder.h"
#include "language/core/CommandParams.h"
#include "language/core/FieldOperands.h"
#include "language/core/InlineCommands.h"
#include "language/core/MethodCalls.h"
#include "language/core/RuntimeErrors.h"
#include "language/core/TokenizedCode.h"
#include "language/core/ValueNumbers.h"
#include "language/core/ValueOperators.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessTable.h"

namespace language {

namespace {

// The routine families as lists of numbers: "a=b" shares one routine, a
// number's constants follow it in parentheses ("F" is the parser's option
// flag, "G" the four-character code 'GIFf'), "a-b" is a range of numbers
// with routines of their own.
struct FamilyText {
  CommandFamily family;
  const char* numbers;
};
// In "47(5)=50(4)" number 47 leads, and 50 runs the same routine with 4 in place of 5. A number
// belongs in one place only, since a later mention overwrites its family, leader and constants. It
// must not exceed kLastCommandNumber, because the reader uses it directly as an index.
constexpr FamilyText kFamilyTexts[] = {
    {CommandFamily::kStringsNumbers,
     "1=2=3=4,7,26=27=28,29=30=31=32=112=113=191=328=346=347,35,36=76=83=147=198=314,48(0,0,0),"
     "49(0),70(1,0,F),89,155(1),170,207(0,1,0),218=219=220=221=222=223=224=279=280,226,"
     "227(1)=228(0),229,230(0)=907(1),243(1)=244(2)=246(3),252(1)=255(2)=256(3),253(1)=257(2),"
     "258,259,274,277(0)=341(1),282(9)=283(9)=284(2)=285(1)=286(10)=293(24)=301(23)=305(6)=306(11)="
     "307(4)=352(9)=354(25)=604(30),"
     "292,295,296(1)=300(0),304,308,310,315,362,363,370,371,394,396,399,601,602,635,642(1)=643(0),"
     "661,662,668(1)=669(2),684,685,686,687,704(1),714,716,718,803,804,899,911,919,920,"
     "969"},
    {CommandFamily::kMathDatesPrint,
     "6,8=9=94=95=98=99,10,11,12,13=14,15,16=91,17=18=19=20=21=22,23=24=25=114,39(2)=60(0)=71(1),"
     "64,90,97,101,106,180,197(1)=216(2),231,232,233,234,302,303,360,393,623,644,653,676,"
     "702,703,708,709,710,711"},
    {CommandFamily::kTextEncodings, "733,734,785,787,788,789"},
    {CommandFamily::kDialogs,
     "41(1)=88(0),56,57,67,93,153,154,161,162,163,164(1)=165(2)=166(3)=271(4)=628(5),192(0)=193(1),"
     "194,206,209,210,235(0)=236(1)=237(2)=238(3)=603(4)=706(5),247,248,249,607,608,627,"
     "663,664,707,717,837(2)=844(1),894,898"},
    {CommandFamily::kWindowsMenus,
     "38,174,187=188,276,278,316,365,367,645,655,674,675,829,830,831,832,833,834,835,836,"
     "841,842,843,891,892(0)=893(1),897,900,912,913,914,915,916,917,971"},
    {CommandFamily::kSetsSelections,
     "5(10)=40(8)=54(0)=55(1)=299(11),84(3),85(2),86(6),87(5),167(4),168(7),47(5)=50(4)=51(3)=52(2)"
     "=53(1)=58(6)=66(8)=68(0)=105(9)=110(10)=145(14)=146(15)=176(11)=177(12)=189(17)=200(13)=212("
     "16)=225(19),"
     "59(7)=204(18),37=199,42(0,0)=44(1,0),43(0)=45(1),61(0)=62(1)=72(4)=96(3)=109(2)=111(5)=201(6)"
     ","
     "65,73(1)=108(0),107,116(1)=119(2)=140(3)=185(4)=561(5),117(1)=118(2),120(2)=121(1)=122(3),"
     "184,195,242(0)=245(1),262(0)=263(1),273,291,331(1)=334(0),344,345,351,361,600,640(0)=641(1),"
     "646,647,665,666,699,807=808=809=810,870,880,881,902,903,904,905,906"},
    {CommandFamily::kUserInterface,
     "160,213,356,435,436,437,438,439,441,442,443,444,445,446,447,448,449,450,453(8)=454(7),"
     "456,457,459,460,461,462,463,464,465,466,467,468,469,470,519,520,537,538,542,543,544,545=563,"
     "546=562,547,700,827,890"},
    {CommandFamily::kDocumentsProcesses,
     "63,74,75,77,78,79,80,81,103,104,143,159,169,172,205,260(0)=368(1),261,264(0,0,1)=265(1,0,0)="
     "266(0,1,0),"
     "298,317=373,323,327,330,336,339,340,342,343,349,350,353,366,372,376,377,378,379,380,"
     "650,651,652,670,701,909"},
    {CommandFamily::kWebServing,
     "186,287,288,289,338,381,382,383,384,385,386,387,391,400,401,403,521,522,523,524,609,"
     "610,611,612,613,614,615,619,620,624,625,626,629,630,631,632,633,638,639,654,657,658,"
     "659,660,673,677,683,697,698,813,814,815,816,845,846,847,850"},
    {CommandFamily::kResources,
     "496(1)=497(0),498,499,500,501,502,503,504,505,506,507,508,509,510,511,512,513(2)=514(1)=515("
     "4)=516(3),"
     "517"},
    {CommandFamily::kSystemFiles,
     "471,472,473(1)=474(0),475,476,477,478,479,480,481,482,483,484,485,486,487,488,489,"
     "490,491,493,495,527,528(1)=529(0),530(0)=531(1),540,541,564,565,667,693,694,695,696,"
     "715,811,812,922,928"},
    {CommandFamily::kPicturesBlobs,
     "290,355,357,358,359,525,526,532,533,534,535,536,548,549,550,551,552,553,554,555,556,"
     "557,558,559,560,605,606,671(G)=692(-1),678,679,680,681,682"},
    {CommandFamily::kQuickReports,
     "735,736,737(0)=740(1)=741(2),738,739,742,743,744,745,746,747,748,749,750,751,752,"
     "753,754,755,756,764,765,766,767,768,757-763,769-776,790-798"},
    {CommandFamily::kXmlSoapOdbc,
     "719-732,851,852,853(0)=921(1),854-869,873(1)=874(2)=875(3)=876(4)=877(6)=878(7)=879(8),"
     "882,883,884,895(1)=896(0),923,924,925,777,778,779,780,781,782,784,786,901,817-825,"
     "872"},
    {CommandFamily::kLogAndBackup, "799,926,927,887,888,889,918"},
};

struct TableEntry {
  // kNone marks a number that is no command; registering a routine for it is refused.
  CommandFamily family = CommandFamily::kNone;
  SInt16 leader = -1;  // the first number of the group sharing the routine
  CommandConstants constants;
  bool optionFlagConstant = false;  // the third constant is CommandOptionFlag
};

struct CommandTable {
  // Indexed by the command number itself, so entry 0 exists and the size is one more than the last
  // number.
  std::array<TableEntry, kLastCommandNumber + 1> entries;
};

// Reads one family text into the table. Constants are small signed
// integers, or the two markers.
void ReadFamilyText(const FamilyText& text, CommandTable& table) {
  const char* p = text.numbers;
  // Stays -1 outside a group. It is set only once a '=' has been seen, so a single number becomes
  // its own leader.
  SInt16 leader = -1;
  while (*p) {
    const SInt16 first = static_cast<SInt16>(std::strtol(p, const_cast<char**>(&p), 10));
    SInt16 last = first;
    // strtol stops at a '-' that follows digits, which leaves it here as the range sign. Inside
    // parentheses the '-' comes first and strtol takes it as the number's sign, as in 692(-1).
    if (*p == '-') {
      ++p;
      last = static_cast<SInt16>(std::strtol(p, const_cast<char**>(&p), 10));
    }
    CommandConstants constants;
    bool optionFlag = false;
    if (*p == '(') {
      ++p;
      while (*p != ')') {
        SInt32 value = 0;
        if (*p == 'F') {
          // The value stays 0 as a placeholder and CommandConstantsOf puts the flag in at run
          // time. It fills the third constant, so F has to stand third, as in 70(1,0,F).
          optionFlag = true;
          ++p;
        } else if (*p == 'G') {
          value = 'GIFf';
          ++p;
        } else {
          value = static_cast<SInt32>(std::strtol(p, const_cast<char**>(&p), 10));
        }
        constants.values[constants.count++] = value;
        if (*p == ',') ++p;
      }
      ++p;
    }
    for (SInt16 number = first; number <= last; ++number) {
      TableEntry& entry = table.entries[number];
      entry.family = text.family;
      // For "1=2=3=4" number 1 finds no leader and takes itself; the '=' then makes 1 the leader
      // for 2, 3 and 4. In a range such as 757-763 each number leads itself.
      entry.leader = leader >= 0 ? leader : number;
      entry.constants = constants;
      entry.optionFlagConstant = optionFlag;
    }
    if (*p == '=') {
      if (leader < 0) leader = first;
      ++p;
    } else {
      // Anything but '=' closes the group, so the next number starts afresh. At the end of the
      // text there is no comma, and p stays on the terminator that ends the loop.
      leader = -1;
      if (*p == ',') ++p;
    }
  }
}

const CommandTable& Table() {
  static const CommandTable table = [] {
    CommandTable built;
    for (const FamilyText& text : kFamilyTexts) ReadFamilyText(text, built);
    for (SInt16 number = 0; number <= kLastCommandNumber; ++number) {
      // A number listed in a family text keeps that family even when it is also inline. One that
      // is only inline keeps the leader -1, so no routine can be found for it.
      if (IsInlineCommand(number) && built.entries[number].family == CommandFamily::kNone)
        built.entries[number].family = CommandFamily::kInline;
    }
    return built;
  }();
  return table;
}

// These are the operators whose work is done by a registered routine. RunOperator handles its
// other numbers in its own switch, so the two lists must not overlap: a routine registered for a
// number with a case there would never be reached. CommandFamilyOf likewise answers kOperator for
// these alone.
bool IsLanguageOperator(SInt16 number) {
  switch (number) {
    case 2052:
    case 2054:
    case 2055:
    case 2056:
    case 2057:
    case 2061:
    case 2064:
    case 2065: return true;
    default: return false;
  }
}

struct DispatcherState {
  std::array<CommandRoutine, kLastCommandNumber + 1> routines{};  // by group leader
  std::array<CommandRoutine, kLastOperatorNumber - kFirstOperatorNumber + 1> operators{};
};
// Created on the first call, so it is there for registrations in whatever order they are made at
// start-up.
DispatcherState& Dispatcher() {
  static DispatcherState state;
  return state;
}

// The status word a code runner answers in; -2000 asks for the hand-over.
constexpr SInt16 kCodeRunnerHandOverStatus = -2000;
constexpr SInt16 kCodeRunnerErrorSelector = 9;
// The error the error-handling method never receives.
constexpr SInt16 kNotHandledErrorCode = 10001;

void RaiseUnknownCommand() {
  if (CodeRunnerActive()) {
    ReportRuntimeError(kUnknownCommandError, 0, nullptr, -1, nullptr, 0);
    return;
  }
  IgnoreStatus(RaiseArgumentError(kUnknownCommandError), "the code stays pending");
}

// A missing operand gives null, which the operators test for, instead of a read past the array.
// The cast is only a convenience: for 2049 and 2050 the first entry is a code token, which the
// caller casts back.
LangValue* Operand(CommandArgs& args, SInt16 index) {
  if (index >= args.count || !args.params) return nullptr;
  return static_cast<LangValue*>(args.params[index]);
}

// Turns the comparison's code into a sign: 0 stays 0, 1 stays 1 and 2 becomes -1. With a higher
// code the result is left as it was.
void WriteComparison(UInt8 order) {
  LangValue* result = CurrentCommandResult();
  if (!result || order > 2) return;
  result->type = kIntegerType;
  result->integer = order == 0 ? 0 : (order == 1 ? 1 : -1);
}

// Goes through a day number, so month and year ends need no care here: with sign -1 and 3 days the
// number drops by 3 and is turned back into a date. The new date is complete before result is
// touched, so result may be the same value as date.
void AddDays(LangValue* date, LangValue* days, SInt32 sign, LangValue* result) {
  if (!date || !days || !result) return;
  double dayNumber = 0;
  DateRecordToDays(date->date, &dayNumber);
  dayNumber += sign * static_cast<double>(ValueToLongint(days));
  DateRecord shifted{};
  DaysToDateRecord(&dayNumber, &shifted);
  result->type = kDateType;
  result->date = shifted;
}

void RunOperator(SInt16 number, CommandArgs& args) {
  LangValue* first = Operand(args, 0);
  LangValue* second = Operand(args, 1);
  switch (number) {
    case 2049: {
      if (!first || !second) return;
      // The flag is shared, so it is on for this one evaluation only and other field reads are not
      // affected.
      KeepFieldTypes() = 1;
      IgnoreError(EvalFieldOperand(*reinterpret_cast<const CodeToken*>(first), second),
                  "the evaluator finds the error pending");
      KeepFieldTypes() = 0;
      return;
    }
    case 2050:
      if (first && second) AssignFieldArgument(*reinterpret_cast<const CodeToken*>(first), second);
      return;
    case 2051:
      if (first && second)
        WriteComparison(CompareTextValues(first->handle, static_cast<SInt16>(first->size),
                                          second->handle, static_cast<SInt16>(second->size)));
      return;
    case 2053:
      if (first && second) WriteComparison(CompareVariableNames(first->string, second->string));
      return;
    case 2058: AddDays(first, second, -1, CurrentCommandResult()); return;
    case 2059: AddDays(first, second, 1, CurrentCommandResult()); return;
    case 2060: {
      // The third entry is no value: its low byte is the operator's code.
      if (first && second && args.count >= 3) {
        // The operator code travels inside the pointer itself, so it is cut out of the address and
        // never followed.
        const UInt8 operatorCode =
            static_cast<UInt8>(reinterpret_cast<std::uintptr_t>(args.params[2]) & 0xFF);
        IgnoreStatus(
            ApplyBinaryOperator(first, second, operatorCode, CurrentCommandResult(), false),
            "the evaluator reads the result's type");
      }
      return;
    }
    case 2062: {
      LangValue* result = CurrentCommandResult();
      if (!first || !result) return;
      const SInt16 group = static_cast<SInt16>(ValueToLongint(first));
      result->type = kBooleanType;
      result->boolean = InlineCommandSeams().userBelongsToGroup(group) ? 1 : 0;
      return;
    }
    // Accepted without doing anything. The case keeps the number away from the default branch.
    case 2063: return;
    default:
      // The index fits because ExecuteCommandByNumber passes on only numbers between the first and
      // last operator. An operator nobody registered does nothing and raises no error, unlike an
      // unknown command.
      if (CommandRoutine routine = Dispatcher().operators[number - kFirstOperatorNumber])
        routine(&args, CommandConstants{});
      return;
  }
}

// Without a runner or a pending error there is nothing to do. If the process has an armed error
// method, that method gets the error first, and the runner is called only when the status word
// then holds -2000. Without an armed method the runner is called directly.
void HandOverError() {
  auto runner = LangHooks().codeRunner;
  if (!runner || shell::LanguageErrorCode() == 0) return;
  shell::taskuser* process = shell::CurrentProcessRecord();
  if (process && ErrorMethodArmed(*process)) {
    MethodFrame* saved = CurrentMethodFrame();
    // The error method starts from an empty frame and not from the failing command's; the
    // command's frame goes back right after.
    CurrentMethodFrame() = EmptyStaticFrame();
    if (shell::LanguageErrorCode() != kNotHandledErrorCode)
      RunErrorMethod(shell::LanguageErrorCode());
    CurrentMethodFrame() = saved;
    // Error 10001 skips the method but still comes through this test, so the runner hears of it
    // only if the status already asks for the hand-over.
    if (CompiledResultCode() != kCodeRunnerHandOverStatus) return;
  }
  // Must be set before the call: the runner is passed nothing but the host interface.
  CompiledSelector() = kCodeRunnerErrorSelector;
  runner(HostInterface());
}

}  // namespace

bool CurrentUserInGroup(SInt16 group) { return CurrentUserBelongsToGroup(group, nullptr); }

CommandFamily CommandFamilyOf(SInt16 number) {
  if (number >= 0 && number <= kLastCommandNumber) return Table().entries[number].family;
  if (IsLanguageOperator(number)) return CommandFamily::kOperator;
  return CommandFamily::kNone;
}

CommandConstants CommandConstantsOf(SInt16 number) {
  if (number < 0 || number > kLastCommandNumber) return {};
  const TableEntry& entry = Table().entries[number];
  // A copy, because the flag belongs to the moment of the call and must not get into the shared
  // table. For 70 the answer is 1, 0 and the flag's present value.
  CommandConstants constants = entry.constants;
  if (entry.optionFlagConstant) constants.values[2] = CommandOptionFlag();
  return constants;
}

bool RegisterCommandRoutine(SInt16 number, CommandRoutine routine) {
  if (IsLanguageOperator(number)) {
    Dispatcher().operators[number - kFirstOperatorNumber] = routine;
    return true;
  }
  if (number < 0 || number > kLastCommandNumber) return false;
  const TableEntry& entry = Table().entries[number];
  if (entry.family == CommandFamily::kNone || entry.family == CommandFamily::kInline) return false;
  // Stored under the leader, so registering for 3 also serves 1, 2 and 4, and the last
  // registration for a group replaces the earlier ones.
  Dispatcher().routines[entry.leader] = routine;
  return true;
}

CommandRoutine RegisteredCommandRoutine(SInt16 number) {
  if (IsLanguageOperator(number)) return Dispatcher().operators[number - kFirstOperatorNumber];
  if (number < 0 || number > kLastCommandNumber) return nullptr;
  const TableEntry& entry = Table().entries[number];
  // An unlisted or purely inline number has no leader, and -1 must not be used as an index.
  return entry.leader >= 0 ? Dispatcher().routines[entry.leader] : nullptr;
}

// A count of -1 means there is nothing to run, and not even the status word is touched. A negative
// command number asks for the same command without the yield at the end: -70 runs 70 and returns
// directly.
void ExecuteCommandByNumber(void** parameters, SInt16 count) {
  if (count == -1) return;
  // Cleared first, so that HandOverError does not act on a status left by an earlier run.
  CompiledResultCode() = 0;
  SInt16 number = CurrentCommandNumber();
  const bool yieldAtEnd = number >= 0;
  if (number < 0) {
    number = static_cast<SInt16>(-number);
    // Written back as a positive number, since routines and error reports may read this word while
    // the command runs.
    CurrentCommandNumber() = number;
  }
  CommandArgs args{};
  args.frame = CurrentMethodFrame();
  args.params = parameters;
  // Without a parameter array the count is forced to 0, which makes Operand answer null.
  args.count = parameters ? count : 0;
  if (number >= kFirstOperatorNumber) {
    // Operators are not entered in the debug log, and a number above the last one passes without
    // an error.
    if (number <= kLastOperatorNumber) RunOperator(number, args);
  } else {
    args.command = number;
    args.result = CurrentCommandResult();
    DebugLogBeginCommand(number);
    if (number > kLastCommandNumber) {
      // Catches the numbers between the last command and the first operator, which would lie
      // outside the table.
      RaiseUnknownCommand();
    } else if (IsInlineCommand(number)) {
      // Tested before the registered routines, so a number that is both inline and listed in a
      // family runs inline here.
      RunInlineCommand(&args);
    } else if (CommandRoutine routine = RegisteredCommandRoutine(number)) {
      routine(&args, CommandConstantsOf(number));
    } else {
      RaiseUnknownCommand();
    }
    // Reached from every branch, the unknown command included, so each begun log entry is closed.
    DebugLogEndCall();
  }
  // Comes before the yield, so the error is dealt with before another process may get its turn.
  HandOverError();
  if (yieldAtEnd) {
    CommandDispatchSeams().yieldIfSliceExpired();
  }
}

// Goes by args->command and skips the inline test, so it reaches the routine of a number that
// ExecuteCommandByNumber would run inline. Logging, the error hand-over and the yield are left to
// the caller.
void RunRegisteredRoutine(CommandArgs* args) {
  if (CommandRoutine routine = RegisteredCommandRoutine(args->command)) {
    routine(args, CommandConstantsOf(args->command));
  } else {
    RaiseUnknownCommand();
  }
}

// One frame shared by all callers, so whoever makes it current must leave it empty.
MethodFrame* EmptyStaticFrame() {
  static MethodFrame frame;
  return &frame;
}

CommandDispatchHooks& CommandDispatchSeams() {
  static CommandDispatchHooks hooks;
  return hooks;
}

// Drops the registered routines and hooks and empties the shared frame. The family table stays,
// since it is built from constant text and no registration changes it.
void ResetCommandDispatcherForTests() {
  Dispatcher() = {};
  CommandDispatchSeams() = {};
  *EmptyStaticFrame() = {};
}

}  // namespace language
