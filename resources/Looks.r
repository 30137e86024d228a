# The looks' colour pictures: check boxes and radio buttons of the
# Windows-style and Cop looks, the scroll arrows of the classic and
# Windows-style looks ("ArrowBottom" also marks the theme's pop-up
# buttons). Each is a PNG of images/, made into a 'cicn' by q7rez; the
# looks find them by name.

resource 'cicn' (5100, "WinCheckNormal") { png "images/WinCheckNormal.png" }
resource 'cicn' (5101, "WinCheckChecked") { png "images/WinCheckChecked.png" }
resource 'cicn' (5102, "WinCheckMixed") { png "images/WinCheckMixed.png" }
resource 'cicn' (5103, "WinCheckPushedNormal") { png "images/WinCheckPushedNormal.png" }
resource 'cicn' (5104, "WinCheckPushedChecked") { png "images/WinCheckPushedChecked.png" }
resource 'cicn' (5105, "WinCheckPushedMixed") { png "images/WinCheckPushedMixed.png" }
resource 'cicn' (5106, "WinCheckDisabledNormal") { png "images/WinCheckDisabledNormal.png" }
resource 'cicn' (5107, "WinCheckDisabledChecked") { png "images/WinCheckDisabledChecked.png" }
resource 'cicn' (5108, "WinCheckDisabledMixed") { png "images/WinCheckDisabledMixed.png" }
resource 'cicn' (5109, "WinRadioNormal") { png "images/WinRadioNormal.png" }
resource 'cicn' (5110, "WinRadioChecked") { png "images/WinRadioChecked.png" }
resource 'cicn' (5111, "WinRadioMixed") { png "images/WinRadioMixed.png" }
resource 'cicn' (5112, "WinRadioPushedNormal") { png "images/WinRadioPushedNormal.png" }
resource 'cicn' (5113, "WinRadioPushedChecked") { png "images/WinRadioPushedChecked.png" }
resource 'cicn' (5114, "WinRadioPushedMixed") { png "images/WinRadioPushedMixed.png" }
resource 'cicn' (5115, "WinRadioDisabledNormal") { png "images/WinRadioDisabledNormal.png" }
resource 'cicn' (5116, "WinRadioDisabledChecked") { png "images/WinRadioDisabledChecked.png" }
resource 'cicn' (5117, "WinRadioDisabledMixed") { png "images/WinRadioDisabledMixed.png" }
resource 'cicn' (5118, "CopCheckNormal") { png "images/CopCheckNormal.png" }
resource 'cicn' (5119, "CopCheckChecked") { png "images/CopCheckChecked.png" }
resource 'cicn' (5120, "CopCheckMixed") { png "images/CopCheckMixed.png" }
resource 'cicn' (5121, "CopCheckPushedNormal") { png "images/CopCheckPushedNormal.png" }
resource 'cicn' (5122, "CopCheckPushedChecked") { png "images/CopCheckPushedChecked.png" }
resource 'cicn' (5123, "CopCheckPushedMixed") { png "images/CopCheckPushedMixed.png" }
resource 'cicn' (5124, "CopCheckDisabledNormal") { png "images/CopCheckDisabledNormal.png" }
resource 'cicn' (5125, "CopCheckDisabledChecked") { png "images/CopCheckDisabledChecked.png" }
resource 'cicn' (5126, "CopCheckDisabledMixed") { png "images/CopCheckDisabledMixed.png" }
resource 'cicn' (5127, "CopRadioNormal") { png "images/CopRadioNormal.png" }
resource 'cicn' (5128, "CopRadioChecked") { png "images/CopRadioChecked.png" }
resource 'cicn' (5129, "CopRadioMixed") { png "images/CopRadioMixed.png" }
resource 'cicn' (5130, "CopRadioPushedNormal") { png "images/CopRadioPushedNormal.png" }
resource 'cicn' (5131, "CopRadioPushedChecked") { png "images/CopRadioPushedChecked.png" }
resource 'cicn' (5132, "CopRadioPushedMixed") { png "images/CopRadioPushedMixed.png" }
resource 'cicn' (5133, "CopRadioDisabledNormal") { png "images/CopRadioDisabledNormal.png" }
resource 'cicn' (5134, "CopRadioDisabledChecked") { png "images/CopRadioDisabledChecked.png" }
resource 'cicn' (5135, "CopRadioDisabledMixed") { png "images/CopRadioDisabledMixed.png" }
resource 'cicn' (5136, "ArrowLeft") { png "images/ArrowLeft.png" }
resource 'cicn' (5137, "ArrowRight") { png "images/ArrowRight.png" }
resource 'cicn' (5138, "ArrowTop") { png "images/ArrowTop.png" }
resource 'cicn' (5139, "ArrowBottom") { png "images/ArrowBottom.png" }
resource 'cicn' (5140, "ArrowLeftMac") { png "images/ArrowLeftMac.png" }
resource 'cicn' (5141, "ArrowRightMac") { png "images/ArrowRightMac.png" }
resource 'cicn' (5142, "ArrowTopMac") { png "images/ArrowTopMac.png" }
resource 'cicn' (5143, "ArrowBottomMac") { png "images/ArrowBottomMac.png" }
