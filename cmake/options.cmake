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

# pemrix_test(NAME SOURCES... LIBS ... [LABELS ...] [LOCKS ...]): one GoogleTest program registered
# with CTest. LOCKS names shared resources (such as the X pointer) its tests never use concurrently with others.
function(pemrix_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;LOCKS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE pemrix_options GTest::gtest GTest::gtest_main GTest::gmock ${T_LIBS})
  set(props "")
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  if(T_LOCKS)
    list(APPEND props RESOURCE_LOCK "${T_LOCKS}")
  endif()
  if(props)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
