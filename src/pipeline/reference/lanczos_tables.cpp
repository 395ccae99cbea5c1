// SPDX-License-Identifier: GPL-3.0-or-later
#include "kernels.h"

namespace morlinde::pipeline {
namespace {
#include "lanczos_tables.inc"
}  // namespace

// Index 400 (distance 4.00) and above, like negative indices, gives 0.0 without reading the table.
double sinc2(int i) { return (i >= 0 && i < 400) ? kSinc2[i] : 0.0; }
double sinc3(int i) { return (i >= 0 && i < 400) ? kSinc3[i] : 0.0; }

}  // namespace morlinde::pipeline
