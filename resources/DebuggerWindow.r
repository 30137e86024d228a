# The debugger window (debugger/ui/ADebugWindow.h): the start of its title,
# which the process's or the database method's name follows, its buttons'
# tips and their pictures.

resource 'STR#' (77, "Debugger window") {
  "Debugger - "                                            # 1 the title, before the name
}

# The buttons' tips, by the item each button names.
resource 'STR#' (863, "Debugger buttons") {
  "Abort: stop the method and the methods that called it"  # 1
  ""                                                       # 2 no button names it
  ""                                                       # 3 no button names it
  "No trace: run on without stopping"                      # 4
  "Step into: run the line, stopping inside a method it calls"   # 5
  "Step into new process: run the line; a process it starts stops at its first line"  # 6
  "Step over: run the line and stop at the next one"       # 7
  "Step out: run on until the calling method's next line"  # 8
  "Save the window's place and its watch list for the next time"  # 9
}

# The buttons' pictures (PNGs made into colour icons).
resource 'cicn' (856, "DebugRun") { png "images/DebugRun.png" }
resource 'cicn' (853, "DebugAbort") { png "images/DebugAbort.png" }
resource 'cicn' (850, "DebugSave") { png "images/DebugSave.png" }
resource 'cicn' (855, "DebugStepOver") { png "images/DebugStepOver.png" }
resource 'cicn' (854, "DebugStepInto") { png "images/DebugStepInto.png" }
resource 'cicn' (876, "DebugStepIntoProcess") { png "images/DebugStepIntoProcess.png" }
resource 'cicn' (863, "DebugStepOut") { png "images/DebugStepOut.png" }
