# Qt 5.15 from Debian. The core library links the modules every subsystem uses;
# the heavier ones (WebEngine, Location, Multimedia, ...) are linked where needed.
find_package(Qt5 5.15 REQUIRED COMPONENTS
  Core Gui Widgets Network Svg Xml Sql Qml Quick QuickWidgets Concurrent PrintSupport
  Test WebEngine)
set(KL_QT_CORE_LIBS
  Qt5::Core Qt5::Gui Qt5::Widgets Qt5::Network Qt5::Svg Qt5::Xml Qt5::Sql
  Qt5::Qml Qt5::Quick Qt5::QuickWidgets Qt5::Concurrent Qt5::PrintSupport)
