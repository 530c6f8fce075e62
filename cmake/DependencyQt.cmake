# Qt 5.15 from Debian. The core library links the modules every subsystem uses;
# the heavier ones (WebEngine, Location, Multimedia, ...) are linked where needed.
find_package(Qt5 5.15 REQUIRED COMPONENTS
  Core Gui Widgets Network Svg Xml Sql Qml Quick QuickWidgets Concurrent PrintSupport
  Test WebEngine NetworkAuth OpenGL)
set(KL_QT_CORE_LIBS
  Qt5::Core Qt5::Gui Qt5::Widgets Qt5::Network Qt5::Svg Qt5::Xml Qt5::Sql
  Qt5::Qml Qt5::Quick Qt5::QuickWidgets Qt5::Concurrent Qt5::PrintSupport)

# Generated sources that name no folder of this clone, so that a clone in another
# folder hits the compiler cache: rcc goes through cmake/kl-rcc.sh.in (AUTORCC on
# every target that compiles resources), and Qt5::Test loses the build folder it
# would compile into every test (QT_TESTCASE_BUILDDIR); tests get their folders at
# run time instead (tests/TestFolders.h).
get_target_property(KL_RCC_EXECUTABLE Qt5::rcc IMPORTED_LOCATION)
# moc as the test programs run it themselves (cmake/KlTesting.cmake).
get_target_property(KL_MOC Qt5::moc IMPORTED_LOCATION)
configure_file(${CMAKE_CURRENT_LIST_DIR}/kl-rcc.sh.in ${CMAKE_BINARY_DIR}/kl-rcc @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)
set(KL_RCC ${CMAKE_BINARY_DIR}/kl-rcc)

get_target_property(_kl_test_definitions Qt5::Test INTERFACE_COMPILE_DEFINITIONS)
list(FILTER _kl_test_definitions EXCLUDE REGEX "^QT_TESTCASE_BUILDDIR=")
set_target_properties(Qt5::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${_kl_test_definitions}")

# Qt NetworkAuth (OAuth 2 of the cloud drives) is linked only by files/ and the
# tests that reach its drive classes, so the other folders' compile commands stay
# as they are.
set(KL_QT_NETWORKAUTH_LIBS Qt5::NetworkAuth)

# Qt Pdf (page rendering of the PDF document shape) is linked only by shapes/media/
# and the tests that reach its document class.
find_package(Qt5 5.15 REQUIRED COMPONENTS Pdf)
set(KL_QT_PDF_LIBS Qt5::Pdf)

# Qt Multimedia (the capture device list of the camera shape) is linked only by
# shapes/media/ and the tests that reach its camera classes.
find_package(Qt5 5.15 REQUIRED COMPONENTS Multimedia)
set(KL_QT_MULTIMEDIA_LIBS Qt5::Multimedia)
