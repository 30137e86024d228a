# q7_header_dir(<target> <variable>)
#
# Headers are included by their path from the repository root, but no target
# sees the whole tree: each gets a folder of its own in the build tree holding
# links to the headers of its source folder only (not of nested folders, which
# are modules of their own), at the same relative path. <variable> receives
# that folder, which the target exports as its include directory; a target
# then sees its own headers and those of the libraries it links, and an
# include of anything undeclared fails to compile.
function(q7_header_dir target out_var)
  set(dir ${CMAKE_BINARY_DIR}/include/${target})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  # Made afresh at each configure so that a deleted or moved header goes.
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir}/${folder})
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(header IN LISTS headers)
    get_filename_component(name ${header} NAME)
    file(CREATE_LINK ${header} ${dir}/${folder}/${name} SYMBOLIC)
  endforeach()
  set(${out_var} ${dir} PARENT_SCOPE)
endfunction()

# q7_test_pch()
#
# Every test file parses the GoogleTest headers, which cost more than most test
# files themselves. One precompiled header of them (and of the standard headers
# most tests include) is built once per configuration and reused by every test
# executable through q7_use_test_pch.
function(q7_test_pch)
  file(WRITE ${CMAKE_BINARY_DIR}/q7_test_pch.cpp "// precompiled test headers\n")
  add_library(q7_test_pch OBJECT ${CMAKE_BINARY_DIR}/q7_test_pch.cpp)
  target_link_libraries(q7_test_pch PRIVATE GTest::gtest Boost::context)
  target_precompile_headers(q7_test_pch PRIVATE
    <gtest/gtest.h> <algorithm> <cstdint> <cstring> <functional> <map> <memory> <set> <string>
    <vector>)
endfunction()

function(q7_use_test_pch target)
  target_precompile_headers(${target} REUSE_FROM q7_test_pch)
endfunction()

# q7_add_gtests(<test executable> <environment list>)
#
# Links GoogleTest's main and the shared precompiled header into a test
# executable and registers it with CTest, run with the given environment.
# With Q7_TEST_PROCESS_PER_CASE (the default) CTest runs each case as a process
# of its own, found by listing the executable before the run, so every case
# starts from a fresh process. Without it CTest runs each executable once,
# all its cases in one process (so they also show they leave nothing behind
# that the next case trips on); GoogleTest writes each executable's results
# to <build>/gtest-results/<executable>.xml, where ./test.sh counts the cases.
# Under the sanitizers loading an executable costs far more than most cases.
function(q7_add_gtests exe environment)
  target_link_libraries(${exe} PRIVATE GTest::gtest_main)
  q7_use_test_pch(${exe})
  if(Q7_TEST_PROCESS_PER_CASE)
    # The environment goes through `env` as the tests' launcher: a list given to
    # gtest_discover_tests as PROPERTIES ENVIRONMENT keeps only its first entry.
    set_target_properties(${exe} PROPERTIES CROSSCOMPILING_EMULATOR "env;${environment}")
    gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
  else()
    add_test(NAME ${exe} COMMAND ${exe})
    set_tests_properties(${exe} PROPERTIES
      ENVIRONMENT "${environment};GTEST_OUTPUT=xml:${CMAKE_BINARY_DIR}/gtest-results/"
      LABELS whole-executable
      TIMEOUT 3000)
  endif()
endfunction()

# q7_module(<target> [DEPS <libraries>...] [TEST_DEPS <libraries>...])
#
# One static library per subsystem folder: every *.cpp of the calling folder
# that is not a *_test.cpp goes into <target>; every *_test.cpp goes into the
# test executable <target>_tests, whose cases CTest discovers one by one.
# Files are globbed so a new source needs no edit here, only a re-run of CMake.
# DEPS are the libraries <target> includes and links, passed on to whatever
# links <target>; TEST_DEPS are those its tests use besides.
function(q7_module target)
  cmake_parse_arguments(Q7M "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB all_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(lib_sources)
  set(test_sources)
  foreach(src IN LISTS all_sources)
    if(src MATCHES "_test\\.cpp$")
      list(APPEND test_sources ${src})
    else()
      list(APPEND lib_sources ${src})
    endif()
  endforeach()

  q7_header_dir(${target} header_dir)
  if(lib_sources)
    add_library(${target} STATIC ${lib_sources})
    target_include_directories(${target} PUBLIC ${header_dir})
    target_link_libraries(${target} PUBLIC ${Q7M_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${header_dir})
    target_link_libraries(${target} INTERFACE ${Q7M_DEPS})
  endif()

  if(Q7_BUILD_TESTS AND test_sources)
    add_executable(${target}_tests ${test_sources})
    target_link_libraries(${target}_tests PRIVATE ${target} ${Q7M_TEST_DEPS} GTest::gtest GTest::gmock)
    # Tests run with fixed time zone and locale so dates and numbers print the same everywhere.
    q7_add_gtests(${target}_tests
      "TZ=UTC;LC_ALL=C;Q7_SOURCE_DIR=${PROJECT_SOURCE_DIR};Q7_RESOURCE_FILE=${PROJECT_BINARY_DIR}/resources/Q7Server.rsrc;Q7_FRAMEWORK_RESOURCE_FILE=${PROJECT_BINARY_DIR}/resources/Q7Framework.rsrc")
  endif()
endfunction()
