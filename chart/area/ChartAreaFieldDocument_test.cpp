// An area's first document from the field of its record named after it,
// over the real host's structure and record selectors: a table with a
// picture field "Sales_" and a BLOB field "Sheet_" holding chart documents.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "chart/area/ChartAreaDocuments.h"
#include "chart/area/ChartDocument.h"
#include "chart/area/ChartDocumentTestSupport.h"
#include "chart/area/ChartPictureField.h"
#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartEntryPoint.h"
#include "chart/base/ChartGlobals.h"
#include "chart/editor/ChartAreaState.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartObjectsPicture.h"
#include "framework/system/HostCallback.h"
#include "platform/Memory.h"
#include "platform/draw/QuickDraw.h"
#include "plugins/host/RecordSelectorsTestSupport.h"

namespace chart_area_field_document_test {

using chart::doctest::HandWrittenDocument;

enum : SInt16 { kName = 1, kSales = 2, kSheet = 3 };

std::vector<UInt8> Written(ChartArea* area) {
  Handle h = NewHandle(0);
  EXPECT_EQ(WriteChartDocument(area, h, 0), noErr);
  std::vector<UInt8> bytes(reinterpret_cast<UInt8*>(*h),
                           reinterpret_cast<UInt8*>(*h) + GetHandleSize(h));
  DisposeHandle(h);
  return bytes;
}

class ChartAreaFieldDocumentTest : public plugins::test::HostRecordFixture {
 protected:
  void SetUp() override {
    HostRecordFixture::SetUp();
    if (HasFatalFailure()) return;
    auto t = std::make_unique<TableStructure>();
    t->AddField("Name", kFieldAlpha);
    t->Field(kName).SetAlphaLength(20);
    t->AddField("Sales_", kFieldPicture);
    t->AddField("Sheet_", kFieldBlob);
    orders_ = AppendTestTable(std::move(t), "Orders");
    ASSERT_GT(orders_, 0);
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, orders_), noErr);
    savedCallback_ = HostHooks().hostCallback;
    HostHooks().hostCallback = plugins::HostEntryPoint;
    savedGlobals_ = gChartGlobals;
    gChartGlobals = &globals_;
    globals_.hostVersion = 2053;
    GetGWorld(&savedPort_, &savedDevice_);
    const Rect bounds{0, 0, 200, 300};
    ASSERT_EQ(NewGWorld(&world_, 32, &bounds, nullptr, nullptr, 0), noErr);
    SetGWorld(world_, nullptr);
    source_ = NewArea("");
    Handle doc = NewHandle(0);
    const std::vector<UInt8> bytes = HandWrittenDocument(false);
    ASSERT_EQ(PtrAndHand(bytes.data(), doc, Size(bytes.size())), noErr);
    ASSERT_EQ(ReadChartDocument(source_, doc, 0), noErr);
    DisposeHandle(doc);
  }
  void TearDown() override {
    for (auto& a : areas_) {
      DisposeChartDocumentLinks(&a->links);
      DisposeDocumentData(a.get());
      ChartReleaseAreaBlocks(a.get());
    }
    areas_.clear();
    globals_.areaList = nullptr;
    globals_.currentArea = nullptr;
    SetGWorld(savedPort_, savedDevice_);
    if (world_ != nullptr) DisposeGWorld(world_);
    gChartGlobals = savedGlobals_;
    HostHooks().hostCallback = savedCallback_;
    HostRecordFixture::TearDown();
  }
  // An area record; Chain puts every one into the module's chain.
  ChartArea* NewArea(const char* name) {
    areas_.push_back(std::make_unique<ChartArea>());
    ChartArea* area = areas_.back().get();
    ChartInitCoordinates(area);
    area->mode = kChartAreaHidden;
    EXPECT_EQ(InitAreaDefaults(Rect{0, 0, 200, 300}, area), noErr);
    area->name[0] = UInt8(std::strlen(name));
    std::memcpy(area->name + 1, name, area->name[0]);
    return area;
  }
  ChartAreaHandle HandleOf(ChartArea* area) {
    for (size_t k = 0; k < areas_.size(); ++k)
      if (areas_[k].get() == area) {
        cells_[k] = area;
        return &cells_[k];
      }
    return nullptr;
  }
  // Chains the areas in their order, as the module keeps them.
  void Chain() {
    for (size_t k = 0; k < areas_.size(); ++k) {
      cells_[k] = areas_[k].get();
      areas_[k]->next = k + 1 < areas_.size() ? &cells_[k + 1] : nullptr;
    }
    globals_.areaList = areas_.empty() ? nullptr : &cells_[0];
  }
  // The document of the source area as a field value: a picture carrying
  // it (with the host's trailer) or the bare document.
  Handle CarryingPicture() {
    PicHandle picture = nullptr;
    EXPECT_EQ(RecordObjectsPicture(source_, source_->objects, &picture, true), noErr);
    Handle h = reinterpret_cast<Handle>(picture);
    EXPECT_EQ(AppendEmbeddedChartDocument(source_, true, source_->objects, h), noErr);
    const UInt8 trailer[kChartPictureTrailerSize] = {};
    EXPECT_EQ(ChartAppendPictureTrailer(trailer, h), noErr);
    return h;
  }
  void Store(SInt16 field, Handle value) {
    FieldValue v;
    v.handle = value;
    v.size = SInt16(GetHandleSize(value) > 32767 ? -1 : GetHandleSize(value));
    ASSERT_EQ(SetRecordFieldValue(*OpenTableStructures().Structure(orders_),
                                  *GetTableState(orders_)->record, field, v),
              noErr);
  }

  SInt16 orders_ = 0;
  ChartGlobals globals_;
  ChartArea* source_ = nullptr;
  std::vector<std::unique_ptr<ChartArea>> areas_;
  ChartArea* cells_[8] = {};

 private:
  HostCallbackProc savedCallback_ = nullptr;
  ChartGlobals* savedGlobals_ = nullptr;
  GWorldPtr world_ = nullptr;
  CGrafPtr savedPort_ = nullptr;
  GDHandle savedDevice_ = nullptr;
};

// The area Sales of a form of [Orders] finds its field Sales_, loads the
// chart stored there and is marked changed; an area whose name names no
// field (compared case and all) keeps its empty document and field 0.
TEST_F(ChartAreaFieldDocumentTest, AnAreaLoadsTheChartOfTheFieldNamedAfterIt) {
  Store(kSales, CarryingPicture());
  ChartArea* sales = NewArea("Sales");
  sales->table = orders_;
  // The name is compared exactly, case included.
  ChartArea* other = NewArea("sales");
  other->table = orders_;
  Chain();
  ChartAreaLoadInitialDocument(HandleOf(sales), false);
  EXPECT_EQ(sales->field, kSales);
  EXPECT_EQ(sales->dirty, 1);
  EXPECT_EQ(Written(sales), Written(source_));
  ChartAreaLoadInitialDocument(HandleOf(other), false);
  EXPECT_EQ(other->field, 0);
  EXPECT_EQ(ObjectArrayCount(other->objects), 0);
}

// A BLOB field holds the document without a picture's trailer.
TEST_F(ChartAreaFieldDocumentTest, ABlobFieldHoldsTheDocumentAsItIs) {
  Handle blob = NewHandle(0);
  ASSERT_EQ(AppendEmbeddedChartDocument(source_, true, source_->objects, blob), noErr);
  Store(kSheet, blob);
  ChartArea* sheet = NewArea("Sheet");
  sheet->table = orders_;
  Chain();
  ChartAreaLoadInitialDocument(HandleOf(sheet), false);
  EXPECT_EQ(sheet->field, kSheet);
  EXPECT_EQ(Written(sheet), Written(source_));
}

}  // namespace chart_area_field_document_test
