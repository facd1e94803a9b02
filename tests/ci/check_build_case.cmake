# One case of CI's build check: makes a fake build folder in WORK, runs CHECKER
# on it for COMPILER, and expects it to pass (EXPECT empty) or to fail with
# EXPECT in its only fault line. See CMakeLists.txt for the settings.
cmake_minimum_required(VERSION 3.25)

foreach(setting CXX_ID C_ID)
  if(NOT DEFINED ${setting})
    set(${setting} "${COMPILER}")
  endif()
endforeach()
if(NOT DEFINED FLAGS)
  set(FLAGS "-Wall -Wextra -Werror")
endif()
if(NOT DEFINED SECOND_FLAGS)
  set(SECOND_FLAGS "${FLAGS}")
endif()
if(NOT DEFINED DART_TIMEOUT)
  set(DART_TIMEOUT 120)
endif()
if(NOT DEFINED TEST_TIMEOUT)
  set(TEST_TIMEOUT 300) # at the limit, which is allowed
endif()

file(REMOVE_RECURSE "${WORK}")
set(build "${WORK}/build")

string(REPLACE "." ";" version "${CMAKE_VERSION}")
list(GET version 0 major)
list(GET version 1 minor)
list(GET version 2 patch)
file(WRITE "${build}/CMakeCache.txt" "CMAKE_CACHE_MAJOR_VERSION:INTERNAL=${major}\n"
                                     "CMAKE_CACHE_MINOR_VERSION:INTERNAL=${minor}\n"
                                     "CMAKE_CACHE_PATCH_VERSION:INTERNAL=${patch}\n")
set(platform "${build}/CMakeFiles/${major}.${minor}.${patch}")
file(WRITE "${platform}/CMakeCXXCompiler.cmake" "set(CMAKE_CXX_COMPILER \"/usr/bin/c++\")\n"
                                                "set(CMAKE_CXX_COMPILER_ID \"${CXX_ID}\")\n")
file(WRITE "${platform}/CMakeCCompiler.cmake" "set(CMAKE_C_COMPILER \"/usr/bin/cc\")\n"
                                              "set(CMAKE_C_COMPILER_ID \"${C_ID}\")\n")

file(WRITE "${build}/compile_commands.json" "[
{
  \"directory\": \"${build}\",
  \"command\": \"/usr/bin/c++ -I${WORK} ${FLAGS} -DNAME=\\\"a\\\" -o a.o -c ${WORK}/a.cpp\",
  \"file\": \"${WORK}/a.cpp\"
},
{
  \"directory\": \"${build}\",
  \"command\": \"/usr/bin/cc -I${WORK} ${SECOND_FLAGS} -o b.o -c ${WORK}/b.c\",
  \"file\": \"${WORK}/b.c\"
}
]
")

if(NOT DART_TIMEOUT STREQUAL "none")
  file(WRITE "${build}/DartConfiguration.tcl" "# TimeOut is the amount of time in seconds\n"
                                              "TimeOut: ${DART_TIMEOUT}\n")
endif()

if(NO_TESTS)
  file(WRITE "${build}/CTestTestfile.cmake" "")
else()
  file(WRITE "${build}/CTestTestfile.cmake"
       "add_test(a \"${CMAKE_COMMAND}\" -E true)\n"
       "add_test(b \"${CMAKE_COMMAND}\" -E true)\n"
       "set_tests_properties(b PROPERTIES TIMEOUT ${TEST_TIMEOUT})\n"
       "add_test(c \"${CMAKE_COMMAND}\" -E true)\n"
       # The word alone, as a label, is no time limit.
       "set_tests_properties(c PROPERTIES TIMEOUT 60 LABELS TIMEOUT)\n")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" "-DBUILD=${build}" "-DCOMPILER=${COMPILER}" -P "${CHECKER}"
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX MATCHALL "(^|\n)ci check: [^\n]*" lines "${err}")
list(LENGTH lines count)

set(problem "")
if(EXPECT STREQUAL "")
  string(FIND "${out}" "ci check: ${build}: ${COMPILER}, warnings as errors" passed)
  if(NOT result EQUAL 0 OR count GREATER 0 OR passed LESS 0)
    set(problem "expected the check to pass")
  endif()
elseif(result EQUAL 0)
  set(problem "expected the check to fail")
elseif(NOT count EQUAL 1)
  set(problem "expected one fault line, got ${count}")
else()
  string(STRIP "${lines}" line)
  string(FIND "${line}" "ci check: ${build}: " at)
  string(FIND "${line}" "${EXPECT}" found)
  if(NOT at EQUAL 0 OR found LESS 0)
    set(problem "expected the fault line to name the folder and say: ${EXPECT}")
  endif()
endif()
if(problem)
  message(FATAL_ERROR "${problem} (exit ${result})\nstdout:\n${out}\nstderr:\n${err}")
endif()
file(REMOVE_RECURSE "${WORK}")
