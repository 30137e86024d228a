# The test plug-in "Echo": id 15200, the same commands under other names,
# and no signature (it loads all the same).
resource 'QBNX' (15200, "Echo") { long 0 long 0 word 15201 }
resource 'STR#' (15201, "Commands") {
  "EchoSum(&L;&L):L"
  "EchoTwice(&L)"
  "EchoCallHost(&L):L"
}
