# One place that says how tests, fuzzers and benchmarks are registered.

include_guard(GLOBAL)

# velmora_add_test(NAME <name> SOURCES <files...> [LIBS <libs...>] [GUI] [FILTER <expr>])
# A GoogleTest program registered with CTest. GUI tests link velmora_gui and the
# back end's test driver, run on Qt's offscreen platform (or on Win32 under
# Wine) and carry the label "gui" (ctest -L gui / -LE gui).
# FILTER: only the tests that match this GoogleTest filter are registered (the
# others are registered by the caller, in a setting of their own).
function(velmora_add_test)
  cmake_parse_arguments(ARG "GUI" "NAME;FILTER" "SOURCES;LIBS" ${ARGN})
  set(target ${ARG_NAME})
  if(ARG_GUI)
    if(NOT VELMORA_GUI)
      return()
    endif()
    set(target gui_${ARG_NAME})
  endif()
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} velmora_warnings GTest::gtest GTest::gtest_main)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${target} PRIVATE
    VELMORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VELMORA_CORPUS_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  # One variable only: a list here would be split on its way through
  # gtest_discover_tests. scripts/test sets LSAN_OPTIONS for every test.
  set(env "")
  set(lock)
  set(labels core)
  if(ARG_GUI)
    # The driver of the back end built (tests/widgets/Driver.h).
    target_link_libraries(${target} PRIVATE velmora_gui_driver)
    if(NOT WIN32)
      set(env "QT_QPA_PLATFORM=offscreen")
    else()
      # The program's code page (tests/widgets/win32/Tests.manifest).
      set(manifest ${PROJECT_SOURCE_DIR}/tests/widgets/win32/Tests.manifest)
      set(manifest_rc ${CMAKE_BINARY_DIR}/velmora-tests-manifest.rc)
      file(CONFIGURE OUTPUT ${manifest_rc} CONTENT "1 24 \"${manifest}\"\n")
      set_property(SOURCE ${manifest_rc} APPEND PROPERTY OBJECT_DEPENDS ${manifest})
      target_sources(${target} PRIVATE ${manifest_rc})
      # Under Wine the programs share one desktop, whose active window and
      # keyboard focus one test would take from another: one at a time.
      set(lock RESOURCE_LOCK wine_desktop)
    endif()
    set(labels gui)
  else()
    target_link_libraries(${target} PRIVATE velmora_core)
  endif()
  set(filter)
  if(ARG_FILTER)
    set(filter TEST_FILTER "${ARG_FILTER}")
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_TIMEOUT 60
    ${filter}
    PROPERTIES LABELS "${labels}" ENVIRONMENT "${env}" ${lock})
endfunction()

# velmora_add_fuzzer(<name> <source>)
# With clang, a libFuzzer program; elsewhere the same target linked with a replay
# main. Either way CTest replays the seed corpus fuzz/corpus/<name>.
function(velmora_add_fuzzer name source)
  set(target fuzz_${name})
  add_executable(${target} ${source})
  target_link_libraries(${target} PRIVATE velmora_core velmora_warnings)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    set(replay_args -runs=0)
  else()
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/ReplayMain.cpp)
    set(replay_args)
  endif()
  set(corpus ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
  file(MAKE_DIRECTORY ${corpus})
  add_test(NAME fuzz_replay_${name} COMMAND ${target} ${replay_args} ${corpus})
  set_tests_properties(fuzz_replay_${name} PROPERTIES LABELS fuzz)
  set_property(GLOBAL APPEND PROPERTY VELMORA_FUZZERS ${target})
endfunction()

# velmora_add_bench(<name> <source> <lib>)
# A Google Benchmark program, built only by the target "bench".
function(velmora_add_bench name source lib)
  add_executable(${name} EXCLUDE_FROM_ALL ${source})
  target_link_libraries(${name} PRIVATE ${lib} velmora_warnings benchmark::benchmark)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/bench
                             ${PROJECT_SOURCE_DIR}/tests)
  add_dependencies(bench ${name})
endfunction()
