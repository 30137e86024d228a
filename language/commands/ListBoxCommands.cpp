/*
 * Carries out the list box commands by turning a method's arguments into calls through one shared
 * table of function pointers, so no list box internals appear here. Commands that change something
 * read their parameters first and then walk the matching list boxes with ForEachMatchingListBox;
 * commands that answer build a FirstListBox and question that one. In both, the object argument is
 * read first, because its next field tells where the command's own parameters start.
 * ApplyObjectCommandToListBox and AnswerListBoxDropPosition are entered from outside with the list
 * box, or the object being run, already known. Each operation is tested for null before it is
 * called, so the commands can run while the table is still empty.
 */
#include "language/commands/ListBoxCommands.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "language/commands/CommandConventions.h"
#include "language/commands/FormObjectRefs.h"
#include "language/core/MethodCalls.h"
#include "language/core/MethodFrame.h"
#include "language/core/StructureLookups.h"
#include "platform/draw/Fonts.h"

namespace language::commands {

// The table is a function-local static, built at the first call, so whoever fills it may do so at
// any time without depending on initialization order. All callers share it through the reference,
// and an assignment takes effect at the next command.
ListBoxCommandHooks& ListBoxHooks() {
  static ListBoxCommandHooks hooks;
  return hooks;
}

// A null record is answered here and never reaches the operation. ForEachMatchingListBox relies on
// the nil answer to skip objects that are not list boxes.
void* ListBoxOfRecord(void* objectRecord) {
  const auto of = ListBoxHooks().listBoxOfRecord;
  return of != nullptr && objectRecord != nullptr ? of(objectRecord) : nullptr;
}

void* ListBoxOfObject(void* object) {
  const auto of = ListBoxHooks().listBoxOfObject;
  return of != nullptr && object != nullptr ? of(object) : nullptr;
}

// The row is passed on unchecked, negative values included; judging it is left to the operation.
void ScrollListBoxToRow(void* listBox, const VFormObjectRef* ref, SInt32 row, bool toTop) {
  if (const auto scroll = ListBoxHooks().scrollToRow; scroll != nullptr && listBox != nullptr)
    scroll(listBox, ref, row, toTop);
}

void GoToListBoxCell(void* listBox, const VFormObjectRef* ref, SInt32 row) {
  if (const auto go = ListBoxHooks().gotoCell; go != nullptr && listBox != nullptr)
    go(listBox, ref, row);
}

namespace {

// A command can run without a method frame. It then has no form, and FirstListBox stops early on
// the null context.
void* MethodFormContext(const CommandArgs* args) {
  return args->frame != nullptr ? args->frame->formContext : nullptr;
}

SInt16 MethodDefaultTable(const CommandArgs* args) {
  return args->frame != nullptr ? args->frame->tableNumber : 0;
}

// Calls `change` with every list box of the method's form that the object
// argument designates, in the walk's order, and the reference; answers the
// number of the command's first own parameter.
template <typename Change>
SInt16 ForEachMatchingListBox(CommandArgs* args, Change change) {
  // The argument is read again here although most callers have read it for their parameter
  // positions; the walk needs its reference and pattern, not just the next number.
  const FormObjectArgument argument = ReadObjectArgument(args);
  // The walk takes a plain function and a data pointer, so the callback cannot capture anything;
  // this struct carries the caller's lambda through the data pointer. It lives on the stack, which
  // is enough only because the visits happen before this function returns.
  struct Visit {
    Change* change;
  } visit{&change};
  ForEachMatchingFormObject(
      MethodFormContext(args), argument.reference, argument.pattern,
      [](void* record, bool, void* data, void*, void*, VFormObjectRef* ref) {
        // The walk also hands over form objects of other kinds; those give nil here and are passed
        // over.
        if (void* listBox = ListBoxOfRecord(record))
          (*static_cast<Visit*>(data)->change)(listBox, ref);
      },
      &visit, nullptr, nullptr, MethodDefaultTable(args));
  return argument.next;
}

// The first list box the object argument designates, with the reference it
// was found by (retained for the caller's one question); nil without one.
class FirstListBox {
 public:
  explicit FirstListBox(const CommandArgs* args) {
    const FormObjectArgument argument = ReadObjectArgument(args);
    // Set before the early return, so that a command without a form still knows where its own
    // parameters are.
    next_ = argument.next;
    if (MethodFormContext(args) == nullptr) return;
    // Owned by this object and released in the destructor. It is built before the search, so it
    // can be non-null while listBox_ is null; the reverse does not occur.
    ref_ = new VFormObjectRef(argument.reference, argument.pattern, MethodDefaultTable(args));
    // The walk builds its own reference from the same argument: the two
    // designate the same objects.
    void* object = FindFirstMatchingListBox(MethodFormContext(args), argument.reference,
                                            argument.pattern, MethodDefaultTable(args));
    // The search returns a run-time object, not an object record, hence this operation and not
    // listBoxOfRecord.
    const auto of = ListBoxHooks().listBoxOfObject;
    listBox_ = object != nullptr && of != nullptr ? of(object) : nullptr;
  }
  ~FirstListBox() {
    if (ref_ != nullptr) ref_->Release();
  }
  // A copy would release the same reference a second time, so copying is ruled out.
  FirstListBox(const FirstListBox&) = delete;
  FirstListBox& operator=(const FirstListBox&) = delete;

  void* listBox() const { return listBox_; }
  const VFormObjectRef* ref() const { return ref_; }
  SInt16 next() const { return next_; }
  // The getter's answer; 0 without a list box or an operation.
  template <typename Getter, typename... Args>
  SInt32 Ask(Getter getter, Args... more) const {
    // Extra arguments follow the list box and the reference, as Command917 does with its property
    // number. The null test on the getter is what lets callers pass a table member straight in.
    return listBox_ != nullptr && getter != nullptr ? SInt32(getter(listBox_, ref_, more...)) : 0;
  }

 private:
  VFormObjectRef* ref_ = nullptr;
  void* listBox_ = nullptr;
  SInt16 next_ = 2;
};

// A variable argument's name and scope, cut to 31 characters; an empty
// name and scope 10 for anything else.
void VariableArgument(const CommandArgs* args, SInt16 i, Str31 name, SInt32* scope) {
  name[0] = 0;
  *scope = 10;
  // Expressions and other non-variable arguments stop at the test below, with the empty name and
  // scope 10 already in place.
  const CommandParam* param = ArgumentParam(*args, i);
  if (param == nullptr || param->kind != kParamVariable) return;
  // The first byte is the length. A 40-character name gets length 31 and 31 copied bytes, which
  // exactly fills a Str31 after its length byte.
  name[0] = std::min<UInt8>(param->name[0], 31);
  std::memcpy(name + 1, param->name + 1, name[0]);
  *scope = param->scope;
}

// A number parameter that may be left out.
SInt32 OptionalLong(const CommandArgs* args, SInt16 i, SInt32 absent) {
  // With three arguments, asking for number 4 gives the absent value; an argument that is present
  // is read even if it is 0.
  return i <= args->count ? ParamLong(args, i) : absent;
}

// A scroll bar argument: a boolean shows (1) or hides (0); a number is
// passed on (2 hides too, others leave the bar).
SInt32 ScrollBarParam(const CommandArgs* args, SInt16 i) {
  const LangValue* value = ArgumentValue(*args, i);
  if (value != nullptr && value->type == kBooleanType) return ParamFlag(args, i) ? 1 : 0;
  return ParamLong(args, i);
}

}  // namespace

void Command829(CommandArgs* args, const CommandConstants&) {
  const FormObjectArgument argument = ReadObjectArgument(args);
  const SInt16 p = argument.next;
  // Filled once before the walk, so all matching list boxes receive the same description. The
  // parameters come in the order position, column name, column variable, header name, header
  // variable.
  ListBoxNewColumn column;
  column.position = ParamLong(args, p);
  ParamName(args, SInt16(p + 1), column.columnName, 31);
  VariableArgument(args, SInt16(p + 2), column.arrayName, &column.arrayScope);
  ParamName(args, SInt16(p + 3), column.headerName, 31);
  VariableArgument(args, SInt16(p + 4), column.headerVariableName, &column.headerVariableScope);
  const auto insert = ListBoxHooks().insertColumn;
  ForEachMatchingListBox(args, [&](void* listBox, const VFormObjectRef* ref) {
    if (insert != nullptr) insert(listBox, ref, column);
  });
}

void Command830(CommandArgs* args, const CommandConstants&) {
  const SInt16 p = ReadObjectArgument(args).next;
  const SInt32 position = ParamLong(args, p);
  // Leaving out the count deletes one column.
  const SInt32 count = OptionalLong(args, SInt16(p + 1), 1);
  const auto remove = ListBoxHooks().deleteColumns;
  ForEachMatchingListBox(args, [&](void* listBox, const VFormObjectRef* ref) {
    if (remove != nullptr) remove(listBox, ref, position, count);
  });
}

void Command831(CommandArgs* args, const CommandConstants&) {
  const FirstListBox first(args);
  SetNumber(args, first.Ask(ListBoxHooks().columnCount));
}

void Command832(CommandArgs* args, const CommandConstants&) {
  const FirstListBox first(args);
  const auto get = ListBoxHooks().getArrays;
  // OK becomes 0 and the six variables keep their contents.
  if (first.listBox() == nullptr || get == nullptr) {
    SetOK(0);
    return;
  }
  LangValue values[6];
  const ListBoxArrays arrays{&values[0], &values[1], &values[2],
                             &values[3], &values[4], &values[5]};
  // From here the values belong to this function: each one is either disposed of or handed to its
  // variable below. The result is all or nothing, as made must survive the operation and the check
  // of all six arguments before the first store. If the fourth argument is a plain value, none of
  // the six variables changes.
  bool made = get(first.listBox(), first.ref(), arrays);
  // Every variable must be one the arrays can go into: a reference, not a
  // value.
  for (SInt16 i = 0; made && i < 6; ++i)
    made = ArgumentParam(*args, SInt16(first.next() + i)) != nullptr;
  for (SInt16 i = 0; i < 6; ++i) {
    if (!made) {
      // Reached also when the operation itself failed, so arrays it had made before failing are
      // released too.
      DisposeValue(&values[i]);
      continue;
    }
    // The variable's old value goes to PreviousValue, which the store
    // releases once the array is in.
    (void)GetArgumentVariable(*args, SInt16(first.next() + i));
    StoreArrayArgument(*args, SInt16(first.next() + i), &values[i]);
  }
  SetOK(made ? 1 : 0);
}

void Command833(CommandArgs* args, const CommandConstants&) {
  const SInt32 width = ParamLong(args, ReadObjectArgument(args).next);
  const auto set = ListBoxHooks().setColumnWidth;
  ForEachMatchingListBox(args, [&](void* listBox, const VFormObjectRef* ref) {
    if (set != nullptr) set(listBox, ref, width);
  });
}

void Command834(CommandArgs* args, const CommandConstants&) {
  const FirstListBox first(args);
  SetNumber(args, first.Ask(ListBoxHooks().columnWidth));
}

void Command835(CommandArgs* args, const CommandConstants&) {
  const SInt32 height = ParamLong(args, ReadObjectArgument(args).next);
  const auto set = ListBoxHooks().setRowsHeight;
  ForEachMatchingListBox(args, [&](void* listBox, const VFormObjectRef* ref) {
    if (set != nullptr) set(listBox, ref, height);
  });
}

void Command836(CommandArgs* args, const CommandConstants&) {
  const FirstListBox first(args);
  SetNumber(args, first.Ask(ListBoxHooks().rowsHeight));
}

void Command837(CommandArgs* args, const CommandConstants& constants) {
  // 837 (constant 2) the row moved last, 844 (constant 1) the column.
  const FirstListBox first(args);
  const auto get = ListBoxHooks().movedPositions;
  // The two variables are left as they were, not set to 0.
  if (first.listBox() == nullptr || get == nullptr) return;
  // These zeros are what the variables receive if the operation writes nothing.
  SInt32 from = 0, to = 0;
  get(first.listBox(), first.ref(), constants.count > 0 ? constants.values[0] : 2, &from, &to);
  SetArgumentLong(*args, first.next(), from);
  SetArgumentLong(*args, SInt16(first.next() + 1), to);
}

void Command841(CommandArgs* args, const CommandConstants&) {
  const SInt16 p = ReadObjectArgument(args).next;
  const bool horizontal = ParamFlag(args, p);
  const bool vertical = ParamFlag(args, SInt16(p + 1));
  const auto set = ListBoxHooks().setGridLines;
  ForEachMatchingListBox(args, [&](void* listBox, const VFormObjectRef* ref) {
    if (set != nullptr) set(listBox, ref, horizontal, vertical);
  });
}

void Command842(CommandArgs* args, const CommandConstants&) {
  const SInt16 p = ReadObjectArgument(args).next;
  const SInt32 color = ParamLong(args, p);
  const bool horizontal = ParamFlag(args, SInt16(p + 1));
  const bool vertical = ParamFlag(args, SInt16(p + 2));
  const auto set = ListBoxHooks().setGridLineColor;
  ForEachMatchingListBox(args, [&](void* listBox, const VFormObjectRef* ref) {
    if (set != nullptr) set(listBox, ref, color, horizontal, vertical);
  });
}

void Command912(CommandArgs* args, const CommandConstants&) {
  const SInt16 p = ReadObjectArgument(args).next;
  const SInt32 row = ParamLong(args, p);
  // A left-out mode is passed as 0.
  const SInt32 mode = OptionalLong(args, SInt16(p + 1), 0);
  // A negative row designates no row; the list box checks a row past its
  // arrays.
  if (row < 0) return;
  const auto select = ListBoxHooks().selectRow;
  ForEachMatchingListBox(args, [&](void* listBox, const VFormObjectRef* ref) {
    if (select != nullptr) select(listBox, ref, row, mode);
  });
}

void Command913(CommandArgs* args, const CommandConstants&) {
  const SInt32 row = ParamLong(args, ReadObjectArgument(args).next);
  // Row 0 goes through to the operation; negative rows stop here, before the walk.
  if (row < 0) return;
  const auto insert = ListBoxHooks().insertRow;
  ForEachMatchingListBox(args, [&](void* listBox, const VFormObjectRef* ref) {
    if (insert != nullptr) (void)insert(listBox, ref, row);
  });
}

void Command914(CommandArgs* args, const CommandConstants&) {
  const SInt32 row = ParamLong(args, ReadObjectArgument(args).next);
  // Stricter than the insert command: row 0 is refused as well.
  if (row < 1) return;
  const auto remove = ListBoxHooks().deleteRow;
  ForEachMatchingListBox(args, [&](void* listBox, const VFormObjectRef* ref) {
    if (remove != nullptr) remove(listBox, ref, row);
  });
}

void Command915(CommandArgs* args, const CommandConstants&) {
  const FirstListBox first(args);
  SetNumber(args, first.Ask(ListBoxHooks().rowCount));
}

void Command916(CommandArgs* args, const CommandConstants&) {
  // Column numbers, each with the operator that follows it: > ascending
  // (1), < descending (2), none 0, which sorts descending as 2 does.
  const SInt16 p = ReadObjectArgument(args).next;
  // The two vectors stay in step, one direction per column. After the object argument, the
  // parameters 2, >, 3 give columns {2, 3} and directions {1, 0}.
  std::vector<SInt32> columns, directions;
  for (SInt16 i = p; i <= args->count; ++i) {
    if (ArgumentValue(*args, i) == nullptr) continue;
    columns.push_back(ParamLong(args, i));
    SInt32 direction = 0;
    // The operator belongs to the column before it, so the look-ahead must first make sure a next
    // argument exists.
    if (i < args->count && ArgumentParam(*args, SInt16(i + 1)) != nullptr &&
        ArgumentParam(*args, SInt16(i + 1))->kind == kParamOperator) {
      const UInt8 code = OperatorMarker(args, SInt16(i + 1));
      // Marker 5 stands for > and marker 4 for <; another operator counts as none.
      direction = code == 5 ? 1 : code == 4 ? 2 : 0;
      // Steps over the operator so that the loop does not take it for the next column number.
      ++i;
    }
    directions.push_back(direction);
  }
  if (columns.empty() || args->frame == nullptr) return;
  const auto sort = ListBoxHooks().sortByColumns;
  ForEachMatchingListBox(args, [&](void* listBox, const VFormObjectRef* ref) {
    if (sort != nullptr)
      sort(listBox, ref, columns.data(), directions.data(), SInt32(columns.size()));
  });
}

void Command917(CommandArgs* args, const CommandConstants&) {
  const FirstListBox first(args);
  // The property number is read before Ask tests the list box, so the parameter is evaluated even
  // when the answer is 0.
  SetNumber(args, first.Ask(ListBoxHooks().property, ParamLong(args, first.next())));
}

void Command971(CommandArgs* args, const CommandConstants&) {
  const FirstListBox first(args);
  const auto get = ListBoxHooks().clickedCell;
  if (first.listBox() == nullptr || get == nullptr) return;
  SInt32 column = 0, row = 0;
  // A default target makes the nil pointer that is stored when no column array applies.
  PointerTarget none;
  PointerRecord array = MakePointerRecord(none);
  if (!get(first.listBox(), first.ref(), &column, &row, &array)) {
    // The operation may have written some of its outputs before answering false, so all three are
    // set back to 0, 0 and nil before being stored.
    column = row = 0;
    array = MakePointerRecord(none);
  }
  SetArgumentLong(*args, first.next(), column);
  SetArgumentLong(*args, SInt16(first.next() + 1), row);
  // The pointer variable is optional. If the object argument ends before parameter 3, column and
  // row are 3 and 4, and the pointer is stored only with five or more arguments.
  if (args->count >= first.next() + 2) {
    CommandParam* param = GetArgumentVariable(*args, SInt16(first.next() + 2));
    // By now the column and row are already stored; giving up here affects the pointer alone.
    if (param == nullptr || param->kind == kParamMethodParameter) return;
    LangValue value;
    if (!SetPointerValueRecord(&value, array)) return;
    VariableRef ref = MakeVariableRef(*param);
    StoreOwnedValueAtRef(&ref, &value);
  }
}

void ApplyObjectCommandToListBox(void* listBox, CommandArgs* args, const VFormObjectRef* ref) {
  const ListBoxCommandHooks& hooks = ListBoxHooks();
  // The parameters are read anew for each list box the caller's walk visits, as this function
  // handles one list box per call.
  const SInt16 p = ReadObjectArgument(args).next;
  Str255 text;
  switch (args->command) {
    case 164:  // a font number, or a name looked up
    case 165:
    case 166: {
      const LangValue* value = ArgumentValue(*args, p);
      SInt32 number = 0;
      // The four numeric types are read as a number; a value of another type is taken as text and
      // looked up as a font name. The three commands share this reading.
      if (value != nullptr && value->type != kRealType && value->type != kLongintType &&
          value->type != kIntegerType && value->type != kInt64Type) {
        ParamText(args, p, text, 80);
        // Stays 0 when the name matches no font, as GetFNum reports an unknown name with 0.
        SInt16 family = 0;
        GetFNum(text, &family);
        number = family;
      } else {
        number = ParamLong(args, p);
      }
      // The clamp must come before the narrowing: 40000 becomes 32767, where a bare cast to 16
      // bits would give -25536. Negative numbers become 0.
      if (args->command == 164 && hooks.setFontNumber != nullptr)
        hooks.setFontNumber(listBox, ref, SInt16(std::clamp<SInt32>(number, 0, 32767)));
      if (args->command == 165 && hooks.setFontSize != nullptr)
        hooks.setFontSize(listBox, ref, SInt16(std::clamp<SInt32>(number, 0, 32767)));
      // The style is a set of bits in one byte, so higher bits are dropped: 257 is passed as 1.
      if (args->command == 166 && hooks.setFontStyle != nullptr)
        hooks.setFontStyle(listBox, ref, UInt8(number & 0xFF));
      break;
    }
    case 271:  // colour numbers: the rows, then the alternate rows
      if (hooks.setColorNumbers != nullptr) {
        // With one colour given, the alternate rows get the same colour as the others.
        const SInt32 first = ParamLong(args, p);
        hooks.setColorNumbers(listBox, ref, first, OptionalLong(args, SInt16(p + 1), first));
      }
      break;
    case 628:  // RGB foreground, background and alternate background
      if (hooks.setColors != nullptr) {
        // Read ahead of the call because it also serves as the alternate background when that
        // parameter is left out.
        const SInt32 background = ParamLong(args, SInt16(p + 1));
        hooks.setColors(listBox, ref, ParamLong(args, p), background,
                        OptionalLong(args, SInt16(p + 2), background));
      }
      break;
    case 235:
      ParamText(args, p, text);
      if (hooks.setEntryFilter != nullptr) hooks.setEntryFilter(listBox, ref, text);
      break;
    case 236:
      ParamText(args, p, text);
      if (hooks.setDisplayFormat != nullptr) hooks.setDisplayFormat(listBox, ref, text);
      break;
    case 237:
      ParamText(args, p, text);
      // An empty name removes the choice list by passing -1, without a lookup.
      if (hooks.setChoiceList != nullptr)
        hooks.setChoiceList(listBox, ref, text[0] == 0 ? SInt16(-1) : FindChoiceListByName(text));
      break;
    case 238:
      if (hooks.setEnterable != nullptr) hooks.setEnterable(listBox, ref, ParamFlag(args, p));
      break;
    case 603:
      // The parameter says whether to show the object while the operation takes whether to hide
      // it, hence the negation.
      if (hooks.setHidden != nullptr) hooks.setHidden(listBox, ref, !ParamFlag(args, p));
      break;
    case 706: {
      // The language's 1 to 4 as the object codes; any other does nothing.
      static constexpr SInt16 kCodes[] = {0, 8, 11, 9};
      // The range test also guards the table index: 3 picks kCodes[2], which is 11, while 0 or 5
      // never reaches the table.
      const SInt32 alignment = ParamLong(args, p);
      if (alignment >= 1 && alignment <= 4 && hooks.setJustification != nullptr)
        hooks.setJustification(listBox, ref, kCodes[alignment - 1]);
      break;
    }
    case 194:
      ParamText(args, p, text);
      if (hooks.setLabel != nullptr) hooks.setLabel(listBox, ref, text);
      break;
    case 843:
      if (hooks.setScrollBars != nullptr)
        hooks.setScrollBars(listBox, ref, ScrollBarParam(args, p),
                            ScrollBarParam(args, SInt16(p + 1)));
      break;
    default: break;
  }
}

bool AnswerListBoxDropPosition(CommandArgs* args) {
  const auto of = ListBoxHooks().listBoxOfObject;
  const auto drop = ListBoxHooks().dropPosition;
  // The list box comes from the object the method runs for, not from an object argument. That is
  // why the column variable below is parameter 1.
  void* listBox = args->frame != nullptr && args->frame->object != nullptr && of != nullptr
                      ? of(args->frame->object)
                      : nullptr;
  // Nothing has been answered yet at this point, so on false the caller is free to set its own
  // result.
  if (listBox == nullptr || drop == nullptr) return false;
  // Both stay -1 if the operation does not set them.
  SInt32 row = -1, column = -1;
  drop(listBox, &row, &column);
  SetNumber(args, row);
  if (args->count >= 1) SetArgumentLong(*args, 1, column);
  return true;
}

}  // namespace language::commands
