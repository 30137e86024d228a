# The fixed conversion rates of the euro zone's former currencies: units of
# the currency per euro, one 8-byte real (IEEE, big-endian) per resource,
# named by the currency's three-letter code. The euro conversion reads them
# (language/commands/NumberDateCommands.cpp).

resource 'euro' (128, "ATS") { hex "402B 8546 0AA6 4C30" }  # 13.7603 (Austrian schilling)
resource 'euro' (129, "BEF") { hex "4044 2B81 D7DB F488" }  # 40.3399 (Belgian franc)
resource 'euro' (130, "DEM") { hex "3FFF 4B14 65E8 9225" }  # 1.95583 (German mark)
resource 'euro' (131, "ESP") { hex "4064 CC5A 1CAC 0831" }  # 166.386 (Spanish peseta)
resource 'euro' (132, "FIM") { hex "4017 C86D 71F3 6263" }  # 5.94573 (Finnish markka)
resource 'euro' (133, "FRF") { hex "401A 3CFF EB07 4A77" }  # 6.55957 (French franc)
resource 'euro' (134, "GRD") { hex "4075 4C00 0000 0000" }  # 340.750 (Greek drachma)
resource 'euro' (135, "IEP") { hex "3FE9 33B9 6AF0 38E3" }  # 0.787564 (Irish pound)
resource 'euro' (136, "ITL") { hex "409E 4114 7AE1 47AE" }  # 1936.27 (Italian lira)
resource 'euro' (137, "LUF") { hex "4044 2B81 D7DB F488" }  # 40.3399 (Luxembourg franc)
resource 'euro' (138, "NLG") { hex "4001 A132 B55E F1FE" }  # 2.20371 (Dutch guilder)
resource 'euro' (139, "PTE") { hex "4069 0F6C 8B43 9581" }  # 200.482 (Portuguese escudo)
