# Warnings for every target of ours; third-party headers come in as system headers.
function(qbem_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
    -Wno-sign-conversion)
endfunction()

# A GoogleTest executable whose tests CTest discovers before they run, so building does not run them.
function(qbem_add_test target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE
    QBEM_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    QBEM_SAMPLES_DIR="${PROJECT_SOURCE_DIR}/samples")
  qbem_set_warnings(${target})
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
