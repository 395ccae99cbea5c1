# SPDX-License-Identifier: GPL-3.0-or-later
# One source, two builds: the 32-bit x86 program must behave as the 64-bit
# one in everything but the bitness it shows.  What the 32-bit compiler and
# C library do differently by default, and how each is brought in line.
if(NOT (CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86)$"))
  return()
endif()

# Doubles go through the x87 unit by default, keeping 80-bit intermediates
# that round differently.  Pixels, geometry and the texts made from numbers
# must agree to the bit, so all arithmetic is done in SSE2 registers, as
# x86-64 always does.  (src/pipeline refuses to compile without it.)
add_compile_options(-msse2 -mfpmath=sse)

# File sizes, offsets and inode numbers in 64 bits: with the default 32-bit
# off_t and ino_t, stat fails on a file over 2 GiB or on a file system with
# large inode numbers, and a picture there could not even be opened.
add_compile_definitions(_FILE_OFFSET_BITS=64)
