# GStreamer 1.0 and gst-rtsp-server. GLib headers use "signals" as a name:
# include them in .cpp files only, before any Qt header.
find_package(PkgConfig REQUIRED)
pkg_check_modules(GSTREAMER REQUIRED IMPORTED_TARGET
  gstreamer-1.0 gstreamer-base-1.0 gstreamer-app-1.0 gstreamer-video-1.0
  gstreamer-rtsp-server-1.0 gstreamer-rtsp-1.0 gio-2.0)
