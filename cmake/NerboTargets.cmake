# Helpers shared by every folder of the tree.

# Warnings for our own code; errors when NERBO_WERROR is on.
function(nerbo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(NERBO_WERROR)
    target_compile_options(${target} PRIVATE -Werror -Wno-error=invalid-pch)
  endif()
endfunction()

# One precompiled header of the Qt headers most files use, built once and shared by
# every target of a kind (application code, tests).
function(nerbo_use_pch target kind)
  if(NOT TARGET nerbo_pch_${kind})
    message(FATAL_ERROR "no precompiled header kind '${kind}'")
  endif()
  target_precompile_headers(${target} REUSE_FROM nerbo_pch_${kind})
endfunction()

# Adds every sub-folder of the current folder that has a CMakeLists.txt, in name order.
function(nerbo_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/${child}" AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt")
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# The kind of library of platform/ and of each layer of app/ (see NERBO_SHARED_LAYERS).
if(NERBO_SHARED_LAYERS)
  set(NERBO_LAYER_LIBRARY_TYPE SHARED)
else()
  set(NERBO_LAYER_LIBRARY_TYPE STATIC)
endif()

# Compiles the target's sources in batches, each batch as one translation unit (see
# NERBO_UNITY_BUILD). A source that cannot share a translation unit sets the source
# property SKIP_UNITY_BUILD_INCLUSION.
function(nerbo_unity_build target)
  if(NERBO_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
                                               UNITY_BUILD_BATCH_SIZE ${NERBO_UNITY_BATCH_SIZE})
  endif()
endfunction()

# A library of the program (one per layer folder): static in the program's own build,
# shared in a build with tests.
function(nerbo_app_library name)
  add_library(${name} ${NERBO_LAYER_LIBRARY_TYPE})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  nerbo_unity_build(${name})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/app")
  nerbo_warnings(${name})
  nerbo_use_pch(${name} qt)
endfunction()

# A Qt Test executable registered with CTest.
#   nerbo_add_test(NAME <name> SOURCES <files...> [LIBS <targets...>] [TIMEOUT <s>] [LABELS <l...>] [FILL_FREED])
# FILL_FREED: the address sanitizer fills freed memory, so that a read of it inside Qt's own
# (uninstrumented) code gives garbage and fails instead of reading the old contents.
function(nerbo_add_test)
  cmake_parse_arguments(T "FILL_FREED" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  set_target_properties(${T_NAME} PROPERTIES AUTOMOC ON RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  target_link_libraries(${T_NAME} PRIVATE nerbo_testkit ${T_LIBS})
  nerbo_warnings(${T_NAME})
  nerbo_use_pch(${T_NAME} test)
  # A test source includes its own moc output, so automoc's file is mostly empty: loading
  # the precompiled header for it costs more than compiling it without.
  set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_autogen/mocs_compilation.cpp"
                              PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(asan "detect_leaks=1:abort_on_error=1:strict_string_checks=1")
  if(T_FILL_FREED)
    string(APPEND asan ":max_free_fill_size=65536:free_fill_byte=190")
  endif()
  # Qt Test's own watchdog (five minutes a function) gets the test's whole limit: it can miss
  # the end of a function that follows another quickly and then time several as one.
  math(EXPR watchdog_ms "${T_TIMEOUT} * 1000")
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    LABELS "${T_LABELS}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTEST_FUNCTION_TIMEOUT=${watchdog_ms};ASAN_OPTIONS=${asan};LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/lsan.supp:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endfunction()

# A library whose folders add no source yet still needs one file to be a target.
function(nerbo_finish_library name)
  get_target_property(sources ${name} SOURCES)
  if(NOT sources)
    set(empty "${CMAKE_BINARY_DIR}/generated/${name}_empty.cpp")
    if(NOT EXISTS "${empty}")
      file(WRITE "${empty}" "// ${name} has no sources yet.\n")
    endif()
    target_sources(${name} PRIVATE "${empty}")
  endif()
endfunction()
