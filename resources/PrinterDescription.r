# The virtual printer's description, in the PPD text printers describe
# themselves with: the language's paper list (GET PAPER LIST, PAPER option 1
# of SET PRINT OPTION) reads its "*PageSize" entries. The resource is named
# after the printer's id (platform/draw/Printing.h), so a printer's
# description is found by its id. Lines end with CR LF; the sizes are in
# points and must stay those of the printer's one paper.
resource 'PPD ' (128, "q7-printer") {
  string "*PPD-Adobe: \"4.3\"\r\n"
  string "*FormatVersion: \"4.3\"\r\n"
  string "*LanguageVersion: English\r\n"
  string "*LanguageEncoding:\tISOLatin1\r\n"
  string "*Manufacturer: \"Q7\"\r\n"
  string "*ModelName: \"Q7 Server Printer\"\r\n"
  string "*NickName: \"Q7 Server Printer\"\r\n"
  string "*ColorDevice: True\r\n"
  string "*DefaultPageSize: Letter\r\n"
  string "*PageSize Letter/US Letter: \"<</PageSize[612 792]/ImagingBBox null>>setpagedevice\"\r\n"
  string "*DefaultImageableArea: Letter\r\n"
  string "*ImageableArea Letter/US Letter: \"18 18 594 774\"\r\n"
  string "*DefaultPaperDimension: Letter\r\n"
  string "*PaperDimension Letter/US Letter: \"612 792\"\r\n"
}
