# quorvels_library(NAME SOURCES... [DEPS ...]): a static library of one subsystem.
function(quorvels_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# quorvels_test(NAME SOURCES... DEPS ... [GUI] [POINTER] [OWN_DISPLAY] [TIMEOUT seconds] [LABELS ...]): one
# GoogleTest binary.
# GUI tests start the toolkit through tests/support and need a display.
# POINTER tests drive the real pointer (wxUIActionSimulator) and run alone.
# OWN_DISPLAY tests run on an X server of their own (tests/support/own_display.sh), where no other test's
# window covers theirs and no other test moves their pointer: those that count paints, and pointer tests
# that need not run alone.
# Each binary is one CTest entry that runs all its cases in one process: a toolkit start costs
# seconds on a loaded machine, and even a plain test process costs more to start under ctest than
# most cases take. TIMEOUT (default 300) is the limit of the whole binary. Pick cases with
# GTEST_FILTER, e.g. GTEST_FILTER='FrameTest.*' ctest -R app_frame_test.
function(quorvels_test name)
  cmake_parse_arguments(ARG "GUI;POINTER;OWN_DISPLAY" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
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
  if(ARG_OWN_DISPLAY)
    add_test(NAME ${name} COMMAND bash ${PROJECT_SOURCE_DIR}/tests/support/own_display.sh $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  if(labels)
    set_tests_properties(${name} PROPERTIES LABELS "${labels}")
  endif()
  # Tests that move the shared display's real pointer run alone: another
  # binary's window mapped on top would take their clicks.
  if(ARG_POINTER AND NOT ARG_OWN_DISPLAY)
    set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
  endif()
endfunction()
