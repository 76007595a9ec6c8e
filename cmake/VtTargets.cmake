# One library = one folder:
#   include/   public headers
#   src/       sources (any depth): portable code under src/common; code for one platform or backend under
#              a folder named for it: src/osimpl for a maker's library's side of the platform (written
#              on libs/os only), src/libusb or src/sim for a backend of libs/os, src/x86 for one processor
#   tests/     *_test.cpp, each its own GoogleTest executable and ctest entry;
#              tests/support/*.cpp is a helper library linked into each of them
#   fuzz/      *_fuzz.cpp (LLVMFuzzerTestOneInput); fuzz/corpus/<name>/ holds its seeds and regression inputs
#   bench/     *_bench.cpp, Google Benchmark programs (VT_BUILD_BENCHMARKS)

set(VT_WARNINGS -Wall -Wextra -Wpedantic -Werror -Wno-error=deprecated-declarations)

if(VT_BUILD_FUZZERS AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "VT_BUILD_FUZZERS needs clang (CC=clang CXX=clang++), not ${CMAKE_CXX_COMPILER_ID}.")
endif()

# vt_add_library(<target> [DEPS <public deps>...] [PRIVATE_DEPS ...] [TEST_DEPS ...])
# DEPS are what the public headers need; everything else is PRIVATE_DEPS. Tests, fuzz targets and
# benchmarks read the library's private headers too, so they get its private dependencies, and
# TEST_DEPS besides.
function(vt_add_library target)
  cmake_parse_arguments(A "" "" "DEPS;PRIVATE_DEPS;TEST_DEPS" ${ARGN})
  set(dir "${CMAKE_CURRENT_SOURCE_DIR}")
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${dir}/src/*.cpp" "${dir}/src/*.c" "${dir}/src/*.S")
  if(NOT srcs)
    set(stub "${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp")
    if(NOT EXISTS "${stub}")
      file(WRITE "${stub}" "// no sources yet\n")
    endif()
    set(srcs "${stub}")
  endif()
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC "${dir}/include" PRIVATE "${dir}/src")
  target_compile_options(${target} PRIVATE ${VT_WARNINGS})
  target_link_libraries(${target} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  if(VT_BUILD_FUZZERS)
    # Coverage counters in the library code too: a fuzzer steers by what the parsers it calls reach.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()

  if(VT_BUILD_TESTS AND EXISTS "${dir}/tests")
    file(GLOB_RECURSE support CONFIGURE_DEPENDS "${dir}/tests/support/*.cpp")
    set(support_target "")
    if(support)
      set(support_target ${target}_testsupport)
      add_library(${support_target} STATIC ${support})
      target_include_directories(${support_target} PUBLIC "${dir}/tests" "${dir}/src")
      target_compile_options(${support_target} PRIVATE ${VT_WARNINGS})
      target_link_libraries(${support_target} PUBLIC ${target} ${A_PRIVATE_DEPS} ${A_TEST_DEPS} GTest::gtest GTest::gmock)
    endif()
    file(GLOB tests CONFIGURE_DEPENDS "${dir}/tests/*_test.cpp")
    foreach(t IN LISTS tests)
      get_filename_component(name "${t}" NAME_WE)
      set(exe ${target}_${name})
      add_executable(${exe} "${t}")
      target_include_directories(${exe} PRIVATE "${dir}/tests" "${dir}/src")
      target_compile_options(${exe} PRIVATE ${VT_WARNINGS})
      target_link_libraries(${exe} PRIVATE ${target} ${support_target} ${A_PRIVATE_DEPS} ${A_TEST_DEPS} GTest::gtest
                            GTest::gmock GTest::gtest_main)
      add_test(NAME ${exe} COMMAND ${exe} WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
      set_tests_properties(${exe} PROPERTIES TIMEOUT 300)
    endforeach()
  endif()

  if(EXISTS "${dir}/fuzz")
    file(GLOB fuzzers CONFIGURE_DEPENDS "${dir}/fuzz/*_fuzz.cpp")
    foreach(f IN LISTS fuzzers)
      get_filename_component(name "${f}" NAME_WE)
      vt_add_fuzzer(${target}_${name} "${f}" "${dir}/fuzz/corpus/${name}" ${target} ${A_PRIVATE_DEPS})
    endforeach()
  endif()

  if(VT_BUILD_BENCHMARKS AND EXISTS "${dir}/bench")
    file(GLOB benches CONFIGURE_DEPENDS "${dir}/bench/*_bench.cpp")
    foreach(b IN LISTS benches)
      get_filename_component(name "${b}" NAME_WE)
      add_executable(${target}_${name} "${b}")
      target_include_directories(${target}_${name} PRIVATE "${dir}/src" "${dir}/bench")
      target_link_libraries(${target}_${name} PRIVATE ${target} ${A_PRIVATE_DEPS} ${A_TEST_DEPS} benchmark::benchmark)
    endforeach()
  endif()
endfunction()

# A fuzz target is a libFuzzer program with VT_BUILD_FUZZERS (clang), whose crash, time-out and
# out-of-memory inputs land in its corpus folder unless -artifact_prefix says otherwise; in every
# other build it is a replay program run by ctest over its corpus, so each regression input stays a test.
function(vt_add_fuzzer exe source corpus)
  add_executable(${exe} "${source}")
  target_compile_options(${exe} PRIVATE ${VT_WARNINGS})
  target_link_libraries(${exe} PRIVATE ${ARGN})
  if(VT_BUILD_FUZZERS)
    target_sources(${exe} PRIVATE "${PROJECT_SOURCE_DIR}/cmake/fuzz_artifact_prefix.cpp")
    target_compile_definitions(${exe} PRIVATE "VT_FUZZ_ARTIFACT_PREFIX=\"${corpus}/\"")
    target_compile_options(${exe} PRIVATE -fsanitize=fuzzer)
    target_link_options(${exe} PRIVATE -fsanitize=fuzzer)
  else()
    target_sources(${exe} PRIVATE "${PROJECT_SOURCE_DIR}/cmake/fuzz_replay_main.cpp")
    if(VT_BUILD_TESTS)
      add_test(NAME ${exe} COMMAND ${exe} "${corpus}")
    endif()
  endif()
endfunction()
