# Outside libraries, found once for the whole tree.
find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets Network Sql WebSockets Multimedia Concurrent Test)
# The sign-in screen's embedded browser (Debian's qtwebengine5-dev).
find_package(Qt5 5.15 REQUIRED COMPONENTS WebEngineWidgets)
# The file manager's "show this file" call on the session bus.
find_package(Qt5 5.15 REQUIRED COMPONENTS DBus)
# Whether an X11 display composes translucent windows (Debian's libqt5x11extras5-dev).
find_package(Qt5 5.15 REQUIRED COMPONENTS X11Extras)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(PkgConfig REQUIRED)

pkg_check_modules(HIDAPI REQUIRED IMPORTED_TARGET hidapi-hidraw)
pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET libmpg123)
pkg_check_modules(SOXR REQUIRED IMPORTED_TARGET soxr)
pkg_check_modules(SPEEXDSP REQUIRED IMPORTED_TARGET speexdsp)
pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse)
pkg_check_modules(PULSE_SIMPLE REQUIRED IMPORTED_TARGET libpulse-simple)
pkg_check_modules(UDEV REQUIRED IMPORTED_TARGET libudev)
# The multimedia back-end under Qt Multimedia's plug-in, readied ahead of the first player.
pkg_check_modules(GSTREAMER REQUIRED IMPORTED_TARGET gstreamer-1.0)
pkg_check_modules(QRCODEGEN REQUIRED IMPORTED_TARGET qrcodegencpp)

# LAME ships no pkg-config file.
find_path(LAME_INCLUDE_DIR lame/lame.h REQUIRED)
find_library(LAME_LIBRARY mp3lame REQUIRED)
add_library(Lame::mp3lame UNKNOWN IMPORTED)
set_target_properties(Lame::mp3lame PROPERTIES
  IMPORTED_LOCATION "${LAME_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${LAME_INCLUDE_DIR}")
