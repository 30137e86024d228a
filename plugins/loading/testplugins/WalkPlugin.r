# The test plug-in "Walk": id 15200, its commands in 'STR#' 15200, and a
# signature this application accepts.
resource 'QBNX' (15200, "Walk") { long 0 long 0 word 15200 }
resource 'STR#' (15200, "Commands") {
  "Walk(&L;&L):L"
  "WalkOnly(&L;&L):L"
  "Describe(&L;&S)"
  "%Graph"
  "OpenGraph:L"
  "CloseGraph:L"
  "NewLog(&S):L"
  "RunDialog(&S;&S):L"
  "SortInDialog(&S;&S):L"
  "StructureInDialog(&S;&S):L"
  "PictureAsGif(&P):O"
  "%Recorder"
  "AreaEvents(&S)"
  "AnswerAreaEvent(&L;&L;&L)"
}
resource 'Q7SG' (0) { word 2 }
resource 'Q7ID' (2) { pstring "Q7 plug-ins" word 1 }
resource 'Q7ID' (1) { pstring "Q7 Server" word 1 }
