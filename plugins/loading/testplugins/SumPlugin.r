# The test plug-in "Sum": id 15100, its commands in 'STR#' 15100, two
# themes, one document type, and a signature this application accepts.
resource 'QBNX' (15100, "Sum") { long 0 long 0 word 15100 }
resource 'STR#' (15100, "Commands") {
  "Sum(&L;&L):L"
  "Twice(&L)"
  "CallHost(&L):L"
  "SpellState(&L):L"
}
resource 'THM#' (15100) { word 2 pstring "Arithmetic" pstring "Host" }
resource 'FON#' (15100) { byte 1 1 2 }
resource 'ExtW' (15100) {
  string "SUMD" string "sum" string "Sum document" hex "000000000000000000000000000000000000000000"
}
resource 'Q7SG' (0) { word 2 }
resource 'Q7ID' (2) { pstring "Q7 plug-ins" word 1 }
resource 'Q7ID' (1) { pstring "Q7 Server" word 1 }
