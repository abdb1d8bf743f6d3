# Project-wide compile settings and the helper that registers a test executable.

add_compile_options(-Wall -Wextra -Wpedantic -Wno-unused-parameter)
add_compile_definitions(
  QT_NO_FOREACH
  QT_DISABLE_DEPRECATED_BEFORE=0x050F00
  MARLPINE_DEFAULT_SERVER_HOST="${MARLPINE_SERVER_HOST}"
  MARLPINE_DEFAULT_WEB_HOST="${MARLPINE_WEB_HOST}")

if(MARLPINE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(MARLPINE_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()



# The test executables labelled "threads", built alone for the ThreadSanitizer run.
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
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()
