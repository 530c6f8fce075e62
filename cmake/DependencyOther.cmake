# Smaller C and C++ libraries from Debian.
find_package(PkgConfig REQUIRED)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
# dead keys and compose sequences of X keyboards (app/XkbComposeFilter)
pkg_check_modules(XKBCOMMON REQUIRED IMPORTED_TARGET xkbcommon)
# X requests on the connection that Qt's xcb platform opened: the desktop mode's
# drawing surface restacked (mainwindow/DesktopToolbarStacking), a compositor's early
# shadow dropped (ui/Compositing.cpp)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
pkg_check_modules(LIBCURL REQUIRED IMPORTED_TARGET libcurl)
find_package(Qt5Keychain REQUIRED)
find_path(CIVETWEB_INCLUDE_DIR civetweb.h REQUIRED)
find_library(CIVETWEB_LIBRARY civetweb REQUIRED)
