// SPDX-License-Identifier: GPL-3.0-or-later
#include "adjust.h"

#include <algorithm>
#include <array>

namespace morlinde::pipeline {

namespace {

// Each button is one row of data, naming the coefficient it moves, the step and the limit.
// AdjustCoefficient applies the matching row to the state and changes nothing when none matches.
// Reset needs no table and writes fixed values to the same four coefficients and to both offsets.
struct AdjustRow {
  AdjustButton button;
  double ViewerState::*coefficient;
  double step;   // negative for a decrease
  double limit;  // upper for an increase, lower for a decrease
};

inline constexpr std::array<AdjustRow, 10> kAdjustRows{{
    {AdjustButton::YP, &ViewerState::CoefY, 0.1, 3.0},
    {AdjustButton::YM, &ViewerState::CoefY, -0.1, -3.0},
    {AdjustButton::VP, &ViewerState::CoefV, 0.1, 3.0},
    {AdjustButton::VM, &ViewerState::CoefV, -0.1, -3.0},
    {AdjustButton::UP, &ViewerState::CoefU, 0.1, 3.0},
    {AdjustButton::UM, &ViewerState::CoefU, -0.1, -3.0},
    {AdjustButton::EPP, &ViewerState::CoefE, 1.0, 20.0},
    {AdjustButton::EP, &ViewerState::CoefE, 0.1, 20.0},
    {AdjustButton::EM, &ViewerState::CoefE, -0.1, -3.0},
    {AdjustButton::EMM, &ViewerState::CoefE, -1.0, -3.0},
}};

}  // namespace

void AdjustCoefficient(ViewerState& s, AdjustButton button) {
  for (const AdjustRow& row : kAdjustRows) {
    if (row.button != button) continue;
    double& coefficient = s.*row.coefficient;
    const double sum = coefficient + row.step;
    // The step's sign picks the side to hold: EPP from 19.5 gives 20.5 and ends at 20.0, EMM from
    // -2.5 gives -3.5 and ends at -3.0.
    coefficient = row.step > 0.0 ? std::min(sum, row.limit) : std::max(sum, row.limit);
    return;
  }
}

void Reset(ViewerState& s) {
  s.dX = 0;
  s.dY = 0;
  s.CoefY = 0.0;
  s.CoefU = 0.0;
  s.CoefV = 0.0;
  s.CoefE = 1.0;
}

}  // namespace morlinde::pipeline
