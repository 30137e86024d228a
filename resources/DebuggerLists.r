# The break and catch lists of the runtime explorer: their row menus and
# the icons of their rows, and the disclosure triangles of the outline
# lists under them (debugger/ui).

# The break list's row menu: item 1 removes every breakpoint, item 2
# enables or disables the selected one.
resource 'STR#' (857, "Break list menu") {
  "Remove All Breakpoints"   # 1
  "Enable/Disable"           # 2
}

# The catch list's row menu: item 1 makes a new command catch (its text is
# 'STR#' 852 item 16 when shown), item 2 removes every catch, item 3
# enables or disables the selected one; item 4, equal to 'STR#' 658 item 5,
# carries the language's commands by theme: choosing one catches it.
resource 'STR#' (858, "Catch list menu") {
  "New Catch"                # 1
  "Remove All Catches"       # 2
  "Enable/Disable"           # 3
  "*Commands"                # 4
}

# Disclosure triangles of the outline lists: collapsed and expanded, for
# the plain style (140, 141) and the style with tree lines (858, 859).
resource 'cicn' (140, "TreeCollapsed") { png "images/TreeCollapsed.png" }
resource 'cicn' (141, "TreeExpanded") { png "images/TreeExpanded.png" }
resource 'cicn' (858, "OutlineCollapsed") { png "images/OutlineCollapsed.png" }
resource 'cicn' (859, "OutlineExpanded") { png "images/OutlineExpanded.png" }

# Breakpoints and catches: enabled, disabled, and a breakpoint that goes
# once it stopped.
resource 'cicn' (851, "BreakEnabled") { png "images/BreakEnabled.png" }
resource 'cicn' (878, "BreakDisabled") { png "images/BreakDisabled.png" }
resource 'cicn' (879, "BreakTemporary") { png "images/BreakTemporary.png" }

# The kinds of code a descriptor names: a project method, an object's
# method, a form's method, and code called back from outside a method
# (a plug-in's call or an expression).
resource 'cicn' (871, "CodeProjectMethod") { png "images/CodeProjectMethod.png" }
resource 'cicn' (869, "CodeObjectMethod") { png "images/CodeObjectMethod.png" }
resource 'cicn' (870, "CodeFormMethod") { png "images/CodeFormMethod.png" }
resource 'cicn' (693, "CodeCallback") { png "images/CodeCallback.png" }
