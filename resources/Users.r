# Texts of the users and groups: the first entries of the group choice list
# (access group 0, everybody) and of the user choice list (no user); item 2
# is the refusal of a time typed into a field or variable
# (forms/entry/EnteredValues.h).
# Texts are UTF-8 here and stored in Mac Roman.
resource 'STR#' (132, "Users and groups") {
  @2 "The text is not a time."  # 2: an entered time
  @12 "Everybody"  # 12: access group 0 in the group choice list
  @13 "None"       # 13: no user in the user choice list
}
