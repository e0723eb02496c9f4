# Helpers shared by every folder.

# orvane_test(NAME <name> SOURCES <files...> LIBS <targets...> [GUI] [PLATFORM <qpa>])
# A GoogleTest executable registered with CTest. GUI tests get a QApplication
# from the shared test main and run on Qt's offscreen platform, or on PLATFORM
# (offscreen with a configuration of screens, say).
function(orvane_test)
  cmake_parse_arguments(T "GUI" "NAME;PLATFORM" "SOURCES;LIBS" ${ARGN})
  if(NOT T_PLATFORM)
    set(T_PLATFORM offscreen)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  if(T_GUI)
    set(support orvane_test_support_gui)
  else()
    set(support orvane_test_support_core)
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} ${support} GTest::gtest Qt6::Test)
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # One variable only: a list here would reach CTest as separate property names.
  # The sanitizer options come from test.sh, so the program started by the
  # end-to-end tests gets them too.
  target_compile_definitions(${T_NAME} PRIVATE ORVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=${T_PLATFORM}" TIMEOUT 300)
endfunction()

# orvane_bench(NAME <name> SOURCES <files...> LIBS <targets...>)
function(orvane_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark)
  set_target_properties(${B_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# orvane_install_library(<target>)
# Installs a shared library into the components' folder. Its run path is that folder:
# the loader searches a program's run path for the program's own needs only, so a
# library that needs a neighbour must find it itself.
function(orvane_install_library target)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
  install(TARGETS ${target} LIBRARY DESTINATION ${ORVANE_INSTALL_PRIVATE_LIBDIR})
endfunction()
