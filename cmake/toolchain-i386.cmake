# The 32-bit debug library (libZVCApid.so) on an x86-64 Debian host:
#   cmake -S . -B build32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i386.cmake
# needs g++-multilib, the i386 JPEG, TIFF, libavformat/libavcodec and libyuv
# development packages (scripts/install-deps --i386) and qemu-user to run
# its tests.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_FLAGS_INIT "-m32")
set(CMAKE_CXX_FLAGS_INIT "-m32")
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
# This kernel runs no 32-bit programs: tests run under user-mode emulation.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386 -L /)
set(ZVC_DEBUG32 ON CACHE BOOL "Build the 32-bit debug library" FORCE)
# pkg-config answers for the i386 packages (libavformat and the like).
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig")
