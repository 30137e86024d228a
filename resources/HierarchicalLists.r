# The default expand boxes of hierarchical lists drawn with tree lines
# (forms/entry/ui): collapsed and expanded. Lists in the triangle style use
# the outline triangles 140 and 141 (DebuggerLists.r).
resource 'cicn' (138, "ListCollapsed") { png "images/OutlineCollapsed.png" }
resource 'cicn' (139, "ListExpanded") { png "images/OutlineExpanded.png" }
