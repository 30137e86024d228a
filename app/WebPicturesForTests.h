// Pictures for the web server's tests: the stripes, a picture whose every
// pixel a test can check, and what headless Chromium shows of a page's
// images: the page carries
// kImagePixelsScript, which, once every image has loaded, draws each one
// onto a canvas and writes its size and pixels into the page; Chromium's
// --dump-dom prints the page as it then stands, and ImagePixelLines picks
// those lines out. A picture the browser could not decode shows as
// "broken".
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/WebServerForTests.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/ImageCodecs.h"

namespace apptest {

// 16 x 8 pixels of red, white and blue stripes, colours of the standard
// 8-bit table, so a GIF holds them exactly.
inline platform::RGBImage StripesImage() {
  platform::RGBImage image{16, 8, std::vector<UInt8>(16 * 8 * 3, 0xFF)};
  for (SInt32 y = 0; y < 8; ++y)
    for (SInt32 x = 0; x < 16; ++x) {
      UInt8* p = &image.rgb[size_t(y * 16 + x) * 3];
      if (x < 6) p[1] = p[2] = 0;    // red
      if (x >= 10) p[0] = p[1] = 0;  // blue
    }
  return image;
}

// The stripes as a GIF file, which a method reads as a picture.
inline std::string StripesGif() {
  std::vector<UInt8> gif;
  if (platform::draw::EncodeImageBytes(MakeOSType("GIFf"), StripesImage(), -1, &gif) != noErr)
    return std::string();
  return std::string(gif.begin(), gif.end());
}

// Whether image bytes decode to the stripes, every pixel.
inline ::testing::AssertionResult ShowsStripes(const std::string& bytes) {
  platform::RGBImage decoded;
  if (platform::draw::DecodeImagePixels(reinterpret_cast<const UInt8*>(bytes.data()),
                                        SInt64(bytes.size()), &decoded) != noErr)
    return ::testing::AssertionFailure() << bytes.size() << " bytes that decode to no image";
  const platform::RGBImage want = StripesImage();
  if (decoded.width != want.width || decoded.height != want.height)
    return ::testing::AssertionFailure()
           << "an image of " << decoded.width << " x " << decoded.height;
  if (decoded.rgb != want.rgb) return ::testing::AssertionFailure() << "other pixels";
  return ::testing::AssertionSuccess();
}

// Put at the end of a page's body. Each image gives one line in the
// element "pixels": "img" and its index, then "broken", or its natural
// width "x" height and every pixel as six hexadecimal digits, rows top to
// bottom. Each image is drawn over white, as on a page of white
// background, so a transparent pixel reads as white.
inline constexpr const char* kImagePixelsScript = R"(<pre id="pixels"></pre><script>
window.addEventListener('load', function () {
  var lines = [];
  var images = document.getElementsByTagName('img');
  for (var i = 0; i < images.length; i++) {
    var img = images[i];
    if (!img.complete || img.naturalWidth === 0) { lines.push('img ' + i + ' broken'); continue; }
    var c = document.createElement('canvas');
    c.width = img.naturalWidth; c.height = img.naturalHeight;
    var g = c.getContext('2d');
    g.fillStyle = '#ffffff';
    g.fillRect(0, 0, c.width, c.height);
    g.drawImage(img, 0, 0);
    var d = g.getImageData(0, 0, c.width, c.height).data, hex = '';
    for (var p = 0; p < d.length; p += 4)
      for (var k = 0; k < 3; k++) hex += (d[p + k] < 16 ? '0' : '') + d[p + k].toString(16);
    lines.push('img ' + i + ' ' + c.width + 'x' + c.height + ' ' + hex);
  }
  document.getElementById('pixels').textContent = lines.join('\n') + '\nend';
});
</script>)";

// The image lines of the page at the URL as headless Chromium shows it
// (with the flags of the other browser tests, colours left as the image
// gives them). Empty when Chromium printed no "end".
inline std::vector<std::string> ImagePixelLines(const std::string& url, std::string* dom) {
  const BrowserScratch scratch;
  const auto shown =
      RunProgram(scratch.Command({"chromium", "--headless", "--no-sandbox", "--disable-gpu",
                                  "--force-color-profile=srgb", "--virtual-time-budget=10000",
                                  "--user-data-dir=" + scratch.profile(), "--dump-dom", url}),
                 120000);
  *dom = shown.out + shown.err;
  std::vector<std::string> lines;
  size_t at = shown.out.find("<pre id=\"pixels\">");
  if (at == std::string::npos || shown.out.find("\nend</pre>", at) == std::string::npos)
    return lines;
  at += 17;
  const size_t end = shown.out.find("\nend</pre>", at);
  while (at < end) {
    size_t next = shown.out.find('\n', at);
    if (next == std::string::npos || next > end) next = end;
    lines.push_back(shown.out.substr(at, next - at));
    at = next + 1;
  }
  return lines;
}

// The line ImagePixelLines gives for an image of these red, green, blue
// pixels.
inline std::string ImagePixelLine(int index, SInt32 width, SInt32 height,
                                  const std::vector<UInt8>& rgb) {
  static const char kHex[] = "0123456789abcdef";
  std::string line = "img " + std::to_string(index) + " " + std::to_string(width) + "x" +
                     std::to_string(height) + " ";
  for (UInt8 b : rgb) {
    line += kHex[b >> 4];
    line += kHex[b & 15];
  }
  return line;
}

// The line ImagePixelLines gives for the stripes as image `index`.
inline std::string StripesPixelLine(int index) {
  const platform::RGBImage want = StripesImage();
  return ImagePixelLine(index, want.width, want.height, want.rgb);
}

}  // namespace apptest
