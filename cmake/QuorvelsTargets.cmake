# quorvels_library(NAME SOURCES... [DEPS ...]): a static library of one subsystem.
function(quorvels_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# quorvels_test(NAME SOURCES... DEPS ... [GUI] [LABELS ...]): one GoogleTest binary.
# GUI tests start the toolkit through tests/support and need a display.
function(quorvels_test name)
  cmake_parse_arguments(ARG "GUI" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} quorvels_test_support_gui)
  else()
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} quorvels_test_support)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set(labels ${ARG_LABELS})
  if(ARG_GUI)
    list(APPEND labels gui)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "${labels}")
endfunction()
