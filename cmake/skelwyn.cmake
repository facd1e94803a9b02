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

# skelwyn_test(<name> SOURCES <files>... [DEPS <targets>...] [DATA])
# A GoogleTest executable registered with CTest, one CTest test per GoogleTest
# test. The list is made when ctest starts, and again only once the executable
# is rebuilt; with DATA (tests made from the files of a test data folder) it is
# made at every ctest run, so that a data file added or removed since the build
# is seen. A listed test that no longer exists runs nothing: it fails.
function(skelwyn_test name)
  cmake_parse_arguments(arg "DATA" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_DEPS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE SKELWYN_TESTDATA_DIR="${CMAKE_SOURCE_DIR}/testdata"
                                             SKELWYN_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(arg_DATA)
    # GoogleTest's include lists the tests again when its list file is missing:
    # this include, read just before it, removes the list.
    set(list_base "${CMAKE_CURRENT_BINARY_DIR}/${name}[1]")
    set(forget "${CMAKE_CURRENT_BINARY_DIR}/${name}_forget_test_list.cmake")
    file(WRITE "${forget}" "file(REMOVE [==[${list_base}_tests.cmake]==])\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${forget}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES FAIL_REGULAR_EXPRESSION "Running 0 tests")
  if(arg_DATA)
    get_property(includes DIRECTORY PROPERTY TEST_INCLUDE_FILES)
    list(POP_BACK includes last)
    if(NOT last STREQUAL "${list_base}_include.cmake")
      message(FATAL_ERROR "${name}: GoogleTest's list is not ${list_base}_tests.cmake; "
                          "its tests could not be listed afresh at every ctest run")
    endif()
  endif()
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
