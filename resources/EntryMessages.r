# The refusals of an entered value, shown in the attention alert when a field
# or variable is left (forms/entry/EnteredValues.h): by the value's type, the
# object's required and excluded lists, its limits and a unique field. A '^'
# is replaced by the limit or the field's name. Item numbers are fixed by the
# entry checks; items no check reaches are left empty. The unique field's
# refusal (24/4) is in the language pack's list 24, the date's (14/7) in the
# framework's list 14 and the time's (132/2) in Users.r's list 132, each
# beside the other items of its list.
# Texts are UTF-8 here and stored in Mac Roman.

resource 'STR#' (80, "Entry: numbers") {
  @3 "The number must lie between -32768 and 32767."               # 3: integer
  "The number must lie between -2147483648 and 2147483647."         # 4: longint
  "The text is not a number, or the number is too large."           # 5: real, 8-byte integer
}

resource 'STR#' (122, "Entry: lists and limits") {
  "The value is not one of the values allowed here."                # 1: required or excluded list
  "The value must not be greater than ^."                           # 2: maximum
  "The value must not be less than ^."                              # 3: minimum
  "The date must not be later than ^."                              # 4: latest date
  "The date must not be earlier than ^."                            # 5: earliest date
}

# Entering a relation field whose related record does not exist, by a user
# who may not create records in the related table
# (forms/entry/ui/RelatedRecordEntry.h); '^' is the table's name.
resource 'STR#' (160, "Entry: related records") {
  @2 "You may not create records in the table ^."                  # 2: creating a linked record
}
