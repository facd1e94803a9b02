# skelwyn_library(<name> [DEPS <targets>...])
# A static library of the *.cpp files in the calling directory (not below it).
function(skelwyn_library name)
  cmake_parse_arguments(arg "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  add_library(${name} STATIC ${sources})
  if(NOT sources)
    target_sources(${name} PRIVATE "${CMAKE_SOURCE_DIR}/cmake/empty.cpp")
  endif()
  if(arg_DEPS)
    target_link_libraries(${name} PUBLIC ${arg_DEPS})
  endif()
endfunction()

# skelwyn_test(<name> SOURCES <files>... [DEPS <targets>...])
# A GoogleTest executable registered with CTest.
function(skelwyn_test name)
  cmake_parse_arguments(arg "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_DEPS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE SKELWYN_TESTDATA_DIR="${CMAKE_SOURCE_DIR}/testdata"
                                             SKELWYN_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 900)
endfunction()

# skelwyn_bench(<name> SOURCES <files>... [DEPS <targets>...])
# A benchmark program; built by the `benchmarks` target, not by default.
function(skelwyn_bench name)
  cmake_parse_arguments(arg "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} EXCLUDE_FROM_ALL ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_DEPS})
  target_compile_definitions(${name} PRIVATE SKELWYN_TESTDATA_DIR="${CMAKE_SOURCE_DIR}/testdata"
                                             SKELWYN_BINARY_DIR="${CMAKE_BINARY_DIR}")
  add_dependencies(benchmarks ${name})
endfunction()
