# QuaZip 1.x (libquazip1-qt5-dev) with zlib, for lesson packages and other zips.
find_package(QuaZip-Qt5 QUIET)
if(NOT TARGET QuaZip::QuaZip)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(QUAZIP REQUIRED IMPORTED_TARGET quazip1-qt5)
  add_library(QuaZip::QuaZip ALIAS PkgConfig::QUAZIP)
endif()
find_package(ZLIB REQUIRED)
