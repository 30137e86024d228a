# The built-in plug-in registrations' command names: the quick report
# (14900), a plug-in area. The chart module's (14500, required) are in
# Chart.r.
resource 'STR#' (14900, "Quick report commands") {
  "_Q7 Quick Report"
}

# Alerts of plug-in command names.
resource 'STR#' (162, "Plug-in command alerts") {
  "A plug-in command declares more than 25 parameters; the others are dropped:"  # 1
  "A plug-in command declares a parameter of an unknown type:"                  # 2
  "A plug-in command declares a result of an unknown type:"                     # 3
}

# The application's signature and what it accepts of plug-ins: 'Q7SG' 0
# names this application's 'Q7ID'; each other 'Q7ID' gives the oldest
# version accepted of plug-ins carrying that signature.
resource 'Q7SG' (0) { word 1 }
resource 'Q7ID' (1) { pstring "Q7 Server" word 8 }
resource 'Q7ID' (2) { pstring "Q7 plug-ins" word 1 }
