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
    target_link_libraries(${target}_tests PRIVATE ${target} ${Q7M_TEST_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    # Tests run with fixed time zone and locale so dates and numbers print the same everywhere.
    # The environment goes through `env` as the tests' launcher: a list given to
    # gtest_discover_tests as PROPERTIES ENVIRONMENT keeps only its first entry.
    set_target_properties(${target}_tests PROPERTIES CROSSCOMPILING_EMULATOR
      "env;TZ=UTC;LC_ALL=C;Q7_SOURCE_DIR=${PROJECT_SOURCE_DIR};Q7_RESOURCE_FILE=${PROJECT_BINARY_DIR}/resources/Q7Server.rsrc;Q7_FRAMEWORK_RESOURCE_FILE=${PROJECT_BINARY_DIR}/resources/Q7Framework.rsrc")
    gtest_discover_tests(${target}_tests
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
