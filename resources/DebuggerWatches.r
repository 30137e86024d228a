# The watch lists' own texts (debugger/watches, language/core/WatchItems.h).
# Their display words are items of 'STR#' 852 in the language pack's
# display.txt.

# The category nodes, by label index: kinds 1 to 13, then the server
# activity nodes, kinds 25 to 29 (the cache nodes' labels are 'STR#' 541's).
resource 'STR#' (851, "Watch categories") {
  "Line objects"            # 1
  "Variables"               # 2
  "Interprocess variables"  # 3
  "Process variables"       # 4
  "Local variables"         # 5
  "Parameters"              # 6
  "Tables"                  # 7
  "Semaphores"              # 8
  "Sets"                    # 9
  "Processes"               # 10
  "Named selections"        # 11
  "General information"     # 12
  "Constants"               # 13
  "Client/server"           # 14: kind 25
  "Time in communication"   # 15: kind 26
  "Scheduler"               # 16: kind 27
  "Web server"              # 17: kind 28
  "TCP/IP"                  # 18: kind 29
}

# The general information items and the frame's object.
resource 'STR#' (856, "Watch information") {
  "Execution cycle"            # 1
  "Free stack"                 # 2
  "Free memory"                # 3
  "In transaction"             # 4
  "Self"                       # 5
  "Default table"              # 6
  "Automatic many to one"      # 7
  "Automatic one to many"      # 8
  "Query destination"          # 9
  "Trigger level"              # 10
  "Web file to send"           # 11
  "Query limit"                # 12
  "Lowest free stack"          # 13
  "Memory load"                # 14
  "Web cache"                  # 15
  "Web server running for"     # 16
  "Web hits"                   # 17
  "Web processes"              # 18
  "Physical memory"            # 19
  "Wired memory"               # 20
}

# The memory load by low-memory events in the last full minute: 0 or 1, 2
# to 5, 6 to 20, 21 and more.
resource 'STR#' (871, "Memory load") {
  "Normal"
  "Raised"
  "High"
  "Critical"
}

# A process's state as the process rows show it: item state + 1.
resource 'STR#' (205, "Process states") {
  "Executing"                  # 0
  "Delayed"                    # 1
  "Waiting for an event"       # 2
  "Waiting on a counter"       # 3
  "Waiting on a flag"          # 4
  "Paused"                     # 5
  "Hidden"                     # 6
  "Runtime Explorer"           # 8: the runtime explorer's process
}

# Words of the process rows: item 3 names an ended process.
resource 'STR#' (862, "Watch process words") {
  ""
  ""
  "Ended process"              # 3
}
