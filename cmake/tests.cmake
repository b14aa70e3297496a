# C++ tests sit beside the code they test; each source folder with tests gets one executable.
find_package(GTest REQUIRED)
include(GoogleTest)

file(GLOB_RECURSE QS_TEST_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/*_test.cpp)
set(QS_TEST_DIRS "")
foreach(src ${QS_TEST_SOURCES})
  get_filename_component(dir ${src} DIRECTORY)
  list(APPEND QS_TEST_DIRS ${dir})
endforeach()
list(REMOVE_DUPLICATES QS_TEST_DIRS)

# Fixtures and helpers that tests share (ZIP writer, index probes, PDF fixtures): a library of
# their own, so nothing written for a test reaches the program.
file(GLOB_RECURSE QS_TEST_SUPPORT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp)
list(FILTER QS_TEST_SUPPORT_SOURCES INCLUDE REGEX "/test_support/[^/]*\\.cpp$")
add_library(qs_test_support STATIC ${QS_TEST_SUPPORT_SOURCES})
target_include_directories(qs_test_support PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(qs_test_support PUBLIC qs_shell GTest::gtest GTest::gmock)

# Every test program and nothing else: the sanitizer run of the suite builds this much.
add_custom_target(qs-test-programs)

foreach(dir ${QS_TEST_DIRS})
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
  string(REPLACE "/" "_" name ${rel})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  add_executable(test_${name} ${sources} ${CMAKE_SOURCE_DIR}/src/testing/test_main.cpp)
  target_include_directories(test_${name} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  # Fixtures kept in the tree (the update-signing test key, for one).
  target_compile_definitions(test_${name} PRIVATE QS_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  target_link_libraries(test_${name} PRIVATE qs_test_support qs_shell GTest::gtest GTest::gmock)
  # The PDF commands' tests run the helper beside them, as the program does.
  qs_pdf_text_helper_beside(test_${name})
  # The loopback host keeps its testable parts in a library beside its program.
  if(name STREQUAL "src_shell_browser")
    target_link_libraries(test_${name} PRIVATE qs_loopback)
  endif()
  # The pack commands' tests install from a small fixture tree compiled by the same step; its
  # object defines the tree, so the program's own tree is not linked into this test.
  if(name STREQUAL "src_commands_memory_packs")
    qs_pack_tree_source(fixture_tree fixture_pack_tree ${dir}/test_support/pack_tree embedded_pack_root)
    target_sources(test_${name} PRIVATE ${fixture_tree})
    # Their downloads run against an HTTPS server of the test's own.
    target_link_libraries(test_${name} PRIVATE qs_loopback)
  endif()
  add_dependencies(qs-test-programs test_${name})
  gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS cpp)
endforeach()
