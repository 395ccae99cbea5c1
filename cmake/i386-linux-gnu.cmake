# SPDX-License-Identifier: GPL-3.0-or-later
# The 32-bit x86 build on a 64-bit Debian machine: the host's gcc with
# -m32 against the i386 multiarch libraries, and the host's own Qt tools
# (moc, rcc, uic are the same programs whatever the target).
#
#   cmake -S . -B build-32 --toolchain cmake/i386-linux-gnu.cmake
#
# cmake/Build32.cmake adds what every 32-bit build needs to compute as the
# 64-bit one does (SSE2 doubles, 64-bit file offsets); the same flags here
# let the compiler checks see the code the project builds.
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT "-m32 -msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-m32 -msse2 -mfpmath=sse")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")

# Packages are looked for under /usr/lib/i386-linux-gnu, never in the host's
# /usr/lib/x86_64-linux-gnu, and pkg-config reads only the i386 files.
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(CMAKE_IGNORE_PATH
    /usr/lib/x86_64-linux-gnu
    /usr/lib/x86_64-linux-gnu/cmake)
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig")

# Some 64-bit kernels run no i386 program at all (IA-32 emulation left out
# or switched off, as in some virtual machines): there the tests and any
# step that runs a built program go through QEMU's user-mode emulator, which
# runs the very same binary.  The system's own 32-bit loader is the probe.
execute_process(COMMAND /lib/ld-linux.so.2 --version RESULT_VARIABLE _morlinde_i386_runs OUTPUT_QUIET ERROR_QUIET)
if(NOT _morlinde_i386_runs EQUAL 0)
  find_program(MORLINDE_I386_EMULATOR NAMES qemu-i386-static qemu-i386)
  if(NOT MORLINDE_I386_EMULATOR)
    message(FATAL_ERROR "This kernel runs no i386 programs and qemu-i386 is missing (Debian: qemu-user-static)")
  endif()
  set(CMAKE_CROSSCOMPILING_EMULATOR "${MORLINDE_I386_EMULATOR}")
endif()
