// Image bytes from outside (files, BLOBs, web clients) imported through the
// table of image formats, the picture played into a small world and, when
// small, exported again; the same bytes read as a compressed image opcode's
// data. No read outside the bytes, no crash, nothing leaked, and nothing
// allocated past the size limits (libFuzzer's memory limit would catch it).
//
// The seeds are small files of every readable format made by the libraries
// themselves (ImageFilesForTests.h) and pictures of compressed image
// opcodes; the checked-in corpus was made from them by running this target
// on an empty folder.
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/Memory.h"
#include "platform/draw/CompressedImageOpcode.h"
#include "platform/draw/ImageCodecs.h"
#include "platform/draw/ImageFilesForTests.h"
#include "platform/draw/PictFrames.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/PngImages.h"
#include "platform/draw/QuickDraw.h"

namespace {

namespace draw = platform::draw;
namespace files = platform::test;

std::vector<uint8_t> HandleBytes(Handle h) {
  std::vector<uint8_t> bytes(reinterpret_cast<uint8_t*>(*h),
                             reinterpret_cast<uint8_t*>(*h) + GetHandleSize(h));
  DisposeHandle(h);
  return bytes;
}

fuzz::NamedSeeds Seeds() {
  fuzz::NamedSeeds seeds;
  const files::IndexedImage indexed = files::ColourfulIndexedImage(12, 7, 11);
  const platform::RGBImage photo = files::PhotographicImage(12, 7);
  std::vector<UInt8> png, jpeg, tiff;
  if (draw::EncodePng(photo, &png) == noErr) seeds.emplace_back("png", png);
  if (draw::EncodeImageBytes(MakeOSType("JPEG"), photo, 75, &jpeg) == noErr)
    seeds.emplace_back("jpeg", jpeg);
  if (draw::EncodeImageBytes(MakeOSType("TIFF"), photo, -1, &tiff) == noErr)
    seeds.emplace_back("tiff-deflate", tiff);
  seeds.emplace_back("png-palette", files::PalettePngOf(indexed, {0xFF, 0}));
  seeds.emplace_back("gif", files::GifOf(indexed, 2));
  seeds.emplace_back("gif-interlaced", files::GifOf(indexed, -1, true));
  seeds.emplace_back("tiff-palette", files::TiffOf(&indexed));
  seeds.emplace_back("bmp-8", files::Bmp8Of(indexed));
  seeds.emplace_back("bmp-24", files::PixbufFileOf(photo, "bmp"));
  seeds.emplace_back("tga", files::TgaOf(photo));
  seeds.emplace_back("ico", files::PixbufFileOf(photo, "ico"));
  seeds.emplace_back("pnm", files::PnmOf(photo));
  Handle h = nullptr;
  if (draw::WriteJpegPicture(jpeg.data(), SInt64(jpeg.size()), &h) == noErr)
    seeds.emplace_back("picture-jpeg", HandleBytes(h));
  draw::ImageDescription rle;
  rle.codecType = MakeOSType("rle ");
  rle.width = 4;
  rle.height = 2;
  rle.depth = 8;
  rle.clutID = 0;
  rle.colorTable = {{0xFFFF, 0xFFFF, 0xFFFF}, {0, 0, 0}};
  const UInt8 data[] = {0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0};
  if (draw::WriteCompressedImagePicture(rle, data, sizeof data, &h) == noErr) {
    std::vector<uint8_t> document(512, 0);
    const std::vector<uint8_t> pict = HandleBytes(h);
    document.insert(document.end(), pict.begin(), pict.end());
    seeds.emplace_back("picture-document-rle", document);
  }
  return seeds;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::SeedCorpusWith(argc, argv, Seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static GWorldPtr world = [] {
    const Rect bounds{0, 0, 32, 48};
    GWorldPtr w = nullptr;
    if (NewGWorld(&w, 32, &bounds, nullptr, nullptr, 0) != noErr) std::abort();
    return w;
  }();
  draw::CompressedImage image;
  (void)draw::ReadCompressedImage(data, SInt64(size), &image);
  Handle picture = nullptr;
  if (draw::ImagePictureFromBytes(data, SInt64(size), &picture) != noErr) return 0;
  CGrafPtr saved = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&saved, &device);
  SetGWorld(world, nullptr);
  const Rect fit{0, 0, 32, 48};
  DrawPicture(reinterpret_cast<PicHandle>(picture), &fit);
  SetGWorld(saved, device);
  Rect frame;
  const auto* pict = reinterpret_cast<const UInt8*>(*picture);
  const SInt64 pictSize = GetHandleSize(picture);
  // Exports play at the frame's size: only small ones, to keep runs fast.
  if (platform::ReadPictFrame(pict, pictSize, &frame) == noErr &&
      SInt32(frame.right) - frame.left <= 256 && SInt32(frame.bottom) - frame.top <= 256) {
    std::vector<UInt8> out;
    (void)draw::ExportPictureBytes(pict, pictSize, MakeOSType("PNGf"), -1, &out);
  }
  DisposeHandle(picture);
  return 0;
}
