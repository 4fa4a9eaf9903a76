# cmake -DBUILD_TREE=... -DPREFIX=... -DEXAMPLE=... -DWORK=... -DCXX=... -DCXX_FLAGS=... -DLINKER_FLAGS=...
#       -DGENERATOR=... -P check_package.cmake
# Installs BUILD_TREE into a fresh PREFIX, then builds the example against it twice (the CMake package,
# pkg-config) with the build tree's compiler and flags (a sanitizer build's libraries need its runtime)
# and runs each: it must count the patch's 250 rhombi and write its picture.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "${command} failed (${status}):\n${output}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

function(check_example program picture)
  file(REMOVE ${picture})
  run(${program} ${picture})
  # Ten lines of five families: 100 rhombi for each of the ten pairs, five of them at 36 degrees.
  if(NOT output MATCHES "^rhombi 1000 thin 500 singular points 0\n")
    message(FATAL_ERROR "${program} printed:\n${output}")
  endif()
  file(READ ${picture} signature LIMIT 8 HEX)
  if(NOT signature STREQUAL "89504e470d0a1a0a")
    message(FATAL_ERROR "${picture} is no PNG file")
  endif()
endfunction()

file(REMOVE_RECURSE ${PREFIX} ${WORK})
run(${CMAKE_COMMAND} --install ${BUILD_TREE} --prefix ${PREFIX} --component library)
foreach(header tiling tiling_params tiling_draw multigrid_version)
  if(NOT EXISTS ${PREFIX}/include/tiling/${header}.h)
    message(FATAL_ERROR "${PREFIX}/include/tiling/${header}.h not installed")
  endif()
endforeach()
file(GLOB_RECURSE private_headers ${PREFIX}/include/*plan.h ${PREFIX}/include/*writers.h
  ${PREFIX}/include/*raster.h ${PREFIX}/include/*atomic_output.h ${PREFIX}/include/*piece_packing.h)
if(private_headers)
  message(FATAL_ERROR "private headers installed: ${private_headers}")
endif()

run(${CMAKE_COMMAND} -S ${EXAMPLE} -B ${WORK}/cmake -G ${GENERATOR} -DCMAKE_PREFIX_PATH=${PREFIX}
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
  "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK}/cmake)
check_example(${WORK}/cmake/penrose_patch ${WORK}/cmake.png)

file(GLOB_RECURSE pc_file ${PREFIX}/*/multigrid.pc)
get_filename_component(pc_folder "${pc_file}" DIRECTORY)
set(ENV{PKG_CONFIG_PATH} ${pc_folder})
run(pkg-config --cflags --libs multigrid)
string(STRIP "${output}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
separate_arguments(cxx_flags UNIX_COMMAND "${CXX_FLAGS} ${LINKER_FLAGS}")
run(${CXX} -std=c++20 -O1 ${cxx_flags} ${EXAMPLE}/penrose_patch.cpp -o ${WORK}/pkg-config-example ${flags})
check_example(${WORK}/pkg-config-example ${WORK}/pkg-config.png)
file(REMOVE_RECURSE ${PREFIX} ${WORK})
message(STATUS "the example builds and runs against ${PREFIX} through find_package and pkg-config")
