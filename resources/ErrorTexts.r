# The texts of error codes: the third line of every error the program
# reports (shell/ErrorCodeText.cpp). A code is looked up by its magnitude, so
# one text serves -43 and 43. Item numbers are fixed by that lookup; an item
# no code reaches is left empty.
# Texts are UTF-8 here and stored in Mac Roman.

# Codes with a text of their own. Item 1 is the prefix of a code without one
# (the code's number follows it); items 67 to 70 are the web server's
# notices when it cannot start.
resource 'STR#' (90, "Error code texts") {
  "Error "                                                              # 1: any other code
  "The folder is full."                                                 # 2: 33
  "The disk is full."                                                   # 3: 34
  "The disk could not be read or written."                              # 4: 36
  "The name is not a valid file name."                                  # 5: 37
  "The end of the file was reached before all the data was read."       # 6: 39
  "A position before the start of the file was asked for."              # 7: 40
  "Too many files are open."                                            # 8: 42
  "The file cannot be found."                                           # 9: 43
  "The disk is locked or cannot be written."                            # 10: 44, 46
  "The file is locked."                                                 # 11: 45
  "The file is in use or already open for writing."                     # 12: 47, 49
  "A file of that name already exists."                                 # 13: 48
  "The value is already used in a field whose values must be unique."   # 14: 9998
  "The data file is full: add a segment to it."                         # 15: 9999
  "An index page number is out of range: the index is damaged."         # 16: 9997
  "The stack is full: too many calls are nested."                       # 17: 9996
  "The method cannot run."                                              # 18: 9995
  "The operation was interrupted."                                      # 19: 9994
  @21 "The device refused the request."                                 # 21: 17
  "The operation was aborted."                                          # 22: 27
  "There is not enough memory."                                         # 23: 108
  "The operation was cancelled."                                        # 24: 128
  "The connection with the printer was closed."                         # 25: 4100
  "The printer cannot be found."                                        # 26: 4101
  "No printer is chosen."                                               # 27: 8150
  "The printer does not answer."                                        # 28: 8151
  "The database is not in a state that allows this."                    # 29: 9993
  "The object is not of the kind the operation needs."                  # 30: 9992
  "Access refused: you are not allowed to do this."                     # 31: 9991
  "The time allowed ran out."                                           # 32: 9990
  "The description of a table in the structure is damaged."             # 33: 9989
  "A record's address in the data file is damaged."                     # 34: 10500
  "An index is damaged."                                                # 35: 10501
  "A record is damaged."                                                # 36: 10502
  "The record number is outside the table."                             # 37: 10503
  "An index page is damaged."                                           # 38: 10504
  "The resource is in use by another process."                          # 39: 9987
  "The record is locked by another process."                            # 40: 9985
  "The record was changed by another process."                          # 41: 9984
  "A plug-in of that name is already loaded."                           # 42: 9983
  "There is no named selection of that name."                           # 43: 9977
  "Writing is held while a backup runs."                                # 44: 9976
  "The document cannot be used here."                                   # 45: 9958
  "The document is not of the expected kind."                           # 46: 9956
  "The end of the data was reached."                                    # 47: 200
  "The file is not open."                                               # 48: 201
  "The volume cannot be found."                                         # 49: 35
  "The file is not open."                                               # 50: 38
  "The file reference is not valid."                                    # 51: 51
  "Permission to open the file was refused."                            # 52: 54
  "The folder cannot be found."                                         # 53: 120
  "The volume is no longer available."                                  # 54: 124
  "The image and sound component is missing."                           # 55: 9955
  "A segment of the data file is not the one expected."                 # 56: 9950
  "Only the administrator may do this."                                 # 57: 9949
  "The process has a window that cannot be hidden now."                 # 58: 9948
  "A trigger changed records that were being changed."                  # 59: 9938
  @67 "The web server cannot start."                                    # 67: any error
  "The web server cannot start: it is not allowed to use its port."     # 68: -3212
  "The secure web server cannot start."                                 # 69: any error
  "The secure web server cannot start: it is not allowed to use its port."  # 70: -3212
  @79 "The chart module's command names are missing from the application."  # 79
  @83 "The XML element reference is not valid."                         # 83: 9925
  "There is no XML document with that reference."                       # 84: 9926
  "The XML document reference is not valid."                            # 85: 9927
  "The element has no child of that name."                              # 86: 9928
  "The element has fewer children of that name than the index asked for."  # 87: 9929
  "The XML node is not of the expected kind."                           # 88: 9930
  "The XML attribute cannot be found."                                  # 89: 9931
  "The XML library is not available."                                   # 90: 9932
  "The XML document has an error."                                      # 91: 9933
  "The XML document has a fatal error."                                 # 92: 9934
  "The XML document has a warning."                                     # 93: 9935
  "The web service answered with a fault."                              # 94: 9910
  "The ODBC call failed."                                               # 95: 9911
  "The web service's server answered with an HTTP error."               # 96: 9912
  "The web service request could not be sent."                          # 97: 9913
  "The ODBC driver manager is not available."                           # 98: 9914
  @101 "The XML text cannot be parsed."                                 # 101: 9915
  "An element is closed that was never opened."                         # 102: 9916
  "The array must hold texts or strings."                               # 103: 9917
  "The XML name or element path is not valid."                          # 104: 9918
  "The XML encoding is not known."                                      # 105: 9919
  "The XML document cannot be written."                                 # 106: 9920
  "The file must be at its start to write XML into it."                 # 107: 9921
  "Only the Designer or an administrator can open the database properties."  # 108
  @109 "A value is missing after the attribute name."                   # 109: 9922
  "An attribute name is empty."                                         # 110: 9923
  "The data file's table list is damaged."                              # 111: 10505
  "The data file's free space list is damaged."                         # 112: 10506
  "The data file's header is damaged."                                  # 113: 10507
  "The XML library reported an exception."                              # 114: 9924
}

# Codes of the form commands, 9750 to 9758 (items 1 to 9) and 9760
# (item 12).
resource 'STR#' (196, "Form error texts") {
  "The form cannot be read."                                            # 1: 9750
  "You are not in the access group of the form."                        # 2: 9751
  "The form cannot be shown here."                                      # 3: 9752
  "There is no form of that name."                                      # 4: 9753
  "The form object cannot be found."                                    # 5: 9754
  "The form object is not of the expected kind."                        # 6: 9755
  "The form page does not exist."                                       # 7: 9756
  "The form is not open."                                               # 8: 9757
  "The form's method cannot run."                                       # 9: 9758
  @12 "The form is already open in this process."                       # 12: 9760
}

# Item 10: the text of the code 9759.
resource 'STR#' (600, "Form variable error texts") {
  @10 "The form variable cannot be found."                              # 10: 9759
}

# The report commands' codes: 9850 (item 2), and 9851 to 9869 (item 3, %i
# receiving the number of the parameter at fault: the code less 9850). Item
# 1 is the report editor's: the value its second background colour command
# targets (reports/quickreport/ui/CQR_BuilderPlugin.cpp).
resource 'STR#' (14903, "Report error texts") {
  "Second background colour"                                             # 1
  "There is no report area with that number."                         # 2: 9850
  "Parameter %i of the report command is out of range."                 # 3: 9851-9869
  # 4: the quick report package unloaded while report editors are open.
  "Quick report editors are still open; they close with the database."  # 4
}
