# Project-wide compile settings and the helper that registers a test executable.

add_compile_options(-Wall -Wextra -Wpedantic -Wno-unused-parameter)
add_compile_definitions(
  QT_NO_FOREACH
  QT_DISABLE_DEPRECATED_BEFORE=0x050F00
  MARLPINE_DEFAULT_SERVER_HOST="${MARLPINE_SERVER_HOST}"
  MARLPINE_DEFAULT_WEB_HOST="${MARLPINE_WEB_HOST}")

# The linker the compiler driver runs (-fuse-ld), for example lld, which links
# the large sanitized test executables several times faster than the default.
set(MARLPINE_LINKER "" CACHE STRING "Linker passed to -fuse-ld= (empty: the compiler's default)")
if(MARLPINE_LINKER)
  add_link_options(-fuse-ld=${MARLPINE_LINKER})
endif()

if(MARLPINE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(MARLPINE_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# 0: CTest runs each test in a process of its own (a developer's ctest -R picks
# single tests). N: CTest runs each test executable as N shares, each share in
# one process; scripts/test does, since starting a sanitized process that
# loads the whole client costs more than most tests.
set(MARLPINE_TEST_SHARDS 0 CACHE STRING "Run each test executable's tests as this many processes (0: one process per test)")

# The test executables labelled "threads", built alone for the ThreadSanitizer
# run: every thread either program starts runs in one of them. That build
# compiles each of them and everything it links, so such an executable holds
# only the tests that run a thread (marlpine_add_tests(<lib>_thread_tests ...
# LABELS threads) beside the library's other tests). A Qt one gets, from its
# test main, what ThreadSanitizer needs to check our code beside a Qt built
# without it (tests/support/qtthreadsanitizer.cpp).
add_custom_target(marlpine_thread_tests)

# marlpine_add_tests(<target> SOURCES <files...> LIBS <libs...> [QT | WIDGETS] [LABELS <labels...>])
# Builds one GoogleTest executable and registers each of its tests with CTest.
# QT: the executable gets a main that creates a QCoreApplication, for tests
# that need an event loop, timers or sockets; it links no widgets, so a
# widget used by a library meant to have none fails to link. WIDGETS: a
# QApplication on the offscreen platform instead, for windows and dialogs.
# Every test executable carries its own environment
# (tests/support/test_environment.cpp), so it behaves the same under ctest and
# when started by hand.
function(marlpine_add_tests target)
  cmake_parse_arguments(ARG "QT;WIDGETS" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/test_environment.cpp)
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock Threads::Threads)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests/support)
  if(ARG_WIDGETS)
    target_link_libraries(${target} PRIVATE marlpine_widget_test_main Qt5::Widgets)
  elseif(ARG_QT)
    target_link_libraries(${target} PRIVATE marlpine_qt_test_main Qt5::Core)
  else()
    target_link_libraries(${target} PRIVATE GTest::gtest_main)
  endif()
  set(props TIMEOUT 120)
  if(ARG_LABELS)
    list(APPEND props LABELS ${ARG_LABELS})
  endif()
  if("threads" IN_LIST ARG_LABELS)
    add_dependencies(marlpine_thread_tests ${target})
  endif()
  if(MARLPINE_TEST_SHARDS GREATER 0)
    # Each share runs its tests once in one process
    # (tests/support/run-test-shard), with the time a test has below; the
    # share's own limit only stops a wrapper gone astray.
    foreach(share RANGE 1 ${MARLPINE_TEST_SHARDS})
      set(name "${target}:${share}/${MARLPINE_TEST_SHARDS}")
      add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/tests/support/run-test-shard
        $<TARGET_FILE:${target}> ${share} ${MARLPINE_TEST_SHARDS} 120)
      set_tests_properties(${name} PROPERTIES TIMEOUT 7200)
      if(ARG_LABELS)
        set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
      endif()
    endforeach()
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
  endif()
endfunction()

# Precompiled headers: every C++ file of a target is compiled with the system
# headers (standard library, Qt, GoogleTest) the target can reach already parsed.
# A target gets only the headers of the libraries it compiles against, so a
# library that links no widgets still cannot use one. Targets that compile
# against the same libraries share one header, built once by a small holder
# target with exactly their flags. Off by default: with GCC the sanitized
# debug build's headers come to about 200 MB, and loading one costs a file
# more CPU time than parsing the headers it saves; clang (scripts/fuzz) reads
# only what a file uses.
option(MARLPINE_PCH "Precompile the standard, Qt and GoogleTest headers" OFF)

set(MARLPINE_PCH_HEADERS_STD
  <algorithm> <atomic> <cstdint> <cstdio> <cstdlib> <cstring> <deque> <functional> <list> <map>
  <memory> <mutex> <set> <string> <thread> <unordered_map> <utility> <vector>)
set(MARLPINE_PCH_HEADERS_Qt5::Core
  <QtGlobal> <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QElapsedTimer> <QFile>
  <QFileInfo> <QHash> <QList> <QMap> <QObject> <QPointer> <QSet> <QString> <QStringList>
  <QTemporaryDir> <QTimer> <QUrl> <QVariant> <QVector> <QtEndian>)
set(MARLPINE_PCH_HEADERS_Qt5::Network <QAbstractSocket> <QHostAddress> <QTcpServer> <QTcpSocket>)
set(MARLPINE_PCH_HEADERS_Qt5::Gui <QColor> <QFont> <QIcon> <QImage> <QPainter> <QPixmap>)
set(MARLPINE_PCH_HEADERS_Qt5::Widgets
  <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QDialogButtonBox> <QHBoxLayout>
  <QHeaderView> <QLabel> <QLineEdit> <QListWidget> <QMainWindow> <QMenu> <QMessageBox>
  <QPlainTextEdit> <QPushButton> <QTabWidget> <QTextBrowser> <QTreeWidget> <QVBoxLayout> <QWidget>)
set(MARLPINE_PCH_HEADERS_Qt5::Test <QSignalSpy> <QTest>)
set(MARLPINE_PCH_HEADERS_GTest::gtest <gtest/gtest.h>)
set(MARLPINE_PCH_HEADERS_GTest::gmock <gmock/gmock.h>)
set(MARLPINE_PCH_LIBRARIES Qt5::Core Qt5::Network Qt5::Gui Qt5::Widgets Qt5::Test GTest::gtest GTest::gmock)

# Adds to <out> the libraries among MARLPINE_PCH_LIBRARIES whose headers
# <target> compiles against: its own link libraries and, through them, what
# each passes on to its users (not what a library links only privately).
function(_marlpine_pch_reach target out)
  set(seen "")
  set(found "")
  get_target_property(queue ${target} LINK_LIBRARIES)
  if(NOT queue)
    set(queue "")
  endif()
  while(queue)
    list(POP_FRONT queue lib)
    if(lib MATCHES "^\\$<LINK_ONLY:" OR lib MATCHES "^-" OR lib IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${lib})
    # A library found only in a subdirectory is not known here: its headers
    # stay out of the shared precompiled header.
    if(lib IN_LIST MARLPINE_PCH_LIBRARIES AND TARGET ${lib})
      list(APPEND found ${lib})
    endif()
    if(TARGET ${lib})
      get_target_property(aliased ${lib} ALIASED_TARGET)
      if(aliased)
        list(APPEND queue ${aliased})
      endif()
      get_target_property(next ${lib} INTERFACE_LINK_LIBRARIES)
      if(next)
        list(APPEND queue ${next})
      endif()
    endif()
  endwhile()
  set(ordered "")
  foreach(lib IN LISTS MARLPINE_PCH_LIBRARIES)
    if(lib IN_LIST found)
      list(APPEND ordered ${lib})
    endif()
  endforeach()
  set(${out} ${ordered} PARENT_SCOPE)
endfunction()

function(_marlpine_pch_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _marlpine_pch_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Called once, after every target of the tree is defined.
function(marlpine_precompile_headers)
  if(NOT MARLPINE_PCH)
    return()
  endif()
  _marlpine_pch_targets(${PROJECT_SOURCE_DIR} targets)
  set(holders "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    if(NOT sources MATCHES "\\.cpp(;|$)")
      continue()
    endif()
    # A target compiled with flags of its own (the fuzz leak probe's
    # libFuzzer instrumentation) cannot use headers compiled without them.
    get_target_property(off ${target} DISABLE_PRECOMPILE_HEADERS)
    if(off)
      continue()
    endif()
    _marlpine_pch_reach(${target} libs)
    string(REGEX REPLACE "[^A-Za-z0-9]+" "_" key "marlpine_pch_${libs}")
    if(NOT key IN_LIST holders)
      list(APPEND holders ${key})
      set(headers ${MARLPINE_PCH_HEADERS_STD})
      foreach(lib IN LISTS libs)
        list(APPEND headers ${MARLPINE_PCH_HEADERS_${lib}})
      endforeach()
      add_library(${key} STATIC ${PROJECT_SOURCE_DIR}/cmake/pchholder.cpp)
      target_link_libraries(${key} PRIVATE ${libs})
      set_target_properties(${key} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF UNITY_BUILD OFF
        ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/pch)
      target_precompile_headers(${key} PRIVATE ${headers})
    endif()
    target_precompile_headers(${target} REUSE_FROM ${key})
  endforeach()
endfunction()

# Unity builds (-DCMAKE_UNITY_BUILD=ON, as scripts/test builds) compile the
# sources of a target a few at a time as one file, which saves parsing the same
# headers again for each. A source that defines a file-local name another
# source of its target also defines cannot share a file with it: it is listed
# here (by its path from the source root) and compiled on its own. Giving the
# name a name of its own is cheaper; none is listed now.
set(MARLPINE_UNITY_ALONE)

# Called once, after every target of the tree is defined.
function(marlpine_unity_exclusions)
  if(NOT CMAKE_UNITY_BUILD)
    return()
  endif()
  set(alone "")
  foreach(path IN LISTS MARLPINE_UNITY_ALONE)
    list(APPEND alone ${PROJECT_SOURCE_DIR}/${path})
  endforeach()
  _marlpine_pch_targets(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(sources ${target} SOURCES)
    if(NOT sources)
      continue()
    endif()
    get_target_property(dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
      get_filename_component(full ${source} ABSOLUTE BASE_DIR ${dir})
      if(full IN_LIST alone)
        set_source_files_properties(${full} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endforeach()
endfunction()
