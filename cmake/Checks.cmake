# Checked builds, each in a build folder of its own:
#   CORVANTA_SANITIZE: the whole tree with AddressSanitizer and UndefinedBehaviorSanitizer; any
#                      report ends the program, so a test that trips one fails.
#   CORVANTA_FUZZ:     the libFuzzer targets of tests/fuzz (clang only), the libraries they use
#                      instrumented for coverage and the same sanitizers.
option(CORVANTA_SANITIZE "Build everything with AddressSanitizer and UBSan" OFF)
option(CORVANTA_FUZZ "Build the libFuzzer targets (needs clang)" OFF)

set(corvanta_sanitizer_flags -fsanitize=address,undefined -fsanitize=float-cast-overflow
    -fno-sanitize-recover=all -fno-omit-frame-pointer)

if(CORVANTA_SANITIZE AND CORVANTA_FUZZ)
  message(FATAL_ERROR "CORVANTA_SANITIZE and CORVANTA_FUZZ are separate builds")
endif()

if(CORVANTA_SANITIZE)
  # Tests that time what they do leave the timing out: instrumented code is several times slower.
  add_compile_definitions(CORVANTA_SANITIZED)
  add_compile_options(${corvanta_sanitizer_flags})
  add_link_options(${corvanta_sanitizer_flags})
  # The instrumentation makes GCC misread the standard library's own regex code as reading an
  # unset value; the plain build keeps the warning for our code.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-maybe-uninitialized)
    # GCC's UBSan runtime would keep its reports on the standard error: every program built here
    # hands it UBSAN_OPTIONS's log_path as it starts (tests/UbsanReportPath.cpp).
    add_library(corvanta_ubsan_report_path OBJECT ${CMAKE_SOURCE_DIR}/tests/UbsanReportPath.cpp)
    set_target_properties(corvanta_ubsan_report_path PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_compile_options(corvanta_ubsan_report_path PRIVATE -Wall -Wextra -Wpedantic -Wshadow)
    link_libraries(corvanta_ubsan_report_path)
  endif()
endif()

if(CORVANTA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "The fuzz build needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link ${corvanta_sanitizer_flags})
  add_link_options(${corvanta_sanitizer_flags})
  set(CORVANTA_BUILD_TESTS OFF CACHE BOOL "" FORCE)
  set(CORVANTA_BUILD_BENCH OFF CACHE BOOL "" FORCE)
endif()
