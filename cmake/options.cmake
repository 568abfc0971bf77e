# Compile options shared by every target of the project.
add_library(pemrix_options INTERFACE)
target_compile_options(pemrix_options INTERFACE
  -Wall -Wextra
  # Every instruction-set variant must compute the same samples.
  -ffp-contract=off -fno-fast-math)
if(PEMRIX_SANITIZE)
  target_compile_options(pemrix_options INTERFACE -fsanitize=${PEMRIX_SANITIZE} -fno-omit-frame-pointer)
  target_link_options(pemrix_options INTERFACE -fsanitize=${PEMRIX_SANITIZE})
  # Instrumented, the flattened dispatch variants of the engine take GCC
  # minutes to most of an hour per file.
  target_compile_definitions(pemrix_options INTERFACE ZORVIK_SIMD_NO_FLATTEN)
endif()

# pemrix_test(NAME [GL] SOURCES... LIBS ... [LABELS ...] [LOCKS ...] [TIMEOUT seconds]): one GoogleTest
# program registered with CTest. LOCKS names shared resources (such as the X pointer) its tests never use
# concurrently with others. GL marks a program that draws with Mesa: under a sanitizer it keeps the GL
# libraries and the driver loaded to the end (testing/src/gl_under_sanitizer.cpp).
# Tests that talk to an X server or draw get a time limit by default: a server that dies under a run can
# leave Xlib's exit path waiting for ever (inside libglvnd). The limit is far beyond a slow CI run.
set(PEMRIX_X_TEST_TIMEOUT 300)
function(pemrix_test name)
  cmake_parse_arguments(T "GL" "TIMEOUT" "SOURCES;LIBS;LABELS;LOCKS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE pemrix_options GTest::gtest GTest::gtest_main GTest::gmock ${T_LIBS})
  if(T_GL AND PEMRIX_SANITIZE)
    target_sources(${name} PRIVATE "${PROJECT_SOURCE_DIR}/testing/src/gl_under_sanitizer.cpp")
    target_link_libraries(${name} PRIVATE ${CMAKE_DL_LIBS})
  endif()
  set(props "")
  if(T_LABELS)
    # Test discovery passes its properties on as a flat list, so a program's
    # labels become one joined label ("threads+hosts"); ctest -L and -LE take
    # regular expressions, which match inside it.
    string(JOIN "+" labels ${T_LABELS})
    list(APPEND props LABELS "${labels}")
  endif()
  if(T_LOCKS)
    list(APPEND props RESOURCE_LOCK "${T_LOCKS}")
  endif()
  if(NOT T_TIMEOUT AND (T_GL OR T_LOCKS))
    set(T_TIMEOUT ${PEMRIX_X_TEST_TIMEOUT})
  endif()
  if(T_TIMEOUT)
    list(APPEND props TIMEOUT ${T_TIMEOUT})
  endif()
  if(props)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
