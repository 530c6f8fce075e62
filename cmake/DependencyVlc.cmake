# libvlc (VLC 3); our own thin layer in shapes/media wraps it.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBVLC REQUIRED IMPORTED_TARGET libvlc)
