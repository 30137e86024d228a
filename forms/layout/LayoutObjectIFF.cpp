#include "forms/layout/LayoutObjectIFF.h"

#include <memory>
#include <vector>

#include "forms/layout/IFFChunkFormat.h"
#include "forms/layout/IFFFile.h"

namespace forms {

namespace {

// Chunks up to this size are read without an allocation.
constexpr size_t kSmallChunkBytes = 512;

platform::ByteOrder LayoutOrderOf(const IFFGroupContext* context) {
  return IFFSwapped(context) ? platform::kLittleEndianOrder : platform::kBigEndianOrder;
}

// Chunks go to the innermost open context; a group opens a nested one.
class IFFChunkSink : public LayoutChunkSink {
 public:
  explicit IFFChunkSink(IFFGroupContext* context) : top_(context) {}
  ~IFFChunkSink() override {
    // A writer that stopped half way still ends what it opened.
    while (!nested_.empty()) (void)EndGroup();
  }

  platform::ByteOrder Order() const override { return LayoutOrderOf(top_); }

  SInt32 PutChunk(OSType id, const std::vector<UInt8>& data) override {
    return IFFWriteChunk(Current(), SInt32(id), SInt32(data.size()), data.data());
  }

  SInt32 StartGroup(OSType type) override {
    auto nested = std::make_unique<IFFGroupContext>();
    const SInt32 err =
        IFFStartWriteGroup(Current(), kIFFFormId, kIFFPendingSize, SInt32(type), nested.get());
    if (err != kIFFOk) return err;
    nested_.push_back(std::move(nested));
    return kIFFOk;
  }

  SInt32 EndGroup() override {
    if (nested_.empty()) return kIFFMisuse;
    const SInt32 err = IFFEndWriteGroup(nested_.back().get());
    nested_.pop_back();
    return err;
  }

 private:
  IFFGroupContext* Current() const { return nested_.empty() ? top_ : nested_.back().get(); }

  IFFGroupContext* top_;
  std::vector<std::unique_ptr<IFFGroupContext>> nested_;
};

}  // namespace

SInt32 ReadObjectChunk(IFFGroupContext* context,
                       const std::function<SInt32(ChunkBodyReader&)>& read) {
  if (context == nullptr) return kIFFMisuse;
  const SInt64 left = IFFChunkBytesLeft(context);
  if (left < 0) return kIFFDamaged;
  // Most object chunks are a few dozen bytes: those are read into the
  // stack, as a form of hundreds of objects would otherwise allocate and
  // free a buffer per chunk.
  UInt8 small[kSmallChunkBytes];
  std::vector<UInt8> large;
  UInt8* data = small;
  if (left > SInt64(kSmallChunkBytes)) {
    large.resize(static_cast<size_t>(left));
    data = large.data();
  }
  if (left > 0) {
    const SInt32 err = IFFReadChunkBytes(context, data, SInt32(left));
    if (err != kIFFOk) return err;
  }
  ChunkBodyReader in(data, Size(left), LayoutOrderOf(context));
  return read(in);
}

SInt32 WriteObjectChunks(IFFGroupContext* context,
                         const std::function<SInt32(LayoutChunkSink&)>& write) {
  if (context == nullptr) return kIFFMisuse;
  IFFChunkSink sink(context);
  return write(sink);
}

}  // namespace forms
