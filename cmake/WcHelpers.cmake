# Adds DIR when it holds a CMakeLists.txt, else each direct subfolder that does.
function(wc_add_folder dir)
  set(full ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
  if(NOT IS_DIRECTORY ${full})
    return()
  endif()
  if(EXISTS ${full}/CMakeLists.txt)
    add_subdirectory(${dir})
    return()
  endif()
  file(GLOB children RELATIVE ${full} ${full}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(EXISTS ${full}/${child}/CMakeLists.txt)
      add_subdirectory(${dir}/${child})
    endif()
  endforeach()
endfunction()

# wc_library(NAME SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A static library whose include root is the repository root, so every header
# is included by its path from the top: #include "core/log/ZLog.h".
function(wc_library name)
  cmake_parse_arguments(A "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_PUBLIC_LIBS} PRIVATE ${A_PRIVATE_LIBS})
endfunction()

# wc_test(NAME SOURCES ... LIBS ... LABELS ...)
# One GoogleTest program, registered with CTest case by case.
function(wc_test name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    WC_SOURCE_DIR="${CMAKE_SOURCE_DIR}" WC_BINARY_DIR="${CMAKE_BINARY_DIR}")
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${A_LABELS}" TIMEOUT 300)
endfunction()

# wc_test_game_pak(TARGET NAME MAIN main.lua OUTPUT game.pak)
# A packaged test game's script package: the demo's start-up script and the
# test's own main script, packed by the package tool at build time.
function(wc_test_game_pak)
  cmake_parse_arguments(A "" "TARGET;MAIN;OUTPUT" "" ${ARGN})
  set(stage ${CMAKE_CURRENT_BINARY_DIR}/${A_TARGET}_stage)
  set(core ${CMAKE_SOURCE_DIR}/samples/demo/scripts/lua_source/core/global.lua)
  add_custom_command(OUTPUT ${A_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}/lua_source/core
    COMMAND ${CMAKE_COMMAND} -E copy ${core} ${stage}/lua_source/core/global.lua
    COMMAND ${CMAKE_COMMAND} -E copy ${A_MAIN} ${stage}/lua_source/main.lua
    COMMAND wpak make ${stage} ${A_OUTPUT}
    DEPENDS wpak ${core} ${A_MAIN} VERBATIM)
  add_custom_target(${A_TARGET} DEPENDS ${A_OUTPUT})
endfunction()

# wc_bench(NAME SOURCES ... LIBS ...)
function(wc_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark benchmark::benchmark_main)
  set_property(GLOBAL APPEND PROPERTY WC_BENCHES ${name})
endfunction()

# wc_fuzz(NAME SOURCES ... LIBS ... [SEED_SOURCES ...])
# A libFuzzer target fuzz_NAME. SEED_SOURCES, when given, build a small
# program seed_NAME that writes the seed corpus into the folder it is given;
# it runs at build time into ${CMAKE_BINARY_DIR}/fuzz-corpus/NAME.
function(wc_fuzz name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;SEED_SOURCES" ${ARGN})
  add_executable(fuzz_${name} ${A_SOURCES})
  target_include_directories(fuzz_${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(fuzz_${name} PRIVATE ${A_LIBS})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  set(corpus ${CMAKE_BINARY_DIR}/fuzz-corpus/${name})
  if(A_SEED_SOURCES)
    add_executable(seed_${name} ${A_SEED_SOURCES})
    target_include_directories(seed_${name} PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_libraries(seed_${name} PRIVATE ${A_LIBS})
    add_custom_command(OUTPUT ${corpus}/.made
      COMMAND ${CMAKE_COMMAND} -E make_directory ${corpus}
      COMMAND seed_${name} ${corpus}
      COMMAND ${CMAKE_COMMAND} -E touch ${corpus}/.made
      DEPENDS seed_${name} VERBATIM)
  else()
    add_custom_command(OUTPUT ${corpus}/.made
      COMMAND ${CMAKE_COMMAND} -E make_directory ${corpus}
      COMMAND ${CMAKE_COMMAND} -E touch ${corpus}/.made VERBATIM)
  endif()
  add_custom_target(corpus_${name} ALL DEPENDS ${corpus}/.made)
  set_property(GLOBAL APPEND PROPERTY WC_FUZZERS ${name})
endfunction()
