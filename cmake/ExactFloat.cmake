# SPDX-License-Identifier: GPL-3.0-or-later
# Pixel results are specified as separately rounded double operations.  A
# fused multiply-add rounds once instead of twice and flips about half of the
# truncated bytes, so every target that computes pixels goes through here.
function(morlinde_exact_float target)
  target_compile_options(${target} PRIVATE -ffp-contract=off -fno-fast-math)
endfunction()
