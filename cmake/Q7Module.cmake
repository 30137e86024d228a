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
# executable through q7_use_test_pch; a unity batch of test files parses them
# once per batch otherwise, a tenth of its compile time.
#
# ccache caches the compiles that use it when told to ignore the header's
# time stamps and macros (CMakeLists.txt's compiler launcher tells it); the
# header records no time stamp and is checked by its content, which is the
# same in every clone.
function(q7_test_pch)
  file(WRITE ${CMAKE_BINARY_DIR}/q7_test_pch.cpp "// precompiled test headers\n")
  add_library(q7_test_pch OBJECT ${CMAKE_BINARY_DIR}/q7_test_pch.cpp)
  target_link_libraries(q7_test_pch PRIVATE GTest::gtest Boost::context)
  target_precompile_headers(q7_test_pch PRIVATE
    <gtest/gtest.h> <algorithm> <cstdint> <cstdlib> <cstring> <filesystem> <fstream> <functional>
    <map> <memory> <set> <string> <vector>)
  # The header is compiled with the flags of the test files that reuse it.
  q7_test_driver_flags(q7_test_pch)
  target_compile_options(q7_test_pch PRIVATE -pthread)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(q7_test_pch PRIVATE -Xclang -fno-pch-timestamp)
  endif()
endfunction()

function(q7_use_test_pch target)
  if(NOT TARGET q7_test_pch)
    return()
  endif()
  target_precompile_headers(${target} REUSE_FROM q7_test_pch)
  # Some test programs get -pthread from the libraries they link (through
  # pkg-config), others do not; the header must be compiled alike for all.
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-pthread>)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${target} PRIVATE -fpch-validate-input-files-content)
  endif()
endfunction()

# The compile flags of a test program's own files.
function(q7_test_driver_flags target)
  if(Q7_FUZZ)
    # The fuzzers need coverage of the libraries only; without it the test
    # files compile a quarter faster.
    target_compile_options(${target} PRIVATE -fno-sanitize=fuzzer-no-link)
  endif()
  q7_uninstrumented_driver(${target})
endfunction()

# Test programs and benchmarks are drivers: the sanitizers watch the
# libraries they call (instrumented, and linked with the sanitizers' runtime
# all the same), not the drivers' own code, whose instrumentation would cost a
# third of their compile time, the larger part of an instrumented build. An
# inline function or template instantiated in both may keep the driver's
# uninstrumented copy in a test program; the server and the tools keep every
# check.
#
# Nor do they carry line tables there (-g0, a seventh of their compile time):
# a failing assertion names its own file and line, and a sanitizer's report
# names the library's lines where it found the fault and the driver's
# functions that called it.
function(q7_uninstrumented_driver target)
  if(Q7_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=address,undefined -g0)
  endif()
  q7_driver_gcc_flow_warnings(${target})
endfunction()

# --- lsanweb: the sanitizers' defaults of the programs that load modules ---
# cmake/SanitizerDefaults.cpp says which and why; only the sanitizer build
# carries them. Its copy in the build tree stays out of the unity batches,
# as the generated environment files do, so no program's batches change.
function(q7_sanitizer_defaults target)
  if(Q7_SANITIZE)
    set(copy ${CMAKE_BINARY_DIR}/SanitizerDefaults.cpp)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/SanitizerDefaults.cpp ${copy} COPYONLY)
    target_sources(${target} PRIVATE ${copy})
  endif()
endfunction()
# --- end lsanweb ---

# gcc 12's flow warnings (array bounds, string overflows and overlaps) fire,
# once optimised, inside the standard library's string and vector code that a
# driver's test data inlines: every one that a Release build of the tests
# printed lay in /usr/include, reached from code that builds strings and byte
# vectors. The libraries keep them; the drivers' real overruns are caught at
# run time by the instrumented build, which runs these same drivers.
function(q7_driver_gcc_flow_warnings target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-Wno-array-bounds
      -Wno-stringop-overflow -Wno-stringop-overread -Wno-restrict>)
  endif()
endfunction()

# q7_add_gtests(<test executable> <environment list> [SHARDS <n>])
#
# Links GoogleTest's main and the shared precompiled header into a test
# executable and registers it with CTest, run with the given environment.
# With Q7_TEST_PROCESS_PER_CASE (the default) CTest runs each case as a process
# of its own, found by listing the executable before the run, so every case
# starts from a fresh process. Without it (what ./test.sh builds) CTest runs
# the executable whole, its cases split into shards that run side by side,
# each shard one process running its cases in a shuffled order (so a case
# that leaves something behind that another trips on shows up, and the seed
# that GoogleTest prints orders them again). Under the sanitizers loading an
# executable costs far more than most cases. GoogleTest writes each shard's
# results to <build>/gtest-results/, where ./test.sh counts the cases.
#
# SHARDS defaults to one shard for every six test files (eight at the most):
# cases cost about alike across the files of a program. A program whose few
# files hold long cases names its own count.
#
# BY_SUITE keeps each suite's cases in one shard (GoogleTest's own sharding
# deals the cases out one by one, so a suite whose cases share one server
# would start it in every shard): the suites of the TEST and TEST_F lines of
# the program's test files are dealt to the shards, most cases first, each
# to the shard with the fewest; the last shard runs whatever the others do
# not, so a suite these lines miss still runs once. Cases cost alike only
# roughly (a suite that starts a server costs many of the others), so a
# program may keep its suites' measured seconds beside its CMakeLists.txt in
# <exe>.suite-seconds (lines "<suite> <seconds>", written by
# scripts/suite-seconds from a run's results): the suites are then dealt by
# those seconds, a suite the file misses by its cases at the file's mean
# seconds a case, and each shard tells CTest its cost, so the long shards
# start first and no long one is left for the end of a run.
function(q7_add_gtests exe environment)
  cmake_parse_arguments(Q7G "BY_SUITE" "SHARDS" "" ${ARGN})
  target_link_libraries(${exe} PRIVATE GTest::gtest_main)
  # --- lsanweb: sanitizer defaults ---
  q7_sanitizer_defaults(${exe})
  # --- end lsanweb ---
  # The same environment is the program's own default, so that it runs alike
  # by hand, under a debugger or from a script: what the caller sets wins.
  set(assignments "")
  foreach(entry ${environment})
    string(FIND "${entry}" "=" at)
    string(SUBSTRING "${entry}" 0 ${at} key)
    math(EXPR from "${at} + 1")
    string(SUBSTRING "${entry}" ${from} -1 value)
    string(APPEND assignments "    ::setenv(\"${key}\", \"${value}\", 0);\n")
  endforeach()
  set(defaults ${CMAKE_CURRENT_BINARY_DIR}/${exe}_environment.cpp)
  file(CONFIGURE OUTPUT ${defaults} CONTENT
"// Made by q7_add_gtests: the environment CTest gives ${exe}.
#include <stdlib.h>
#include <time.h>
namespace {
struct DefaultEnvironment {
  DefaultEnvironment() {
${assignments}    ::tzset();
  }
};
const DefaultEnvironment kDefaultEnvironment;
}  // namespace
" @ONLY)
  target_sources(${exe} PRIVATE ${defaults})
  q7_use_test_pch(${exe})
  q7_test_driver_flags(${exe})
  if(Q7_TEST_PROCESS_PER_CASE)
    # The environment goes through `env` as the tests' launcher: a list given to
    # gtest_discover_tests as PROPERTIES ENVIRONMENT keeps only its first entry.
    set_target_properties(${exe} PROPERTIES CROSSCOMPILING_EMULATOR "env;${environment}")
    gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
    return()
  endif()
  set(shards ${Q7G_SHARDS})
  if(NOT shards)
    get_target_property(sources ${exe} SOURCES)
    list(FILTER sources INCLUDE REGEX "_test\\.cpp$")
    list(LENGTH sources files)
    math(EXPR shards "1 + ${files} / 6")
    if(shards GREATER 8)
      set(shards 8)
    endif()
  endif()
  set(results ${CMAKE_BINARY_DIR}/gtest-results)
  math(EXPR last "${shards} - 1")
  if(Q7G_BY_SUITE AND shards GREATER 1)
    _q7_suite_shard_filters(${exe} ${shards})
  endif()
  foreach(shard RANGE ${last})
    # One shard keeps the program's name and runs every case.
    if(shards EQUAL 1)
      set(name ${exe})
      set(sharding "")
    elseif(Q7G_BY_SUITE)
      set(name ${exe}.${shard})
      if(shard EQUAL last)
        set(sharding "GTEST_FILTER=-${q7_suite_filter_others};")
      else()
        set(sharding "GTEST_FILTER=${q7_suite_filter_${shard}};")
      endif()
      set(cost_${name} ${q7_suite_cost_${shard}})
    else()
      set(name ${exe}.${shard})
      set(sharding "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard};")
    endif()
    add_test(NAME ${name} COMMAND ${exe})
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "${environment};GTEST_SHUFFLE=1;${sharding}GTEST_OUTPUT=xml:${results}/${name}.xml"
      LABELS whole-executable
      TIMEOUT 3000)
    if(cost_${name})
      set_tests_properties(${name} PROPERTIES COST ${cost_${name}})
    endif()
  endforeach()
endfunction()

# Sets q7_suite_filter_<n> in the caller for shards 0 to shards - 2 (the
# suites dealt to each, as a GoogleTest filter), q7_suite_filter_others
# (every suite dealt to them) and, with a seconds file, q7_suite_cost_<n>
# (each shard's seconds), for q7_add_gtests's BY_SUITE.
function(_q7_suite_shard_filters exe shards)
  get_target_property(sources ${exe} SOURCES)
  list(FILTER sources INCLUDE REGEX "_test\\.cpp$")
  set(suites "")
  foreach(source ${sources})
    file(STRINGS ${source} lines REGEX "^TEST(_F)?\\([A-Za-z0-9_]+,")
    foreach(line ${lines})
      string(REGEX REPLACE "^TEST(_F)?\\(([A-Za-z0-9_]+),.*" "\\2" suite "${line}")
      if(NOT DEFINED cases_${suite})
        set(cases_${suite} 0)
        list(APPEND suites ${suite})
      endif()
      math(EXPR cases_${suite} "${cases_${suite}} + 1")
    endforeach()
  endforeach()
  # The measured seconds, in tenths: CMake's arithmetic has integers only.
  set(seconds_file ${CMAKE_CURRENT_SOURCE_DIR}/${exe}.suite-seconds)
  set(timed OFF)
  if(EXISTS ${seconds_file})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${seconds_file})
    file(STRINGS ${seconds_file} measured REGEX "^[A-Za-z0-9_]+ [0-9]+(\\.[0-9])?$")
    set(timed_tenths 0)
    set(timed_cases 0)
    foreach(line ${measured})
      string(REGEX REPLACE "^([A-Za-z0-9_]+) .*" "\\1" suite "${line}")
      string(REGEX REPLACE "^[^ ]+ ([0-9]+)\\.?([0-9]?)$" "\\1\\2" tenths "${line}")
      if(NOT line MATCHES "\\.")
        set(tenths "${tenths}0")
      endif()
      string(REGEX REPLACE "^0+([0-9])" "\\1" tenths "${tenths}")
      if(DEFINED cases_${suite})
        set(tenths_${suite} ${tenths})
        math(EXPR timed_tenths "${timed_tenths} + ${tenths}")
        math(EXPR timed_cases "${timed_cases} + ${cases_${suite}}")
        set(timed ON)
      endif()
    endforeach()
    if(timed)
      math(EXPR per_case "${timed_tenths} / ${timed_cases}")
      if(per_case LESS 1)
        set(per_case 1)
      endif()
    endif()
  endif()
  # Heaviest first: "<weight>:<suite>", the weight zero-padded to sort.
  set(entries "")
  foreach(suite ${suites})
    if(timed AND DEFINED tenths_${suite})
      set(weight ${tenths_${suite}})
    elseif(timed)
      math(EXPR weight "${cases_${suite}} * ${per_case}")
    else()
      set(weight ${cases_${suite}})
    endif()
    string(LENGTH "${weight}" digits)
    math(EXPR pad "9 - ${digits}")
    string(REPEAT "0" ${pad} zeros)
    list(APPEND entries "${zeros}${weight}:${suite}")
  endforeach()
  list(SORT entries ORDER DESCENDING)
  math(EXPR last "${shards} - 1")
  foreach(shard RANGE ${last})
    set(load_${shard} 0)
    set(filter_${shard} "")
  endforeach()
  foreach(entry ${entries})
    string(REGEX REPLACE "^0*([0-9]+):.*" "\\1" count "${entry}")
    string(REGEX REPLACE "^[0-9]+:" "" suite "${entry}")
    set(least 0)
    foreach(shard RANGE ${last})
      if(load_${shard} LESS load_${least})
        set(least ${shard})
      endif()
    endforeach()
    math(EXPR load_${least} "${load_${least}} + ${count}")
    list(APPEND filter_${least} "${suite}.*")
  endforeach()
  set(others "")
  math(EXPR before "${last} - 1")
  foreach(shard RANGE ${before})
    list(APPEND others ${filter_${shard}})
    list(JOIN filter_${shard} ":" joined)
    if(joined STREQUAL "")
      set(joined "-*")  # an empty filter would run every case
    endif()
    set(q7_suite_filter_${shard} "${joined}" PARENT_SCOPE)
  endforeach()
  if(timed)
    foreach(shard RANGE ${last})
      math(EXPR cost "(${load_${shard}} + 9) / 10")
      set(q7_suite_cost_${shard} ${cost} PARENT_SCOPE)
    endforeach()
  endif()
  list(JOIN others ":" joined)
  set(q7_suite_filter_others "${joined}" PARENT_SCOPE)
endfunction()

# q7_module(<target> [DEPS <libraries>...] [TEST_DEPS <libraries>...] [SHARDS <n>])
#
# One static library per subsystem folder: every *.cpp of the calling folder
# that is not a *_test.cpp goes into <target>; every *_test.cpp goes into the
# test executable <target>_tests, whose cases CTest discovers one by one.
# Files are globbed so a new source needs no edit here, only a re-run of CMake.
# DEPS are the libraries <target> includes and links, passed on to whatever
# links <target>; TEST_DEPS are those its tests use besides.
function(q7_module target)
  cmake_parse_arguments(Q7M "" "SHARDS" "DEPS;TEST_DEPS" ${ARGN})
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
      "TZ=UTC;LC_ALL=C;Q7_SOURCE_DIR=${PROJECT_SOURCE_DIR};Q7_RESOURCE_FILE=${PROJECT_BINARY_DIR}/resources/Q7Server.rsrc;Q7_FRAMEWORK_RESOURCE_FILE=${PROJECT_BINARY_DIR}/resources/Q7Framework.rsrc"
      SHARDS ${Q7M_SHARDS})
  endif()
endfunction()

# q7_join_folder(<target> <folder>)
#
# Some libraries keep their files in several folders because they are one
# mechanism whose parts call each other (framework/core with framework/system,
# the groups of framework/ui/controls). <folder>, relative to the repository
# root, adds its *.cpp to <target>, its *_test.cpp to <target>_tests and its
# headers to <target>'s include folder at their own path. Call it after
# q7_module(<target>), which remakes that folder.
function(q7_join_folder target folder)
  set(src ${PROJECT_SOURCE_DIR}/${folder})
  file(GLOB sources CONFIGURE_DEPENDS ${src}/*.cpp)
  set(tests ${sources})
  list(FILTER sources EXCLUDE REGEX "_test\\.cpp$")
  list(FILTER tests INCLUDE REGEX "_test\\.cpp$")
  target_sources(${target} PRIVATE ${sources})
  file(GLOB headers CONFIGURE_DEPENDS ${src}/*.h)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/include/${target}/${folder})
  foreach(header IN LISTS headers)
    get_filename_component(name ${header} NAME)
    file(CREATE_LINK ${header} ${CMAKE_BINARY_DIR}/include/${target}/${folder}/${name} SYMBOLIC)
  endforeach()
  if(TARGET ${target}_tests)
    target_sources(${target}_tests PRIVATE ${tests})
  endif()
endfunction()

# Unity builds: each library and each test program compiles its files in
# batches, one translation unit per batch, so the headers and the templates
# its files share (the standard library, GoogleTest, the engine's headers) are
# parsed and instantiated once per batch instead of once per file.
# -DQ7_UNITY_BUILD=OFF compiles file by file, which shows a file that does not
# include what it uses; both ways must build and pass.
#
# The batches are made here rather than by CMake's UNITY_BUILD, whose batch
# files include their sources by absolute path: ccache would then miss in every
# clone in another folder. Ours include them by a path relative to the batch
# file, which is the same in every clone of the checkout.
#
# Files of one target share a batch, so a file-private name (in an anonymous
# namespace, or static) must not be defined by two files of one target: give
# it a file-specific name. A file that cannot do without one goes into
# Q7_UNITY_SKIP (path from the repository root) and compiles alone.
option(Q7_UNITY_BUILD "Compile each target's files in batches" ON)
set(Q7_UNITY_BATCH_SIZE 16 CACHE STRING "Files per unity batch")
# Test files are mostly GoogleTest's macros over the same headers: twice as
# many a batch parse those headers half as often, a quarter of a test
# program's compile time.
set(Q7_UNITY_TEST_BATCH_SIZE 32 CACHE STRING "Files per unity batch of a test program")
set(Q7_UNITY_SKIP
  app/ClientLoginServer_test.cpp
  app/ServerSession.cpp
  app/ServerShutdown.cpp
  app/ShellEngineSeams_test.cpp
  engine/data/DataFile.cpp
  engine/data/DataFileIO.cpp
  engine/data/TableGlobals.cpp
  engine/data/base/BlockBitmap.cpp
  engine/data/cache/CacheJournal.cpp
  engine/data/cache/JournalIdentity_test.cpp
  engine/data/cache/JournalRecovery.cpp
  engine/data/log/LogFileLocation.cpp
  engine/data/log/LogFileSelection.cpp
  engine/data/log/LogFileSelection_test.cpp
  engine/data/log/LogFile_test.cpp
  engine/data/records/RecordRegistrations.cpp
  engine/data/records/RecordStore_test.cpp
  engine/data/records/RelationModes_test.cpp
  engine/index/aggregate/AggregateSelection.cpp
  engine/index/aggregate/DistinctValues.cpp
  engine/index/btree/IndexTable_test.cpp
  engine/index/btree/IndexUpkeep_test.cpp
  engine/index/query/ACVCritArray.cpp
  engine/index/query/QueryByCriteria.cpp
  engine/index/query/QueryByFormula.cpp
  engine/index/query/RelatedCriteria_test.cpp
  engine/index/query/TransactionView_test.cpp
  engine/index/sort/RecordSorter.cpp
  engine/index/sort/SortSelection.cpp
  engine/structure/CPseudoResFile.cpp
  engine/structure/DamagedStructureFile_test.cpp
  engine/structure/DataFileChoice.cpp
  engine/structure/DataFileOpening.cpp
  engine/structure/DataFileTables.cpp
  engine/structure/MenuBarLoading.cpp
  engine/structure/PseudoResources_test.cpp
  engine/structure/Reindexing.cpp
  engine/structure/StructureCrash_test.cpp
  engine/structure/StructureWriteBackCrash_test.cpp
  framework/core/CUniString.cpp
  framework/core/ScalarValues_test.cpp
  framework/core/StringNumbers.cpp
  framework/core/VArray_test.cpp
  framework/core/VDate.cpp
  framework/system/DateTimeText.cpp
  framework/system/DateTimeText_test.cpp
  framework/system/HostInformation_test.cpp
  framework/system/Int64Words_test.cpp
  framework/system/PStrings.cpp
  framework/system/PStrings_test.cpp
  framework/system/ProgramNames_test.cpp
  framework/system/RealFunctions_test.cpp
  framework/system/SortOrder_test.cpp
  framework/system/StringLists_test.cpp
  framework/system/VDesignResFile_test.cpp
  framework/system/VEngine.cpp
  framework/system/VEngineLanguage_test.cpp
  framework/system/VEngineValues_test.cpp
  framework/system/VEngine_test.cpp
  framework/system/VMacResFile_test.cpp
  framework/system/VStreamVIT_test.cpp
  framework/system/VSystemFileTypeMap_test.cpp
  framework/system/X80Conversions_test.cpp
  importexport/ImportExportFileTypes.cpp
  language/core/LineInterpreter_test.cpp
  platform/Fiber.cpp
  platform/Files.cpp
  platform/Memory.cpp
  platform/Resources_test.cpp
  platform/draw/Fonts.cpp
  platform/ui/Appearance.cpp
  platform/ui/Menus.cpp
  shell/CacheMemory.cpp
  shell/FormulaFilter_test.cpp
  shell/InitApplication.cpp
  shell/ProcessEnding_test.cpp
  shell/ProcessEvents.cpp
  shell/ProcessTable.cpp
  shell/Progress_test.cpp
  shell/QuitApplication_test.cpp
  shell/Scheduler.cpp
  shell/WindowServices.cpp
  shell/ui/EventRouting.cpp
  shell/ui/ExternalWindows.cpp
  shell/ui/GraphWindows.cpp
  shell/ui/Help.cpp
  shell/ui/WindowList.cpp
)

function(q7_unity_target target)
  get_target_property(type ${target} TYPE)
  if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$")
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(batched)
  set(kept)
  foreach(src IN LISTS sources)
    if(NOT IS_ABSOLUTE "${src}")
      set(src ${source_dir}/${src})
    endif()
    file(RELATIVE_PATH from_root ${PROJECT_SOURCE_DIR} ${src})
    string(FIND "${src}" "${CMAKE_BINARY_DIR}/" in_build)
    if(src MATCHES "\\.cpp$" AND NOT from_root MATCHES "^\\.\\./" AND in_build EQUAL -1
        AND NOT from_root IN_LIST Q7_UNITY_SKIP)
      list(APPEND batched ${src})
    else()
      list(APPEND kept ${src})
    endif()
  endforeach()
  list(LENGTH batched count)
  if(count LESS 2)
    return()
  endif()
  list(SORT batched)
  set(batch_size ${Q7_UNITY_BATCH_SIZE})
  if(target MATCHES "_tests$")
    set(batch_size ${Q7_UNITY_TEST_BATCH_SIZE})
  endif()
  set(dir ${CMAKE_BINARY_DIR}/unity/${target})
  set(index 0)
  set(content "")
  set(in_batch 0)
  set(batch_files)
  foreach(src IN LISTS batched)
    file(RELATIVE_PATH rel ${dir} ${src})
    string(APPEND content "#include \"${rel}\"\n")
    math(EXPR in_batch "${in_batch} + 1")
    if(in_batch EQUAL batch_size)
      file(CONFIGURE OUTPUT ${dir}/batch${index}.cpp CONTENT "${content}" @ONLY)
      list(APPEND batch_files ${dir}/batch${index}.cpp)
      math(EXPR index "${index} + 1")
      set(content "")
      set(in_batch 0)
    endif()
  endforeach()
  if(in_batch GREATER 0)
    file(CONFIGURE OUTPUT ${dir}/batch${index}.cpp CONTENT "${content}" @ONLY)
    list(APPEND batch_files ${dir}/batch${index}.cpp)
  endif()
  set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${batch_files})
endfunction()

function(q7_unity_folder folder)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    q7_unity_target(${target})
  endforeach()
  get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(subfolder IN LISTS subfolders)
    q7_unity_folder(${subfolder})
  endforeach()
endfunction()

# Called once every folder has added its targets (CMakeLists.txt includes this
# file before any exists).
function(q7_unity_all)
  if(Q7_UNITY_BUILD)
    q7_unity_folder(${PROJECT_SOURCE_DIR})
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL q7_unity_all)

# Fuzzing (Q7_FUZZ): libFuzzer is guided by the coverage of the code a fuzz
# target runs, which is the target's own and that of the libraries it links,
# directly or through others. Those libraries are compiled with coverage once
# every folder has added its targets; the rest are not, since no fuzzer runs
# them. A new fuzz target (q7_fuzz_target in fuzz/CMakeLists.txt) brings its
# libraries in by linking them.
function(q7_fuzz_coverage_collect target)
  get_property(seen GLOBAL PROPERTY Q7_FUZZ_COVERED)
  if(target IN_LIST seen)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY Q7_FUZZ_COVERED ${target})
  get_target_property(type ${target} TYPE)
  set(links)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(direct ${target} LINK_LIBRARIES)
    if(direct)
      list(APPEND links ${direct})
    endif()
  endif()
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  if(interface)
    list(APPEND links ${interface})
  endif()
  foreach(link IN LISTS links)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
    if(TARGET ${link})
      get_target_property(imported ${link} IMPORTED)
      if(NOT imported)
        q7_fuzz_coverage_collect(${link})
      endif()
    endif()
  endforeach()
endfunction()

function(q7_fuzz_coverage_all)
  if(NOT Q7_FUZZ)
    return()
  endif()
  get_property(targets GLOBAL PROPERTY Q7_FUZZ_TARGETS)
  foreach(target IN LISTS targets)
    q7_fuzz_coverage_collect(${target})
  endforeach()
  get_property(covered GLOBAL PROPERTY Q7_FUZZ_COVERED)
  foreach(target IN LISTS covered)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|SHARED_LIBRARY)$")
      target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL q7_fuzz_coverage_all)

# The standard headers most files include (<vector>, <string>, <cstring>,
# <algorithm>, <memory>, ...) cost each unity batch of a library about a
# second of parsing, a tenth to a fifth of its compile time. With clang,
# every library, tool and fuzz target reuses one precompiled header of them;
# the test programs and benchmarks have their own (q7_test_pch). A header
# precompiled with libFuzzer's coverage serves only files compiled with it,
# so the libraries a fuzz target runs (and the fuzz targets) reuse a second
# one made so. -DQ7_UNITY_BUILD=OFF builds without them: file by file, with
# nothing included that a file does not include itself (GCC's precompiled
# headers are a tenth of a gigabyte each and demand identical flags: GCC
# builds without them too).
set(Q7_LIBRARY_PCH_HEADERS
  <algorithm> <array> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem> <fstream>
  <functional> <map> <memory> <new> <optional> <set> <string> <string_view> <utility> <vector>)

function(q7_library_pch_make name)
  file(WRITE ${CMAKE_BINARY_DIR}/${name}.cpp "// precompiled standard headers\n")
  add_library(${name} OBJECT ${CMAKE_BINARY_DIR}/${name}.cpp)
  target_precompile_headers(${name} PRIVATE ${Q7_LIBRARY_PCH_HEADERS})
  target_compile_options(${name} PRIVATE -pthread -Xclang -fno-pch-timestamp)
endfunction()

function(q7_library_pch_targets folder out_var)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(subfolder IN LISTS subfolders)
    q7_library_pch_targets(${subfolder} nested)
    list(APPEND targets ${nested})
  endforeach()
  set(${out_var} ${targets} PARENT_SCOPE)
endfunction()

function(q7_library_pch_all)
  if(NOT Q7_UNITY_BUILD OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    return()
  endif()
  q7_library_pch_make(q7_library_pch)
  if(Q7_FUZZ)
    q7_library_pch_make(q7_library_pch_covered)
    target_compile_options(q7_library_pch_covered PRIVATE -fsanitize=fuzzer-no-link)
  endif()
  get_property(covered GLOBAL PROPERTY Q7_FUZZ_COVERED)
  q7_library_pch_targets(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$" OR target MATCHES "^q7_library_pch")
      continue()
    endif()
    # Drivers (test programs, benchmarks) reuse the test programs' header.
    get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    get_target_property(own ${target} PRECOMPILE_HEADERS)
    if(reused OR own)
      continue()
    endif()
    # A header of C++ files cannot serve C files.
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.c$")
    if(sources)
      continue()
    endif()
    if(Q7_FUZZ AND target IN_LIST covered)
      set_property(TARGET ${target} PROPERTY PRECOMPILE_HEADERS_REUSE_FROM q7_library_pch_covered)
    else()
      set_property(TARGET ${target} PROPERTY PRECOMPILE_HEADERS_REUSE_FROM q7_library_pch)
    endif()
    # The header is made with -pthread, which most targets get from the
    # libraries they link; it must be compiled alike for all.
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-pthread>
      -fpch-validate-input-files-content)
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL q7_library_pch_all)
