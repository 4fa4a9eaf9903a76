# add_project_test(NAME SOURCES <files...> LIBRARIES <targets...> [TIMEOUT <seconds>] [LABELS <labels...>])
# One GoogleTest executable; its tests are registered with CTest one by one. The shared test main
# selects SDL's dummy video driver, so in-process tests never need a display.
include(GoogleTest)

function(add_project_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBRARIES;LABELS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} test_support project_options)
  set(properties TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${PROJECT_TEST_ENVIRONMENT}")
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()
