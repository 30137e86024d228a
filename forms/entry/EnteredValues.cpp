#include "forms/entry/EnteredValues.h"

namespace forms {

std::string EntryMessageText(const EntryMessage& message) {
  (void)message;
  return {};
}

bool ConvertEnteredText(const LangValue& text, LangValue* value, bool quiet, Handle extra,
                        EntryMessage* refusal) {
  (void)text, (void)value, (void)quiet, (void)extra, (void)refusal;
  return true;
}

bool CheckTextLists(ConstStr255Param text, Handle extra, EntryMessage* refusal) {
  (void)text, (void)extra, (void)refusal;
  return true;
}

bool CheckNumberLimits(double number, Handle extra, EntryMessage* refusal) {
  (void)number, (void)extra, (void)refusal;
  return true;
}

bool CheckDateLimits(const DateRecord& date, Handle extra, EntryMessage* refusal) {
  (void)date, (void)extra, (void)refusal;
  return true;
}

bool CheckTimeLimits(SInt32 seconds, Handle extra, EntryMessage* refusal) {
  (void)seconds, (void)extra, (void)refusal;
  return true;
}

bool IsTextInList(ConstStr255Param text, SInt16 listId) { return (void)text, (void)listId, false; }
bool IsNumberInList(double number, SInt16 listId) { return (void)number, (void)listId, false; }
bool IsDateInList(const DateRecord& date, SInt16 listId) { return (void)date, (void)listId, false; }
bool IsTimeInList(SInt32 seconds, SInt16 listId) { return (void)seconds, (void)listId, false; }

bool CheckUniqueFieldValue(SInt16 table, SInt16 field, const LangValue& value,
                           SInt32 currentRecord, EntryMessage* refusal) {
  (void)table, (void)field, (void)value, (void)currentRecord, (void)refusal;
  return true;
}

}  // namespace forms
