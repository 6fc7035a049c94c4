# Shared build rules: warnings, sanitizers and the helpers every folder uses.

set(PELLARY_WARNINGS -Wall -Wextra)

if(PELLARY_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Precompiled headers for the test binaries (GoogleTest and the standard
# headers the tests share), built once and reused by every test binary; see
# tests/support. Off by default under ccache: a precompiled header defeats its
# cache unless ccache is told to be sloppy about it, and ccache already saves
# more than the precompiled header does.
if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
  set(_pellary_pch_default OFF)
else()
  set(_pellary_pch_default ON)
endif()
option(PELLARY_TEST_PCH "Precompile the headers the test binaries share" ${_pellary_pch_default})

# Test code is compiled with light optimisation: the code under test comes
# from the libraries, built with the project's flags, while the test files
# themselves, heavy with GoogleTest's macros and templates, compile about
# twice as fast at -O1 as at -O2. The last -O on the command line wins.
set(PELLARY_TEST_OPTIMIZE -O1)

# pellary_library(NAME DIR [DEPS ...]): a static library made of every .cpp
# below DIR (new files are picked up without editing this file).
function(pellary_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  pellary_library_sources(${name} SOURCES ${_srcs} DEPS ${ARG_DEPS} PRIVATE_DEPS ${ARG_PRIVATE_DEPS})
endfunction()

# pellary_library_sources(NAME SOURCES ... DEPS ... PRIVATE_DEPS ...).
# A library whose folder has no source yet still exists, so that targets
# that link it configure.
function(pellary_library_sources name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  set(_srcs ${ARG_SOURCES})
  if(NOT _srcs)
    set(_empty "${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp")
    file(WRITE "${_empty}" "// no sources yet\n")
    set(_srcs "${_empty}")
  endif()
  add_library(${name} STATIC ${_srcs})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_compile_options(${name} PRIVATE ${PELLARY_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# pellary_test(NAME [DEPS ...]): one GoogleTest binary made of every .cpp
# below the current folder, registered with CTest.
function(pellary_test name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  pellary_test_sources(${name} SOURCES ${_srcs} DEPS ${ARG_DEPS})
endfunction()

# pellary_test_sources(NAME SOURCES ... DEPS ...): the same with the sources given.
# The binary is one CTest entry (start-up is paid once per binary, not once per
# test); --gtest_brief keeps the output short but still names every failure.
function(pellary_test_sources name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  # -pthread on every test binary, as on the precompiled header's stand-in:
  # libraries found through pkg-config (GLib and what builds on it) bring it,
  # and a header precompiled without it is refused where it is defined.
  target_compile_options(${name} PRIVATE ${PELLARY_WARNINGS} -pthread ${PELLARY_TEST_OPTIMIZE})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} pellary_test_support
                        GTest::gtest GTest::gtest_main GTest::gmock)
  if(TARGET pellary_test_pch)
    target_precompile_headers(${name} REUSE_FROM pellary_test_pch)
  endif()
  pellary_add_test(${name} COMMAND ${name} --gtest_brief=1)
endfunction()

# pellary_add_test(NAME COMMAND ...): a CTest entry that finds the fixtures.
function(pellary_add_test name)
  cmake_parse_arguments(ARG "" "" "COMMAND" ${ARGN})
  add_test(NAME ${name} COMMAND ${ARG_COMMAND})
  set_tests_properties(${name} PROPERTIES
                       ENVIRONMENT "PELLARY_FIXTURES_DIR=${PELLARY_FIXTURES_DIR}")
endfunction()
