# One function per kind of target. Each applies the visibility rules, RUNPATH $ORIGIN
# and the output folders, so that build/ is laid out as an installation:
#   build/bin      programs and every shared library under its deliverable's name
#   build/tests    test programs (RUNPATH $ORIGIN/../bin)
#   build/bench    benchmarks
#   build/fuzz     fuzz targets

set(KRT_BIN_DIR   ${CMAKE_BINARY_DIR}/bin)
set(KRT_TEST_DIR  ${CMAKE_BINARY_DIR}/tests)
set(KRT_BENCH_DIR ${CMAKE_BINARY_DIR}/bench)
set(KRT_FUZZ_DIR  ${CMAKE_BINARY_DIR}/fuzz)
set(KRT_EXPORT_DIR ${CMAKE_BINARY_DIR}/exports)

add_compile_options(
  -fvisibility=hidden $<$<COMPILE_LANGUAGE:CXX>:-fvisibility-inlines-hidden>
  -Wall -Wextra
  -Wno-unused-parameter -Wno-missing-field-initializers
  # GetProcAddress's FARPROC is cast to the export's real type, as on Windows.
  -Wno-cast-function-type)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # A class object passed through "..." is an error (only g++ can tell).
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Werror=conditionally-supported>)
endif()
if(KRT32_WERROR)
  add_compile_options(-Werror)
endif()
if(KRT32_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Debug information: "full" for a debugger; "lines" (-g1: functions and line tables, all that
# the sanitizers' stack traces use) compiles a tenth faster and is the
# default of the sanitizer build, which CI and scripts/test compile whole.
if(KRT32_SANITIZE)
  set(_krt_debug_info lines)
else()
  set(_krt_debug_info full)
endif()
set(KRT32_DEBUG_INFO ${_krt_debug_info} CACHE STRING "Debug information: full or lines")
set_property(CACHE KRT32_DEBUG_INFO PROPERTY STRINGS full lines)
if(KRT32_DEBUG_INFO STREQUAL "lines")
  foreach(_krt_lang C CXX)
    string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1\\2" CMAKE_${_krt_lang}_FLAGS_DEBUG "${CMAKE_${_krt_lang}_FLAGS_DEBUG}")
  endforeach()
elseif(NOT KRT32_DEBUG_INFO STREQUAL "full")
  message(FATAL_ERROR "KRT32_DEBUG_INFO is full or lines, not ${KRT32_DEBUG_INFO}")
endif()
if(KRT32_FUZZ)
  # Coverage for everything the fuzz targets reach; only the targets link libFuzzer.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Shared libraries must resolve every symbol at link time, except under clang's sanitizers,
# whose runtime is linked into the executable only and resolved from it at load.
set(KRT_SHARED_LINK_OPTIONS -Wl,--exclude-libs,ALL -Wl,--enable-new-dtags)
# Programs hide the symbols of the archives they link, as libraries do. Clang links its
# sanitizer runtime into the program as such an archive, and the libraries resolve the
# runtime's entries from the program at load: those builds keep the archives' symbols.
set(KRT_PROGRAM_LINK_OPTIONS -Wl,--exclude-libs,ALL)
if(KRT32_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(KRT_PROGRAM_LINK_OPTIONS)
else()
  list(APPEND KRT_SHARED_LINK_OPTIONS -Wl,--no-undefined)
endif()

# The suite's version, set once: every program and library carries it in its version
# record (cmake/version_record.cpp), read by GetFileVersionInfo.
set(KRT32_VERSION 3.81.0.5)
string(REPLACE "." ";" _krt_version_parts ${KRT32_VERSION})
list(GET _krt_version_parts 0 _krt_v0)
list(GET _krt_version_parts 1 _krt_v1)
list(GET _krt_version_parts 2 _krt_v2)
list(GET _krt_version_parts 3 _krt_v3)
foreach(_krt_kind APP DLL)
  add_library(krt_version_${_krt_kind} OBJECT ${CMAKE_CURRENT_LIST_DIR}/version_record.cpp)
  if(_krt_kind STREQUAL "APP")
    set(_krt_type 1)
  else()
    set(_krt_type 2)
  endif()
  target_compile_definitions(krt_version_${_krt_kind} PRIVATE
    KRT32_VERSION_MAJOR=${_krt_v0} KRT32_VERSION_MINOR=${_krt_v1} KRT32_VERSION_PATCH=${_krt_v2}
    KRT32_VERSION_BUILD=${_krt_v3} KRT32_FILE_TYPE=${_krt_type})
endforeach()

function(_krt_runpath target origin_rel)
  set_target_properties(${target} PROPERTIES
    SKIP_BUILD_RPATH FALSE
    BUILD_WITH_INSTALL_RPATH TRUE
    INSTALL_RPATH "\$ORIGIN${origin_rel}")
  target_link_options(${target} PRIVATE -Wl,--enable-new-dtags)
endfunction()

# Record a library for the export check. EXPORTS names a file of expected symbols
# (one per line, shell patterns allowed); PLATFORM libraries export their API and are skipped.
function(_krt_manifest target exports platform)
  if(platform)
    return()
  endif()
  if(exports)
    get_filename_component(exports "${exports}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  else()
    set(exports "-")
  endif()
  file(GENERATE OUTPUT ${KRT_EXPORT_DIR}/${target}.manifest CONTENT "$<TARGET_FILE:${target}> ${exports}\n")
endfunction()

function(_krt_shared kind name)
  cmake_parse_arguments(A "PLATFORM" "OUTPUT;EXPORTS;DIR" "SOURCES;LIBS;PRIVATE_LIBS;INCLUDES" ${ARGN})
  add_library(${name} ${kind} ${A_SOURCES} $<TARGET_OBJECTS:krt_version_DLL>)
  if(NOT A_OUTPUT)
    set(A_OUTPUT ${name})
  endif()
  if(NOT A_DIR)
    set(A_DIR ${KRT_BIN_DIR})
  endif()
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX ".so" OUTPUT_NAME ${A_OUTPUT}
    LIBRARY_OUTPUT_DIRECTORY ${A_DIR})
  _krt_runpath(${name} "")
  target_link_options(${name} PRIVATE ${KRT_SHARED_LINK_OPTIONS})
  if(A_INCLUDES)
    target_include_directories(${name} PUBLIC ${A_INCLUDES})
  endif()
  if(A_LIBS)
    target_link_libraries(${name} PUBLIC ${A_LIBS})
  endif()
  if(A_PRIVATE_LIBS)
    target_link_libraries(${name} PRIVATE ${A_PRIVATE_LIBS})
  endif()
  _krt_manifest(${name} "${A_EXPORTS}" "${A_PLATFORM}")
  if(NOT A_PLATFORM)
    # Suite code gets the runtime's remove and rename over Windows paths (win32/crt_file.h).
    target_compile_definitions(${name} PRIVATE KRT32_SUITE_CRT)
  endif()
endfunction()

# A shared library that others link against (platform libraries, outside libraries, linked DLLs).
function(krt_library name)
  _krt_shared(SHARED ${name} ${ARGN})
endfunction()

# A library that is only ever loaded by name (LoadLibrary); nothing links against it.
function(krt_plugin name)
  _krt_shared(MODULE ${name} ${ARGN})
endfunction()

# A source compiled into several deliverables, each with a hidden copy of its own.
function(krt_shared_source name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;INCLUDES" ${ARGN})
  add_library(${name} OBJECT ${A_SOURCES})
  target_compile_definitions(${name} PRIVATE KRT32_SUITE_CRT)
  if(A_INCLUDES)
    target_include_directories(${name} PUBLIC ${A_INCLUDES})
  endif()
  if(A_LIBS)
    target_link_libraries(${name} PUBLIC ${A_LIBS})
  endif()
endfunction()

function(krt_program name)
  cmake_parse_arguments(A "" "OUTPUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES} $<TARGET_OBJECTS:krt_version_APP>)
  target_compile_definitions(${name} PRIVATE KRT32_SUITE_CRT)
  if(A_OUTPUT)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${A_OUTPUT})
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KRT_BIN_DIR})
  _krt_runpath(${name} "")
  target_link_options(${name} PRIVATE ${KRT_PROGRAM_LINK_OPTIONS})
  if(A_LIBS)
    target_link_libraries(${name} PRIVATE ${A_LIBS})
  endif()
endfunction()

# One GoogleTest program per component; every test case becomes a CTest test.
# The test main (plat_testing) arms the watchdog and gives each test a fresh KRT32_HOME.
function(krt_test name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;DEPENDS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KRT_TEST_DIR})
  _krt_runpath(${name} "/../bin")
  target_link_libraries(${name} PRIVATE ${A_LIBS} plat_testing_main GTest::gtest GTest::gmock)
  if(A_DEPENDS)
    add_dependencies(${name} ${A_DEPENDS})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    # One variable only: the discovery script splits a list value into separate properties.
    # The test main makes every test headless; the source folder is compiled into plat_testing.
    PROPERTIES ENVIRONMENT "KRT32_BUILD_DIR=${CMAKE_BINARY_DIR}"
               TIMEOUT 120)
endfunction()

# Google Benchmark programs, built with everything else and run by scripts/bench.
function(krt_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT TARGET benchmark::benchmark)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KRT_BENCH_DIR})
  _krt_runpath(${name} "/../bin")
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/platform/testing/bench)
endfunction()

# A fuzz target defines LLVMFuzzerTestOneInput. With KRT32_FUZZ (clang) it links libFuzzer;
# otherwise it links a replay main and runs its corpus as a test.
# DEPENDS names libraries the target loads by name.
function(krt_fuzz name)
  cmake_parse_arguments(A "" "CORPUS" "SOURCES;LIBS;DEPENDS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KRT_FUZZ_DIR})
  _krt_runpath(${name} "/../bin")
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/platform/testing/fuzz)
  if(A_DEPENDS)
    add_dependencies(${name} ${A_DEPENDS})
  endif()
  if(A_CORPUS)
    get_filename_component(corpus "${A_CORPUS}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  else()
    set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  endif()
  if(KRT32_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    # scripts/fuzz starts each target from its seed corpus, named here.
    file(WRITE ${CMAKE_BINARY_DIR}/fuzz-seeds/${name} "${corpus}\n")
  else()
    target_link_libraries(${name} PRIVATE plat_fuzz_replay)
    # Each replay gets a home of its own, so that nothing reaches the user's.
    set(home ${CMAKE_BINARY_DIR}/fuzz-home/${name})
    add_test(NAME fuzz.${name} COMMAND ${name} ${corpus})
    set_tests_properties(fuzz.${name} PROPERTIES ENVIRONMENT "KRT32_HEADLESS=1;KRT32_HOME=${home}" TIMEOUT 300)
    file(MAKE_DIRECTORY ${home})
  endif()
endfunction()
