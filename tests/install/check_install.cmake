# cmake -DBUILD_TREE=... -DPREFIX=... -DPROGRAMS=a,b,c -P check_install.cmake
# Installs BUILD_TREE into a fresh PREFIX and compares PREFIX/bin with PROGRAMS, each executable.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_TREE} --prefix ${PREFIX}
  RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install ${BUILD_TREE} --prefix ${PREFIX} failed: ${status}")
endif()

string(REPLACE "," ";" expected "${PROGRAMS}")
file(GLOB installed RELATIVE ${PREFIX}/bin ${PREFIX}/bin/*)
list(SORT installed)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "PREFIX/bin holds [${installed}], expected [${expected}]")
endif()
foreach(program ${expected})
  execute_process(COMMAND test -x ${PREFIX}/bin/${program} RESULT_VARIABLE not_executable)
  if(not_executable)
    message(FATAL_ERROR "${PREFIX}/bin/${program} is not executable")
  endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
message(STATUS "PREFIX/bin holds exactly: ${installed}")
