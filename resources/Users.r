# Texts of the users and groups: the first entries of the group choice list
# (access group 0, everybody) and of the user choice list (no user).
# Texts are UTF-8 here and stored in Mac Roman.
resource 'STR#' (132, "Users and groups") {
  @12 "Everybody"  # 12: access group 0 in the group choice list
  @13 "None"       # 13: no user in the user choice list
}
