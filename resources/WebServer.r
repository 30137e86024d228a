# The web server's own texts and pages: the status pages sent when a
# request cannot be answered, the index page written into a new web folder,
# the names of the web processes and the web log, the statistics lines, the
# character set names and the tables of the table-driven character sets.

# Item 5 names the web log in the database's folder; item 30 the web folder
# made beside the database when none is set. Items 27, 28 and 31 are the
# runtime explorer's and the watch lists' lines ("^" stands for a number);
# item 29 the address popup's "any address".
resource 'STR#' (401, "Web server") {
  "Web Server"                              # 1: the listener process
  "Web Session "                            # 2: a contextual session, before its key
  @5 "WebLog.txt"                           # 5: the web log
  @10 "The server could not answer the request."    # 10: text of a SOAP fault
  @12 "Web server statistics"               # 12
  "Requests received: "                     # 13
  "Sessions opened: "                       # 14
  "Other: "                                 # 15
  @18 "Failed authentications: "            # 18
  "Page cache used (%): "                   # 19
  "Pages in the cache: "                    # 20
  @22 "Page"                                # 22
  "Hits"                                    # 23
  @26 "Web Process"                         # 26: a pooled web process
  "Web cache: ^ pages, ^% full"             # 27
  "Web requests: ^ (^ per second)"          # 28
  "Any address"                             # 29
  "WebFolder"                               # 30: the default web folder
  "Web processes: ^ (at most ^)"            # 31: the watch lists' web processes
}

resource 'STR#' (406, "Web server alerts") {
  "The web server cannot start: no network component can serve it."   # 1
}

# The browser's character sets by code (item code + 1); the name is cut
# before " (". Code 4 is the database's own tables and has no name.
resource 'STR#' (874, "Web character sets") {
  "ISO-8859-1 (Western)"                    # 0
  "Shift_JIS (Japanese)"                    # 1
  "Big5 (Traditional Chinese)"              # 2
  "EUC-KR (Korean)"                         # 3
  ""                                        # 4: the database's tables
  "windows-1252 (Western, Windows)"         # 5
  "ISO-8859-2 (Central European)"           # 6
  "windows-1251 (Cyrillic)"                 # 7
  "windows-1256 (Arabic)"                   # 8
  "ISO-8859-7 (Greek)"                      # 9
  "ISO-8859-8 (Hebrew)"                     # 10
  "ISO-8859-9 (Turkish)"                    # 11
}

# The upper halves (bytes 128 to 255) of the tables of the table-driven
# character sets: 128 incoming (browser to program), 129 outgoing. They are
# those of Windows Latin 1 (set 5), as 'ISO ' 0 and 1 (WebCharsets.r).
resource 'MapC' (128, "Web to Mac Roman") {
  hex "DB 3F E2 C4 E3 C9 A0 E0 F6 E4 3F DC CE 3F 3F 3F"
  hex "3F D4 D5 D2 D3 A5 D0 D1 F7 AA 3F DD CF 3F 3F D9"
  hex "CA C1 A2 A3 3F B4 3F A4 AC A9 BB C7 C2 3F A8 F8"
  hex "A1 B1 3F 3F AB B5 A6 E1 FC 3F BC C8 3F 3F 3F C0"
  hex "CB E7 E5 CC 80 81 AE 82 E9 83 E6 E8 ED EA EB EC"
  hex "3F 84 F1 EE EF CD 85 3F AF F4 F2 F3 86 3F 3F A7"
  hex "88 87 89 8B 8A 8C BE 8D 8F 8E 90 91 93 92 94 95"
  hex "3F 96 98 97 99 9B 9A D6 BF 9D 9C 9E 9F 3F 3F D8"
}

resource 'MapC' (129, "Mac Roman to web") {
  hex "C4 C5 C7 C9 D1 D6 DC E1 E0 E2 E4 E3 E5 E7 E9 E8"
  hex "EA EB ED EC EE EF F1 F3 F2 F4 F6 F5 FA F9 FB FC"
  hex "86 B0 A2 A3 A7 95 B6 DF AE A9 99 B4 A8 3F C6 D8"
  hex "3F B1 3F 3F A5 B5 3F 3F 3F 3F 3F AA BA 3F E6 F8"
  hex "BF A1 AC 3F 83 3F 3F AB BB 85 A0 C0 C3 D5 8C 9C"
  hex "96 97 93 94 91 92 F7 3F FF 9F 3F 80 8B 9B 3F 3F"
  hex "87 B7 82 84 89 C2 CA C1 CB C8 CD CE CF CC D3 D4"
  hex "3F D2 DA DB D9 3F 88 98 AF 3F 3F 3F B8 3F 3F 3F"
}

# Written as "index.html" into a web folder the server makes.
resource 'Html' (1, "index.html") {
  string "<HTML>\r\n"
  string "<HEAD>\r\n"
  string "<TITLE>Q7 Server</TITLE>\r\n"
  string "</HEAD>\r\n"
  string "<BODY>\r\n"
  string "<H1>Q7 Server</H1>\r\n"
  string "<P>This folder is the database's web folder. Put your pages here; this page is index.html.</P>\r\n"
  string "</BODY>\r\n"
  string "</HTML>\r\n"
}

# The status pages; the server sends each with its own status code.
resource 'Html' (44) {
  string "<HTML>\r\n"
  string "<HEAD>\r\n"
  string "<TITLE>Page expired</TITLE>\r\n"
  string "</HEAD>\r\n"
  string "<BODY>\r\n"
  string "<H1>Page expired</H1>\r\n"
  string "<P>This page belongs to a session that has moved on. Go back to the session's current page.</P>\r\n"
  string "</BODY>\r\n"
  string "</HTML>\r\n"
}

resource 'Html' (45) {
  string "<HTML>\r\n"
  string "<HEAD>\r\n"
  string "<TITLE>Not Found</TITLE>\r\n"
  string "</HEAD>\r\n"
  string "<BODY>\r\n"
  string "<H1>Not Found</H1>\r\n"
  string "<P>The requested page was not found on this server.</P>\r\n"
  string "</BODY>\r\n"
  string "</HTML>\r\n"
}

resource 'Html' (46) {
  string "<HTML>\r\n"
  string "<HEAD>\r\n"
  string "<TITLE>Server error</TITLE>\r\n"
  string "</HEAD>\r\n"
  string "<BODY>\r\n"
  string "<H1>Server error</H1>\r\n"
  string "<P>The server could not answer the request.</P>\r\n"
  string "</BODY>\r\n"
  string "</HTML>\r\n"
}

resource 'Html' (47) {
  string "<HTML>\r\n"
  string "<HEAD>\r\n"
  string "<TITLE>Session ended</TITLE>\r\n"
  string "</HEAD>\r\n"
  string "<BODY>\r\n"
  string "<H1>Session ended</H1>\r\n"
  string "<P>The session has ended. Thank you.</P>\r\n"
  string "</BODY>\r\n"
  string "</HTML>\r\n"
}

resource 'Html' (48) {
  string "<HTML>\r\n"
  string "<HEAD>\r\n"
  string "<TITLE>Server error</TITLE>\r\n"
  string "</HEAD>\r\n"
  string "<BODY>\r\n"
  string "<H1>Server error</H1>\r\n"
  string "<P>The server ran out of memory while answering the request.</P>\r\n"
  string "</BODY>\r\n"
  string "</HTML>\r\n"
}

resource 'Html' (49) {
  string "<HTML>\r\n"
  string "<HEAD>\r\n"
  string "<TITLE>Session ended</TITLE>\r\n"
  string "</HEAD>\r\n"
  string "<BODY>\r\n"
  string "<H1>Session ended</H1>\r\n"
  string "<P>The session was closed by the server.</P>\r\n"
  string "</BODY>\r\n"
  string "</HTML>\r\n"
}

resource 'Html' (50) {
  string "<HTML>\r\n"
  string "<HEAD>\r\n"
  string "<TITLE>Server error</TITLE>\r\n"
  string "</HEAD>\r\n"
  string "<BODY>\r\n"
  string "<H1>Server error</H1>\r\n"
  string "<P>The session could not be started.</P>\r\n"
  string "</BODY>\r\n"
  string "</HTML>\r\n"
}

resource 'Html' (51) {
  string "<HTML>\r\n"
  string "<HEAD>\r\n"
  string "<TITLE>Server error</TITLE>\r\n"
  string "</HEAD>\r\n"
  string "<BODY>\r\n"
  string "<H1>Server error</H1>\r\n"
  string "<P>The session's process is no longer running.</P>\r\n"
  string "</BODY>\r\n"
  string "</HTML>\r\n"
}

resource 'Html' (52) {
  string "<HTML>\r\n"
  string "<HEAD>\r\n"
  string "<TITLE>Service not available</TITLE>\r\n"
  string "</HEAD>\r\n"
  string "<BODY>\r\n"
  string "<H1>Service not available</H1>\r\n"
  string "<P>The web service named in the request cannot be reached.</P>\r\n"
  string "</BODY>\r\n"
  string "</HTML>\r\n"
}

resource 'Html' (53) {
  string "<HTML>\r\n"
  string "<HEAD>\r\n"
  string "<TITLE>Server error</TITLE>\r\n"
  string "</HEAD>\r\n"
  string "<BODY>\r\n"
  string "<H1>Server error</H1>\r\n"
  string "<P>The request could not be passed to the session's process.</P>\r\n"
  string "</BODY>\r\n"
  string "</HTML>\r\n"
}

resource 'Html' (54) {
  string "<HTML>\r\n"
  string "<HEAD>\r\n"
  string "<TITLE>Forbidden</TITLE>\r\n"
  string "</HEAD>\r\n"
  string "<BODY>\r\n"
  string "<H1>Forbidden</H1>\r\n"
  string "<P>You are not allowed to see this page.</P>\r\n"
  string "</BODY>\r\n"
  string "</HTML>\r\n"
}

resource 'Html' (55) {
  string "<HTML>\r\n"
  string "<HEAD>\r\n"
  string "<TITLE>Bad gateway</TITLE>\r\n"
  string "</HEAD>\r\n"
  string "<BODY>\r\n"
  string "<H1>Bad gateway</H1>\r\n"
  string "<P>The program that was to answer this request gave no valid answer.</P>\r\n"
  string "</BODY>\r\n"
  string "</HTML>\r\n"
}

resource 'Html' (56) {
  string "<HTML>\r\n"
  string "<HEAD>\r\n"
  string "<TITLE>Service Unavailable</TITLE>\r\n"
  string "</HEAD>\r\n"
  string "<BODY>\r\n"
  string "<H1>Service Unavailable</H1>\r\n"
  string "<P>The server is too busy to answer now. Please try again later.</P>\r\n"
  string "</BODY>\r\n"
  string "</HTML>\r\n"
}

resource 'Html' (57) {
  string "<HTML>\r\n"
  string "<HEAD>\r\n"
  string "<TITLE>Service Unavailable</TITLE>\r\n"
  string "</HEAD>\r\n"
  string "<BODY>\r\n"
  string "<H1>Service Unavailable</H1>\r\n"
  string "<P>Every session of the server is in use. Please try again later.</P>\r\n"
  string "</BODY>\r\n"
  string "</HTML>\r\n"
}
