// The running q7server over the bundled sample, whose [Invoices]Customer is
// related to [Customers]ID: an API client fills the three tables, then a
// client of each kind queries, sorts, relates and aggregates them, and
// reads the results back as rows. Full clients read their answers by the
// library's rules (bare counts, nothing for a sort or a relation that ran);
// every answer is checked against values worked out from the rows written.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/ServerHarnessForTests.h"
#include "client/ClientSession.h"
#include "client/DataRequests.h"
#include "platform/Endian.h"
#include "platform/Extended80.h"

namespace {

using apptest::ServerHarness;
using q7client::Bytes;
using QuerySampleCriterion = q7client::CriterionLine;
using QuerySampleValue = q7client::FieldValue;
using QuerySampleCounts = q7client::QueryCounts;
using q7client::Reply;

constexpr SInt16 kCustomers = 1;
constexpr SInt16 kCustomerId = 1;
constexpr SInt16 kCustomerName = 2;
constexpr SInt16 kCustomerSince = 3;
constexpr SInt16 kCustomerCredit = 4;
constexpr SInt16 kCustomerNotes = 6;
constexpr SInt16 kInvoices = 2;
constexpr SInt16 kInvoiceNumber = 1;
constexpr SInt16 kInvoiceCustomer = 2;
constexpr SInt16 kInvoiceAmount = 5;
constexpr SInt16 kInvoiceLines = 6;
constexpr SInt16 kProducts = 3;
constexpr SInt16 kProductCode = 1;
constexpr SInt16 kProductLabel = 2;
constexpr SInt16 kProductPrice = 3;

// 150 invoices: number n of customer n mod 4 + 1 (customer 5 has none), an
// amount of 1.5 n, n mod 7 lines. 150 makes one selected invoice less than
// 1 % of the table and two more.
constexpr SInt32 kInvoiceCount = 150;

struct SampleCustomer {
  SInt32 id;
  const char* name;
  double credit;
};
const SampleCustomer kQuerySampleCustomers[] = {
    {1, "Baker", 100.5}, {2, "Adams", 20}, {3, "Clark", 20}, {4, "Adams", 75.25}, {5, "Dunn", 0},
};
struct SampleProduct {
  const char* code;
  const char* label;
  double price;
};
const SampleProduct kQuerySampleProducts[] = {
    {"B2", "Bolt", 0.25}, {"A1", "Axle", 12.5}, {"B2", "Bolt long", 0.5},
    {"C3", "Cog", 3},     {"A1", "Axle 2", 13},
};

void QuerySamplePut16(Bytes* out, SInt32 v) {
  out->push_back(UInt8(UInt32(v) >> 8));
  out->push_back(UInt8(v));
}
void QuerySamplePut32(Bytes* out, SInt32 v) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(UInt8(UInt32(v) >> shift));
}

// 92 on an API connection: columns (field, value type) of the main table,
// then the rows' values.
Bytes QuerySampleWriteBody(SInt16 table, const std::vector<std::pair<SInt16, SInt16>>& columns,
                           const std::vector<std::vector<QuerySampleValue>>& rows) {
  Bytes body;
  QuerySamplePut16(&body, SInt32(columns.size()));
  QuerySamplePut16(&body, table);
  for (const auto& [field, valueType] : columns) {
    QuerySamplePut16(&body, 0);
    QuerySamplePut16(&body, field);
    QuerySamplePut16(&body, valueType);
  }
  QuerySamplePut32(&body, SInt32(rows.size()));
  for (const auto& row : rows)
    for (const QuerySampleValue& value : row) q7client::AppendApiValue(&body, value);
  return body;
}

// 103 to 106: field, table, the start value as an 80-bit real, the record
// left out.
Bytes QuerySampleAggregateBody(SInt16 table, SInt16 field, double start, SInt32 leaveOut) {
  Bytes body;
  QuerySamplePut16(&body, field);
  QuerySamplePut16(&body, table);
  const extended80 x = platform::DoubleToX80(start);
  body.insert(body.end(), x.bytes, x.bytes + 10);
  QuerySamplePut32(&body, leaveOut);
  return body;
}

// 94 and 166 by field: the table negated, the field, its type, then 166's
// array type and element size.
Bytes QuerySampleDistinctBody(SInt16 table, SInt16 field, UInt8 arrayType = 0) {
  Bytes body;
  QuerySamplePut16(&body, -table);
  QuerySamplePut16(&body, field);
  body.push_back(0);
  if (arrayType != 0) {
    body.push_back(arrayType);
    QuerySamplePut16(&body, 0);
  }
  return body;
}

QuerySampleCriterion QuerySampleLine(SInt16 field, UInt8 comparison, QuerySampleValue value,
                                     UInt8 conjunction = q7client::kJoinAnd, SInt16 table = 0) {
  QuerySampleCriterion line;
  line.field = field;
  line.table = table;
  line.comparison = comparison;
  line.conjunction = conjunction;
  line.value = std::move(value);
  return line;
}
QuerySampleValue QuerySampleLong(SInt64 v) {
  return q7client::IntegerValue(q7client::kFieldLongint, v);
}

// The texts of 94's answer: length-prefixed strings, then their int32 count.
std::vector<std::string> QuerySampleTexts(const Bytes& data) {
  std::vector<std::string> texts;
  if (data.size() < 4) return {"<short>"};
  size_t at = 0;
  while (at < data.size() - 4) {
    const size_t n = data[at];
    if (at + 1 + n > data.size() - 4) return {"<cut>"};
    texts.emplace_back(reinterpret_cast<const char*>(data.data()) + at + 1, n);
    at += 1 + n;
  }
  if (SInt32(platform::ReadBE32(data.data() + at)) != SInt32(texts.size())) return {"<count>"};
  return texts;
}

double QuerySampleReal(const Bytes& data) {
  if (data.size() != 10) return -12345;
  extended80 x;
  std::copy(data.begin(), data.end(), x.bytes);
  return platform::X80ToDouble(x);
}

// One client of the sample, full or API, asking and reading as its kind
// does.
class QuerySampleClient {
 public:
  QuerySampleClient(ServerHarness* harness, bool api)
      : session_(harness->ConnectAs("Designer", api)), api_(api) {
    q7client::StructureShape shape;
    EXPECT_TRUE(q7client::ReadStructureShape(session_.get(), &shape));
    EXPECT_EQ(shape.relatedTables.size(), 3u);
    q7client::UseStructureShape(session_.get(), shape);
  }

  Reply Ask(SInt16 code, const Bytes& body) {
    Reply reply;
    EXPECT_TRUE(session_->Request(code, body, &reply))
        << "request " << code << ": " << q7client::DescribeSessionError(session_->lastError());
    return reply;
  }
  // 35 or 97: the 16 counts; found is -1 when the answer was an error.
  QuerySampleCounts Query(SInt16 code, SInt16 table,
                          const std::vector<QuerySampleCriterion>& lines) {
    const Reply reply = Ask(code, q7client::QueryBody(table, lines));
    QuerySampleCounts counts;
    counts.found = -1;
    EXPECT_EQ(reply.code(), 0) << "query of table " << table;
    if (reply.code() == 0) {
      EXPECT_TRUE(q7client::ParseQueryCounts(reply.data, &counts));
    }
    return counts;
  }
  void Sort(SInt16 table, const std::vector<q7client::SortLevel>& levels) {
    const Reply reply = Ask(36, q7client::SortBody(table, levels));
    // A full client reads nothing after a sort that ran; an API client
    // reads error 0.
    EXPECT_EQ(reply.code(), 0);
  }
  SInt32 SelectAll(SInt16 table) {
    const Reply reply = Ask(17, Bytes{0, UInt8(table)});
    return reply.data.size() == 4 ? SInt32(platform::ReadBE32(reply.data.data())) : -1;
  }
  // 23: record numbers, selection count, position, record, change counter.
  std::vector<SInt32> State(SInt16 table) {
    const Reply reply = Ask(23, Bytes{0, UInt8(table)});
    std::vector<SInt32> state;
    for (size_t at = 0; at + 4 <= reply.data.size(); at += 4)
      state.push_back(SInt32(platform::ReadBE32(reply.data.data() + at)));
    return state;
  }
  SInt32 Selected(SInt16 table) {
    const std::vector<SInt32> state = State(table);
    return state.size() == 5 ? state[1] : -1;
  }
  // The selection in its order through 189: per row the record number and
  // the values of the fields asked.
  q7client::TypedRows Rows(SInt16 table, const std::vector<SInt16>& fields) {
    const SInt32 selected = Selected(table);
    std::vector<q7client::ColumnRef> columns;
    for (const SInt16 field : fields) columns.push_back({table, field});
    const Reply reply = Ask(189, q7client::TypedRowsBody(table, 0, selected, columns));
    q7client::TypedRows rows;
    EXPECT_EQ(reply.code(), 0);
    EXPECT_TRUE(q7client::ParseTypedRows(reply.data, fields.size(), 1, size_t(selected), &rows));
    return rows;
  }
  std::vector<SInt64> Longints(SInt16 table, SInt16 field) {
    std::vector<SInt64> out;
    for (const q7client::TypedRow& row : Rows(table, {field}).rows)
      out.push_back(row.values.empty() ? -99 : row.values[0].integer);
    return out;
  }
  // 103 to 106: the result, or the error code as a negative result with
  // *error set.
  double Aggregate(SInt16 code, SInt16 table, SInt16 field, double start = 0, SInt32 leaveOut = -1,
                   SInt16* error = nullptr) {
    const Reply reply = Ask(code, QuerySampleAggregateBody(table, field, start, leaveOut));
    if (error != nullptr) *error = reply.code();
    return QuerySampleReal(reply.data);
  }

  bool api() const { return api_; }
  q7client::ClientSession* session() { return session_.get(); }

 private:
  std::unique_ptr<q7client::ClientSession> session_;
  bool api_;
};

// Fills the sample through 92 on an API connection: each table's selection
// starts empty, so every row makes a record.
void QuerySampleFill(ServerHarness* harness) {
  auto api = harness->ConnectAs("Designer", true);
  Reply reply;
  std::vector<std::vector<QuerySampleValue>> customers;
  for (const SampleCustomer& c : kQuerySampleCustomers)
    customers.push_back({QuerySampleLong(c.id), q7client::BytesValue(q7client::kFieldText, c.name),
                         q7client::RealValue(c.credit)});
  ASSERT_TRUE(api->Request(
      92,
      QuerySampleWriteBody(kCustomers, {{kCustomerId, 9}, {kCustomerName, 2}, {kCustomerCredit, 1}},
                           customers),
      &reply));
  ASSERT_EQ(reply.code(), 0);
  std::vector<std::vector<QuerySampleValue>> invoices;
  for (SInt32 n = 1; n <= kInvoiceCount; ++n)
    invoices.push_back({QuerySampleLong(n), QuerySampleLong(n % 4 + 1),
                        q7client::RealValue(1.5 * n),
                        q7client::IntegerValue(q7client::kFieldInteger, n % 7)});
  ASSERT_TRUE(api->Request(
      92,
      QuerySampleWriteBody(
          kInvoices,
          {{kInvoiceNumber, 9}, {kInvoiceCustomer, 9}, {kInvoiceAmount, 1}, {kInvoiceLines, 8}},
          invoices),
      &reply));
  ASSERT_EQ(reply.code(), 0);
  std::vector<std::vector<QuerySampleValue>> products;
  for (const SampleProduct& p : kQuerySampleProducts)
    products.push_back({q7client::BytesValue(q7client::kFieldText, p.code),
                        q7client::BytesValue(q7client::kFieldText, p.label),
                        q7client::RealValue(p.price)});
  ASSERT_TRUE(api->Request(
      92,
      QuerySampleWriteBody(kProducts, {{kProductCode, 2}, {kProductLabel, 2}, {kProductPrice, 1}},
                           products),
      &reply));
  ASSERT_EQ(reply.code(), 0);
}

// The cases share one server filled once: they only query, sort and relate
// on connections of their own, whose selections and relation options end
// with them, and write no record.
class QueryRequestsSampleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    harness_ = std::make_unique<ServerHarness>("", apptest::HarnessDatabase::kSample);
    if (!harness_->Start()) return;
    QuerySampleFill(harness_.get());
    filled_ = !::testing::Test::HasFatalFailure();
  }
  static void TearDownTestSuite() {
    EXPECT_TRUE(harness_->StopWithInterrupt()) << harness_->server().output();
    harness_.reset();
    filled_ = false;
  }
  void SetUp() override {
    ASSERT_TRUE(filled_) << "the suite's server did not start or fill\n"
                         << harness_->server().output();
  }
  static std::unique_ptr<ServerHarness> harness_;
  static bool filled_;
};
std::unique_ptr<ServerHarness> QueryRequestsSampleTest::harness_;
bool QueryRequestsSampleTest::filled_ = false;

TEST_F(QueryRequestsSampleTest, QueriesAnswerTheirCountsAndLeaveTheFoundSelection) {
  for (const bool api : {true, false}) {
    SCOPED_TRACE(api ? "API" : "full");
    QuerySampleClient client(harness_.get(), api);
    // Customers with an ID of 3 or more: 3, 4 and 5 of the 5.
    const QuerySampleCounts three = client.Query(
        35, kCustomers,
        {QuerySampleLine(kCustomerId, q7client::kCompareGreaterOrEqual, QuerySampleLong(3))});
    EXPECT_EQ(three.found, 3);
    EXPECT_EQ(three.records, 5);
    EXPECT_EQ(three.selected, 3);
    EXPECT_EQ(client.Longints(kCustomers, kCustomerId), (std::vector<SInt64>{3, 4, 5}));
    // Within them, the Adamses: ID 4 only; the change counter moved.
    const QuerySampleCounts adams = client.Query(
        97, kCustomers,
        {QuerySampleLine(kCustomerName, q7client::kCompareEqual, q7client::AlphaValue("Adams"))});
    EXPECT_EQ(adams.found, 1);
    EXPECT_EQ(adams.selected, 1);
    EXPECT_EQ(adams.records, 5);
    EXPECT_GT(adams.changes, three.changes);
    EXPECT_EQ(client.Longints(kCustomers, kCustomerId), (std::vector<SInt64>{4}));
    // The same line over the whole table finds both; or, and and except
    // join lines from left to right.
    const struct {
      const char* what;
      std::vector<QuerySampleCriterion> lines;
      std::vector<SInt64> ids;
    } rows[] = {
        {"equal",
         {QuerySampleLine(kCustomerName, q7client::kCompareEqual, q7client::AlphaValue("Adams"))},
         {2, 4}},
        {"or",
         {QuerySampleLine(kCustomerId, q7client::kCompareEqual, QuerySampleLong(1)),
          QuerySampleLine(kCustomerId, q7client::kCompareEqual, QuerySampleLong(5),
                          q7client::kJoinOr)},
         {1, 5}},
        {"except",
         {QuerySampleLine(kCustomerCredit, q7client::kCompareLessOrEqual, q7client::RealValue(20)),
          QuerySampleLine(kCustomerName, q7client::kCompareEqual, q7client::AlphaValue("Clark"),
                          q7client::kJoinExcept)},
         {2, 5}},
        {"a real above",
         {QuerySampleLine(kCustomerCredit, q7client::kCompareGreater, q7client::RealValue(75.25))},
         {1}},
        {"nothing", {QuerySampleLine(kCustomerId, q7client::kCompareLess, QuerySampleLong(0))}, {}},
    };
    for (const auto& row : rows) {
      SCOPED_TRACE(row.what);
      const QuerySampleCounts counts = client.Query(35, kCustomers, row.lines);
      EXPECT_EQ(counts.found, SInt32(row.ids.size()));
      EXPECT_EQ(counts.selected, SInt32(row.ids.size()));
      std::vector<SInt64> ids = client.Longints(kCustomers, kCustomerId);
      std::sort(ids.begin(), ids.end());
      EXPECT_EQ(ids, row.ids);
    }
    // A line on the related table: the invoices of the Adamses (customers 2
    // and 4: numbers n with n mod 4 of 1 or 3, 75 of them).
    const QuerySampleCounts ofAdams = client.Query(
        35, kInvoices,
        {QuerySampleLine(kCustomerName, q7client::kCompareEqual, q7client::AlphaValue("Adams"),
                         q7client::kJoinAnd, kCustomers)});
    EXPECT_EQ(ofAdams.found, 75);
    EXPECT_EQ(ofAdams.records, kInvoiceCount);
    // A negative table queries into the current selection: the same counts.
    const QuerySampleCounts negated = client.Query(
        35, SInt16(-kInvoices),
        {QuerySampleLine(kCustomerName, q7client::kCompareEqual, q7client::AlphaValue("Adams"),
                         q7client::kJoinAnd, kCustomers)});
    EXPECT_EQ(negated.found, 75);
    EXPECT_EQ(negated.selected, 75);
    // Refused lines, answered with the error on both kinds of connection:
    // a line's field beyond its own table, a line's table beyond the
    // structure, 513 lines.
    const std::vector<QuerySampleCriterion> overLong(
        513, QuerySampleLine(kCustomerId, q7client::kCompareEqual, QuerySampleLong(1)));
    const struct {
      const char* what;
      Bytes body;
      SInt16 error;
    } refused[] = {
        {"Invoices has 8 fields",
         q7client::QueryBody(kCustomers, {QuerySampleLine(9, q7client::kCompareEqual,
                                                          QuerySampleLong(1), 1, kInvoices)}),
         -9971},
        {"Customers has 7 fields",
         q7client::QueryBody(kInvoices, {QuerySampleLine(8, q7client::kCompareEqual,
                                                         QuerySampleLong(1), 1, kCustomers)}),
         -9971},
        {"table 4",
         q7client::QueryBody(
             kCustomers, {QuerySampleLine(1, q7client::kCompareEqual, QuerySampleLong(1), 1, 4)}),
         -9972},
        {"513 lines", q7client::QueryBody(kCustomers, overLong), -9965},
    };
    for (const auto& row : refused) {
      SCOPED_TRACE(row.what);
      const Reply reply = client.Ask(35, row.body);
      EXPECT_EQ(reply.code(), row.error);
      EXPECT_TRUE(reply.data.empty());
    }
    EXPECT_EQ(client.Selected(kInvoices), 75) << "a refused query leaves the selection";
  }
}

TEST_F(QueryRequestsSampleTest, SortsOrderTheSelectionByEveryLevel) {
  for (const bool api : {true, false}) {
    SCOPED_TRACE(api ? "API" : "full");
    QuerySampleClient client(harness_.get(), api);
    ASSERT_EQ(client.SelectAll(kCustomers), 5);
    const struct {
      const char* what;
      std::vector<q7client::SortLevel> levels;
      std::vector<SInt64> ids;
    } customerSorts[] = {
        {"ID descending", {{kCustomerId, 0, true}}, {5, 4, 3, 2, 1}},
        {"ID ascending", {{kCustomerId, 0, false}}, {1, 2, 3, 4, 5}},
        {"name, then credit descending",
         {{kCustomerName, 0, false}, {kCustomerCredit, 0, true}},
         {4, 2, 1, 3, 5}},
        {"credit, then name descending, then ID descending",
         {{kCustomerCredit, 0, false}, {kCustomerName, 0, true}, {kCustomerId, 0, true}},
         {5, 3, 2, 4, 1}},
    };
    for (const auto& row : customerSorts) {
      SCOPED_TRACE(row.what);
      client.Sort(kCustomers, row.levels);
      EXPECT_EQ(client.Longints(kCustomers, kCustomerId), row.ids);
    }
    // Invoices 1 to 8 by their customer's name (a level of the related
    // table), then by number descending: Adams has 7, 5, 3, 1; Baker 8, 4;
    // Clark 6, 2.
    const QuerySampleCounts eight = client.Query(
        35, kInvoices,
        {QuerySampleLine(kInvoiceNumber, q7client::kCompareLessOrEqual, QuerySampleLong(8))});
    ASSERT_EQ(eight.selected, 8);
    client.Sort(kInvoices, {{kCustomerName, kCustomers, false}, {kInvoiceNumber, 0, true}});
    EXPECT_EQ(client.Longints(kInvoices, kInvoiceNumber),
              (std::vector<SInt64>{7, 5, 3, 1, 8, 4, 6, 2}));
    // The position is back at 0 after a sort.
    const std::vector<SInt32> state = client.State(kInvoices);
    ASSERT_EQ(state.size(), 5u);
    client.Sort(kInvoices, {{kInvoiceAmount, 0, true}});
    EXPECT_EQ(client.State(kInvoices)[2], 0);
    EXPECT_EQ(client.Longints(kInvoices, kInvoiceNumber),
              (std::vector<SInt64>{8, 7, 6, 5, 4, 3, 2, 1}));
    // A refused sort is answered on both kinds of connection, and leaves
    // the order as it was.
    const Reply refused = client.Ask(36, q7client::SortBody(kInvoices, {{9, 0, false}}));
    EXPECT_EQ(refused.code(), -9971);
    EXPECT_EQ(client.Longints(kInvoices, kInvoiceNumber),
              (std::vector<SInt64>{8, 7, 6, 5, 4, 3, 2, 1}));
  }
}

TEST_F(QueryRequestsSampleTest, RelationsCarryASelectionAcrossTables) {
  for (const bool api : {true, false}) {
    SCOPED_TRACE(api ? "API" : "full");
    QuerySampleClient client(harness_.get(), api);
    // 93: the invoices of the Adamses' selection, through [Invoices]Customer.
    client.Query(
        35, kCustomers,
        {QuerySampleLine(kCustomerName, q7client::kCompareEqual, q7client::AlphaValue("Adams"))});
    ASSERT_EQ(client.Selected(kCustomers), 2);
    const Reply through = client.Ask(93, {0, 0, 0, kInvoiceCustomer, 0, kInvoices});
    EXPECT_EQ(through.code(), 0);
    std::vector<SInt64> numbers = client.Longints(kInvoices, kInvoiceNumber);
    EXPECT_EQ(numbers.size(), 75u);
    EXPECT_TRUE(std::all_of(numbers.begin(), numbers.end(),
                            [](SInt64 n) { return n % 4 == 1 || n % 4 == 3; }));
    // A field without a relation: -9951 at once on both kinds.
    EXPECT_EQ(client.Ask(93, {0, 0, 0, kInvoiceNumber, 0, kInvoices}).code(), -9951);
    EXPECT_EQ(client.Selected(kInvoices), 75);

    // 122 follows only automatic relations, and the sample's relation is
    // neither automatic way (the structure's flags; no request of this
    // process changed them): between the related tables as between two
    // unrelated ones, an API client gets -9951 and a full client, whose
    // answer can only be the 12 bytes, the target's state as it stands.
    // The target's selection is left as it was.
    client.Query(
        35, kInvoices,
        {QuerySampleLine(kInvoiceNumber, q7client::kCompareLessOrEqual, QuerySampleLong(2))});
    ASSERT_EQ(client.SelectAll(kCustomers), 5);
    ASSERT_EQ(client.SelectAll(kProducts), 5);
    const struct {
      const char* what;
      SInt16 source;
      SInt16 target;
      SInt32 selected;
      SInt32 records;
    } unrelated[] = {
        {"invoices to customers", kInvoices, kCustomers, 5, 5},
        {"customers to invoices", kCustomers, kInvoices, 2, kInvoiceCount},
        {"customers to products", kCustomers, kProducts, 5, 5},
    };
    for (const auto& row : unrelated) {
      SCOPED_TRACE(row.what);
      const std::vector<SInt32> before = client.State(row.target);
      ASSERT_EQ(before.size(), 5u);
      const Reply reply = client.Ask(122, {0, UInt8(row.source), 0, UInt8(row.target)});
      if (api) {
        EXPECT_EQ(reply.code(), -9951);
        EXPECT_TRUE(reply.data.empty());
      } else {
        QuerySampleCounts counts;
        ASSERT_TRUE(q7client::ParseRelateCounts(reply.data, &counts));
        EXPECT_EQ(counts.selected, row.selected);
        EXPECT_EQ(counts.records, row.records);
        EXPECT_EQ(counts.changes, before[4]);
      }
      EXPECT_EQ(client.State(row.target), before);
    }
  }
}

TEST_F(QueryRequestsSampleTest, AggregatesByRecordsAndByIndexAgree) {
  for (const bool api : {true, false}) {
    SCOPED_TRACE(api ? "API" : "full");
    QuerySampleClient client(harness_.get(), api);
    ASSERT_EQ(client.SelectAll(kInvoices), kInvoiceCount);
    // All 150 selected: Number (indexed) goes by its index, Amount and
    // Lines by the records. Lines: 21 full weeks of 0..6 and 1, 2, 3.
    const double numberSum = kInvoiceCount * (kInvoiceCount + 1) / 2.0;
    const struct {
      const char* what;
      SInt16 code;
      SInt16 field;
      double expected;
    } all[] = {
        {"sum of numbers", 103, kInvoiceNumber, numberSum},
        {"average of numbers", 104, kInvoiceNumber, numberSum / kInvoiceCount},
        {"minimum number", 105, kInvoiceNumber, 1},
        {"maximum number", 106, kInvoiceNumber, kInvoiceCount},
        {"sum of amounts", 103, kInvoiceAmount, 1.5 * numberSum},
        {"maximum amount", 106, kInvoiceAmount, 1.5 * kInvoiceCount},
        {"sum of lines", 103, kInvoiceLines, 21 * 21 + 6},
        {"minimum lines", 105, kInvoiceLines, 0},
    };
    for (const auto& row : all) {
      SCOPED_TRACE(row.what);
      SInt16 error = 1;
      EXPECT_DOUBLE_EQ(client.Aggregate(row.code, kInvoices, row.field, 0, -1, &error),
                       row.expected);
      EXPECT_EQ(error, 0);
    }

    // One invoice of 150 (under 1 %: by the records), then two (over 1 %:
    // by the index of Number), each with a record left out and its edited
    // value standing for it, with -1 (no record, the start value ignored)
    // and with another negative number (no record left out, the start value
    // taken).
    for (const std::vector<SInt64>& chosen :
         {std::vector<SInt64>{10}, std::vector<SInt64>{10, 20}}) {
      SCOPED_TRACE(testing::Message() << chosen.size() << " selected");
      std::vector<QuerySampleCriterion> lines;
      for (const SInt64 n : chosen)
        lines.push_back(QuerySampleLine(kInvoiceNumber, q7client::kCompareEqual, QuerySampleLong(n),
                                        lines.empty() ? q7client::kJoinAnd : q7client::kJoinOr));
      ASSERT_EQ(client.Query(35, kInvoices, lines).selected, SInt32(chosen.size()));
      const q7client::TypedRows rows = client.Rows(kInvoices, {kInvoiceNumber});
      ASSERT_EQ(rows.rows.size(), chosen.size());
      const SInt32 tenth = rows.rows[0].records[0];
      const double sum = chosen.size() == 1 ? 10 : 30;
      const double count = double(chosen.size());
      const struct {
        const char* what;
        SInt16 code;
        double start;
        SInt32 leaveOut;
        double expected;
      } cases[] = {
          {"sum", 103, 999, -1, sum},
          {"sum, 10 edited to 1000", 103, 1000, tenth, sum - 10 + 1000},
          {"sum, a start value with -2", 103, 1000, -2, sum + 1000},
          {"average, 10 edited to 1000", 104, 1000, tenth, (sum - 10 + 1000) / count},
          {"maximum, 10 edited to 1000", 106, 1000, tenth, 1000},
          {"maximum, 10 edited to -1", 106, -1, tenth, chosen.size() == 1 ? -1.0 : 20.0},
          {"minimum, 10 edited to 15", 105, 15, tenth, 15},
          {"minimum", 105, -50, -1, 10},
          {"minimum, a start value with -2", 105, -50, -2, -50},
      };
      for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        SInt16 error = 1;
        EXPECT_DOUBLE_EQ(
            client.Aggregate(row.code, kInvoices, kInvoiceNumber, row.start, row.leaveOut, &error),
            row.expected);
        EXPECT_EQ(error, 0);
      }
    }

    // Over an empty selection every kind is 0, whatever the start value.
    client.Query(35, kInvoices,
                 {QuerySampleLine(kInvoiceNumber, q7client::kCompareLess, QuerySampleLong(0))});
    ASSERT_EQ(client.Selected(kInvoices), 0);
    for (const SInt16 code : {103, 104, 105, 106}) {
      SCOPED_TRACE(code);
      SInt16 error = 1;
      EXPECT_EQ(client.Aggregate(code, kInvoices, kInvoiceNumber, 7, -1, &error), 0);
      EXPECT_EQ(client.Aggregate(code, kInvoices, kInvoiceAmount, 7, 3, &error), 0);
      EXPECT_EQ(error, 0);
    }
    // Fields that are not numeric: -9969 with no data.
    for (const SInt16 field : {kCustomerName, kCustomerSince, kCustomerNotes}) {
      SCOPED_TRACE(field);
      const Reply reply = client.Ask(103, QuerySampleAggregateBody(kCustomers, field, 0, -1));
      EXPECT_EQ(reply.code(), -9969);
      EXPECT_TRUE(reply.data.empty());
    }
  }
}

TEST_F(QueryRequestsSampleTest, DistinctValuesInIndexOrderAndIntoArrays) {
  for (const bool api : {true, false}) {
    SCOPED_TRACE(api ? "API" : "full");
    QuerySampleClient client(harness_.get(), api);
    ASSERT_EQ(client.SelectAll(kProducts), 5);
    // 94: the codes once each in index order, then their count.
    Reply reply = client.Ask(94, QuerySampleDistinctBody(kProducts, kProductCode));
    ASSERT_EQ(reply.code(), 0);
    EXPECT_EQ(QuerySampleTexts(reply.data), (std::vector<std::string>{"A1", "B2", "C3"}));
    // Only the selected records' keys: the Adamses' IDs, as decimals.
    client.Query(
        35, kCustomers,
        {QuerySampleLine(kCustomerName, q7client::kCompareEqual, q7client::AlphaValue("Adams"))});
    reply = client.Ask(94, QuerySampleDistinctBody(kCustomers, kCustomerId));
    EXPECT_EQ(QuerySampleTexts(reply.data), (std::vector<std::string>{"2", "4"}));
    // 166: the same into a text array and a longint array.
    UInt8 arrayType = 0;
    std::vector<QuerySampleValue> values;
    reply = client.Ask(166, QuerySampleDistinctBody(kProducts, kProductCode, 18));
    ASSERT_EQ(reply.code(), 0);
    ASSERT_TRUE(q7client::ParseLanguageArray(reply.data, &arrayType, &values));
    EXPECT_EQ(arrayType, 18);
    EXPECT_EQ(values,
              (std::vector<QuerySampleValue>{q7client::BytesValue(q7client::kFieldText, "A1"),
                                             q7client::BytesValue(q7client::kFieldText, "B2"),
                                             q7client::BytesValue(q7client::kFieldText, "C3")}));
    reply = client.Ask(166, QuerySampleDistinctBody(kCustomers, kCustomerId, 16));
    ASSERT_EQ(reply.code(), 0);
    ASSERT_TRUE(q7client::ParseLanguageArray(reply.data, &arrayType, &values));
    EXPECT_EQ(values, (std::vector<QuerySampleValue>{QuerySampleLong(2), QuerySampleLong(4)}));
    // An empty selection: 94 answers only the count 0; 166 makes no array.
    client.Query(
        35, kProducts,
        {QuerySampleLine(kProductCode, q7client::kCompareEqual, q7client::AlphaValue("ZZ"))});
    reply = client.Ask(94, QuerySampleDistinctBody(kProducts, kProductCode));
    EXPECT_EQ(reply.code(), 0);
    EXPECT_EQ(reply.data, Bytes(4, 0));
    EXPECT_EQ(client.Ask(166, QuerySampleDistinctBody(kProducts, kProductCode, 18)).code(), -1);
    // A field without an index: -9970 (a full client's 94 gets it bare).
    EXPECT_EQ(client.Ask(94, QuerySampleDistinctBody(kProducts, kProductLabel)).code(), -9970);
    EXPECT_EQ(client.Ask(166, QuerySampleDistinctBody(kProducts, kProductLabel, 18)).code(), -9970);
  }
}

TEST_F(QueryRequestsSampleTest, QueryByAnIndexedValue) {
  for (const bool api : {true, false}) {
    SCOPED_TRACE(api ? "API" : "full");
    QuerySampleClient client(harness_.get(), api);
    // The query goes to the selection: the answer is -1, error 0.
    Reply reply = client.Ask(
        184, q7client::IndexedValueQueryBody(kProducts, kProductCode, q7client::AlphaValue("B2")));
    EXPECT_EQ(reply.code(), 0);
    EXPECT_EQ(reply.data, (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(client.Selected(kProducts), 2);
    reply = client.Ask(
        184, q7client::IndexedValueQueryBody(kInvoices, kInvoiceNumber, QuerySampleLong(77)));
    EXPECT_EQ(reply.code(), 0);
    EXPECT_EQ(client.Longints(kInvoices, kInvoiceNumber), (std::vector<SInt64>{77}));
    // A real value for a longint field counts by its value.
    reply = client.Ask(
        184, q7client::IndexedValueQueryBody(kInvoices, kInvoiceNumber, q7client::RealValue(12)));
    EXPECT_EQ(reply.code(), 0);
    EXPECT_EQ(client.Longints(kInvoices, kInvoiceNumber), (std::vector<SInt64>{12}));
    // Errors carry the same int32 and leave the selection.
    const struct {
      const char* what;
      Bytes body;
      SInt16 error;
    } refused[] = {
        {"a field without an index",
         q7client::IndexedValueQueryBody(kProducts, kProductLabel, q7client::AlphaValue("Cog")),
         -9951},
        {"a date for a text field",
         q7client::IndexedValueQueryBody(kProducts, kProductCode,
                                         q7client::DateFieldValue(1, 2, 2003)),
         -9966},
        {"a text for a longint field",
         q7client::IndexedValueQueryBody(kInvoices, kInvoiceNumber, q7client::AlphaValue("7")),
         -9966},
        {"table 4", q7client::IndexedValueQueryBody(4, 1, QuerySampleLong(1)), -9972},
        {"Products has 4 fields", q7client::IndexedValueQueryBody(kProducts, 5, QuerySampleLong(1)),
         -9971},
    };
    for (const auto& row : refused) {
      SCOPED_TRACE(row.what);
      reply = client.Ask(184, row.body);
      EXPECT_EQ(reply.code(), row.error);
      EXPECT_EQ(reply.data, (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    }
    EXPECT_EQ(client.Selected(kProducts), 2);
    EXPECT_EQ(client.Selected(kInvoices), 1);
  }
}

}  // namespace

namespace {

// 128 makes the sample's relation automatic for the asking process only:
// 122 then carries a selection across it in the directions made automatic,
// and 93 relates through the field as before. Options set back to none
// leave 122 without a path again.
TEST_F(QueryRequestsSampleTest, RelationsMadeAutomaticCarryTheSelection) {
  const struct {
    const char* what;
    std::vector<Bytes> options;
    bool toCustomers;  // many to one: invoices to their customers
    bool toInvoices;   // one to many: customers to their invoices
  } rows[] = {
      {"the process's options, both ways",
       {q7client::ProcessRelationOptionsBody(1, 1)},
       true,
       true},
      {"the process's one option only", {q7client::ProcessRelationOptionsBody(1, 0)}, true, false},
      {"the field's options, both ways",
       {q7client::FieldRelationOptionsBody(3, 3, kInvoices, kInvoiceCustomer)},
       true,
       true},
      {"the table's relation fields, many way only",
       {q7client::FieldRelationOptionsBody(2, 3, kInvoices, 0)},
       false,
       true},
      {"set, then set back to none",
       {q7client::ProcessRelationOptionsBody(1, 1), q7client::ProcessRelationOptionsBody(0, 0)},
       false,
       false},
  };
  for (const bool api : {true, false}) {
    for (const auto& row : rows) {
      SCOPED_TRACE(testing::Message() << (api ? "API, " : "full, ") << row.what);
      QuerySampleClient client(harness_.get(), api);
      for (const Bytes& options : row.options) {
        const Reply set = client.Ask(128, options);
        ASSERT_EQ(set.code(), 0);
        EXPECT_TRUE(set.data.empty());
      }
      // Invoices 1 and 2 belong to customers 2 and 3.
      client.Query(
          35, kInvoices,
          {QuerySampleLine(kInvoiceNumber, q7client::kCompareLessOrEqual, QuerySampleLong(2))});
      ASSERT_EQ(client.Selected(kInvoices), 2);
      ASSERT_EQ(client.SelectAll(kCustomers), 5);
      const std::vector<SInt32> customersBefore = client.State(kCustomers);
      const Reply toCustomers = client.Ask(122, {0, kInvoices, 0, kCustomers});
      if (row.toCustomers) {
        EXPECT_EQ(toCustomers.code(), 0);
        QuerySampleCounts counts;
        ASSERT_TRUE(q7client::ParseRelateCounts(toCustomers.data, &counts));
        EXPECT_EQ(counts.selected, 2);
        EXPECT_EQ(counts.records, 5);
        const std::vector<SInt32> after = client.State(kCustomers);
        ASSERT_EQ(after.size(), 5u);
        EXPECT_EQ(counts.changes, after[4]);
        EXPECT_NE(after[4], customersBefore[4]);
        std::vector<SInt64> ids = client.Longints(kCustomers, kCustomerId);
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, (std::vector<SInt64>{2, 3}));
      } else {
        if (api) {
          EXPECT_EQ(toCustomers.code(), -9951);
        }
        EXPECT_EQ(client.State(kCustomers), customersBefore);
      }

      // The Adamses (customers 2 and 4) have the invoices n with n mod 4
      // of 1 or 3.
      client.Query(
          35, kCustomers,
          {QuerySampleLine(kCustomerName, q7client::kCompareEqual, q7client::AlphaValue("Adams"))});
      ASSERT_EQ(client.Selected(kCustomers), 2);
      ASSERT_EQ(client.SelectAll(kInvoices), kInvoiceCount);
      const std::vector<SInt32> invoicesBefore = client.State(kInvoices);
      const Reply toInvoices = client.Ask(122, {0, kCustomers, 0, kInvoices});
      const auto adamsInvoices = [](const std::vector<SInt64>& numbers) {
        return numbers.size() == 75 && std::all_of(numbers.begin(), numbers.end(), [](SInt64 n) {
                 return n % 4 == 1 || n % 4 == 3;
               });
      };
      if (row.toInvoices) {
        EXPECT_EQ(toInvoices.code(), 0);
        QuerySampleCounts counts;
        ASSERT_TRUE(q7client::ParseRelateCounts(toInvoices.data, &counts));
        EXPECT_EQ(counts.selected, 75);
        EXPECT_EQ(counts.records, kInvoiceCount);
        EXPECT_TRUE(adamsInvoices(client.Longints(kInvoices, kInvoiceNumber)));
      } else {
        if (api) {
          EXPECT_EQ(toInvoices.code(), -9951);
        }
        EXPECT_EQ(client.State(kInvoices), invoicesBefore);
      }

      // 93 relates through the field whatever the options.
      ASSERT_EQ(client.SelectAll(kInvoices), kInvoiceCount);
      EXPECT_EQ(client.Ask(93, {0, 0, 0, kInvoiceCustomer, 0, kInvoices}).code(), 0);
      EXPECT_TRUE(adamsInvoices(client.Longints(kInvoices, kInvoiceNumber)));
    }
  }
}

// 151's destination body: kind, then the fields the query engine keeps
// (their values are only stored), the 81-byte name empty.
Bytes QuerySampleDestination(SInt16 kind) {
  Bytes body;
  QuerySamplePut16(&body, kind);
  QuerySamplePut16(&body, 0);
  QuerySamplePut32(&body, 0);
  body.resize(132, 0);
  return body;
}

// After 151 with kind 3 a query only counts: 35 and 97 answer the count in
// their first int32 and leave the selection, unless the table is negated,
// which sends the records to the selection this once. Kind 0 puts the
// found records back in the selection.
TEST_F(QueryRequestsSampleTest, ACountOnlyDestinationAnswersTheCountOfTheQuery) {
  const QuerySampleCriterion adams =
      QuerySampleLine(kCustomerName, q7client::kCompareEqual, q7client::AlphaValue("Adams"));
  const QuerySampleCriterion nobody =
      QuerySampleLine(kCustomerName, q7client::kCompareEqual, q7client::AlphaValue("Nobody"));
  const QuerySampleCriterion rich =
      QuerySampleLine(kCustomerCredit, q7client::kCompareGreaterOrEqual, q7client::RealValue(50));
  for (const bool api : {true, false}) {
    SCOPED_TRACE(api ? "API" : "full");
    QuerySampleClient client(harness_.get(), api);
    ASSERT_EQ(client.Ask(151, QuerySampleDestination(3)).code(), 0);
    const struct {
      const char* what;
      SInt16 code;
      SInt16 table;
      QuerySampleCriterion line;
      SInt32 selectedBefore;  // 5: all, 3: credit of 20 or less
      SInt32 found;
      SInt32 selectedAfter;
    } rows[] = {
        {"35 counts and leaves the selection", 35, kCustomers, adams, 5, 2, 5},
        {"35 of nothing counts 0", 35, kCustomers, nobody, 5, 0, 5},
        {"97 counts within the selection", 97, kCustomers, adams, 3, 1, 3},
        {"a negated table selects what it finds", 35, -kCustomers, rich, 5, 2, 2},
        {"the count destination is back after it", 35, kCustomers, rich, 3, 2, 3},
    };
    for (const auto& row : rows) {
      SCOPED_TRACE(row.what);
      if (row.selectedBefore == 5) {
        ASSERT_EQ(client.SelectAll(kCustomers), 5);
      } else {
        ASSERT_EQ(client.Ask(151, QuerySampleDestination(0)).code(), 0);
        client.Query(35, kCustomers,
                     {QuerySampleLine(kCustomerCredit, q7client::kCompareLessOrEqual,
                                      q7client::RealValue(20))});
        ASSERT_EQ(client.Ask(151, QuerySampleDestination(3)).code(), 0);
      }
      ASSERT_EQ(client.Selected(kCustomers), row.selectedBefore);
      const QuerySampleCounts counts = client.Query(row.code, row.table, {row.line});
      EXPECT_EQ(counts.found, row.found);
      EXPECT_EQ(counts.records, 5);
      EXPECT_EQ(counts.selected, row.selectedAfter);
      EXPECT_EQ(client.Selected(kCustomers), row.selectedAfter);
    }
    // Kind 0: the records found become the selection again.
    ASSERT_EQ(client.Ask(151, QuerySampleDestination(0)).code(), 0);
    ASSERT_EQ(client.SelectAll(kCustomers), 5);
    const QuerySampleCounts counts = client.Query(35, kCustomers, {adams});
    EXPECT_EQ(counts.found, 2);
    EXPECT_EQ(counts.selected, 2);
  }
}

}  // namespace
