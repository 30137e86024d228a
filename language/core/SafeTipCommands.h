// The commands a tip may evaluate: the method view shows the value of an
// expression under the mouse only when every command it calls is one of
// these (they read and answer, they change nothing and ask nothing). The
// language pack's compiler checks the commands file's tip flags against this
// list, so it is kept once, here, as data.
#pragma once

#include <algorithm>
#include <array>

#include "platform/MacTypes.h"

namespace language {

namespace safe_tip_detail {
struct Range {
  SInt16 first;
  SInt16 last;
};
// Eight of these numbers have no routine (152, 404, 405, 422, 424, 426, 428,
// 430): evaluating them raises 67 like any number without a routine.
inline constexpr Range kRanges[] = {
    {7, 25},    {29, 37},   {76, 76},   {82, 83},   {90, 91},   {94, 95},   {98, 102},  {112, 114},
    {147, 147}, {152, 152}, {178, 180}, {182, 182}, {187, 188}, {191, 191}, {195, 195}, {198, 199},
    {214, 215}, {230, 230}, {243, 244}, {246, 246}, {252, 257}, {259, 259}, {273, 276}, {278, 278},
    {294, 295}, {304, 304}, {308, 308}, {314, 315}, {322, 322}, {327, 328}, {330, 330}, {335, 335},
    {338, 338}, {342, 343}, {346, 347}, {356, 356}, {360, 360}, {362, 363}, {369, 369}, {372, 372},
    {379, 380}, {388, 388}, {390, 390}, {393, 393}, {397, 398}, {400, 400}, {404, 405}, {422, 422},
    {424, 424}, {426, 426}, {428, 428}, {430, 430}, {437, 437}, {440, 441}, {445, 447}, {449, 450},
    {458, 459}, {461, 464}, {470, 470}, {476, 476}, {479, 479}, {481, 481}, {483, 486}, {488, 495},
    {538, 539}, {543, 547}, {562, 563}, {605, 605}, {608, 608}, {616, 616}, {621, 621}, {627, 627},
    {629, 629}, {633, 633}};

constexpr size_t CountSafeTipCommands() {
  size_t n = 0;
  for (const Range& r : kRanges) n += size_t(r.last - r.first + 1);
  return n;
}

constexpr std::array<SInt16, CountSafeTipCommands()> ListSafeTipCommands() {
  std::array<SInt16, CountSafeTipCommands()> out{};
  size_t i = 0;
  for (const Range& r : kRanges)
    for (SInt16 n = r.first; n <= r.last; ++n) out[i++] = n;
  return out;
}
}  // namespace safe_tip_detail

// In increasing order.
inline constexpr auto kSafeTipCommands = safe_tip_detail::ListSafeTipCommands();
static_assert(kSafeTipCommands.size() == 156);

constexpr bool IsSafeTipCommand(SInt16 number) {
  return std::binary_search(kSafeTipCommands.begin(), kSafeTipCommands.end(), number);
}

}  // namespace language
