#!/usr/bin/env bash
# Installs every Debian package that building, running and testing KelpaLumo needs.
# Idempotent: packages already installed are skipped, and apt is not touched at all
# when nothing is missing.
#
# --bench-peers also installs the programs that bench/startup_vs_peers.sh starts beside
# KelpaLumo (the tests never need them).
set -euo pipefail

bench_peers=0
for arg in "$@"; do
  case "$arg" in
    --bench-peers) bench_peers=1 ;;
    *) echo "install-deps: unknown option $arg" >&2; exit 2 ;;
  esac
done

PACKAGES=(
  # toolchain
  cmake ninja-build ccache mold g++ pkg-config git
  # the sanitizer build's compiler and its sanitizer run-times, which the fuzz
  # targets (scripts/fuzz.sh) build with too, with libFuzzer
  clang libclang-rt-14-dev
  # /usr/bin/time for scripts/build_cost.sh
  time
  # Qt 5.15
  qtbase5-dev qtbase5-private-dev qtdeclarative5-dev libqt5svg5-dev qttools5-dev qttools5-dev-tools
  qtmultimedia5-dev libqt5networkauth5-dev qtwebengine5-dev libqt5webchannel5-dev
  qtpositioning5-dev qtlocation5-dev libqt5opengl5-dev libqt5sql5-sqlite
  qtquickcontrols2-5-dev libqt5virtualkeyboard5-dev
  qml-module-qtquick-controls qml-module-qtquick-controls2 qml-module-qtquick-extras
  qml-module-qtquick-layouts qml-module-qtquick-shapes qml-module-qtquick-xmllistmodel
  qml-module-qtgraphicaleffects qml-module-qtquick-virtualkeyboard qtvirtualkeyboard-plugin
  qml-module-qtquick-window2 qml-module-qtqml-models2
  # the video chat page: web engine view and web channel in QML
  qml-module-qtwebengine qml-module-qtwebchannel
  # other libraries
  libquazip1-qt5-dev zlib1g-dev libvlc-dev vlc-plugin-base
  # vlc-cache-gen: its trigger writes the plug-in cache, without which every start of
  # libvlc loads each plug-in to look at it (seconds per start)
  libvlc-bin
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev libgstrtspserver-1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  # screen recording: voaacenc (AAC sound) is in -bad; x264enc and ffmpeg (ffprobe in
  # the tests) are listed with the video tools below
  gstreamer1.0-plugins-bad
  libcurl4-openssl-dev libcivetweb-dev qtkeychain-qt5-dev libfontconfig-dev
  libqrcodegencpp-dev
  # the legacy lesson database: SQLite's progress handler on Qt's connection
  libsqlite3-dev
  # compose tables for the dead keys of X keyboards
  libxkbcommon-dev
  # X requests on Qt's X connection: the desktop mode's drawing surface restacked,
  # a compositor's early shadow dropped
  libxcb1-dev
  # fonts the platform layer lists as standard families
  fonts-dejavu-core fonts-liberation2 fonts-noto-core
  fonts-lato
  # metric stand-in for "Calibri", the default family of text boxes (fontconfig aliases it)
  fonts-crosextra-carlito
  # test tools and real peers
  xvfb xauth xdotool x11-utils imagemagick
  # the ink latency benchmark's pointer (XTest) and picture probe
  libxtst-dev
  # setxkbmap: keyboard layouts with dead keys in the key composition test
  x11-xkb-utils
  # the desktop-mode check: a window manager, a compositor and a terminal to write over
  openbox xcompmgr xterm python3 python3-hl7 python3-aiosmtpd gdb
  # two monitors side by side (a nested X server with two Xinerama heads)
  xserver-xephyr
  # start-up and core

  # on-screen keyboard (the input panel lists its layout folders with FolderListModel)
  qml-module-qt-labs-folderlistmodel

  # file browser tests: zip -P makes password-protected archives
  zip

  # look and icons
  librsvg2-bin

  # document and shapes
  poppler-utils
  # SVG path data checked against QSvgRenderer on every path of these icons
  adwaita-icon-theme

  # HL7
  # codec profiling (perf) and node, which runs the npm peer of the codec benchmark
  linux-perf nodejs

  # cloud drives: the showcase signs in through a real browser (headless)
  chromium

  # phone collaboration: zbarimg reads the connect screen's QR code back; the
  # phone server's benchmark attacks it with slowhttptest
  zbar-tools slowhttptest

  # maps: Qt Location and Positioning in QML
  qml-module-qtlocation qml-module-qtpositioning
  # pictures and PDF documents: Qt Pdf renders pages; LibreOffice converts Office files
  qtpdf5-dev libreoffice-writer-nogui
  # video and sound: test media made with ffmpeg or gst-launch-1.0 (x264enc is in
  # -ugly), yt-dlp as the online link extractor, the OpenGL off-screen buffer
  gstreamer1.0-tools gstreamer1.0-plugins-ugly ffmpeg yt-dlp
  # openssl: the certificate of the loopback video host the real yt-dlp is tested against
  openssl
  # libvlc's picture converters (swscale, i420 to rgb) live here
  vlc-plugin-video-output

)

# the peers of the start-up benchmark
if [ "$bench_peers" -eq 1 ]; then
  PACKAGES+=(xournalpp openboard)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#PACKAGES[@]} packages present"
  exit 0
fi

echo "install-deps: installing ${#missing[@]} packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
