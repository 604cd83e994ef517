# Build helpers shared by every folder.

# The files the tests read (real MIDI files and the like), kept in the repository so that a clone
# alone builds and passes its tests.
set(KIV_TESTDATA_DIR "${PROJECT_SOURCE_DIR}/tests/data")

function(kiv_apply_sanitizer)
  if(KIV_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
  elseif(KIV_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
  elseif(NOT KIV_SANITIZE STREQUAL "")
    message(FATAL_ERROR "KIV_SANITIZE must be empty, address or thread")
  endif()
endfunction()

# kiv_unity_alone(file...): in unity builds (the sanitizer and fuzz builds batch a target's sources
# into a few translation units) these files of the current folder are compiled on their own: their
# file-local names are also used by other files of their target.
function(kiv_unity_alone)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# The Qt headers most window code includes, precompiled once for a target that includes Qt.
set(KIV_QT_PCH <QApplication> <QEvent> <QImage> <QMouseEvent> <QPainter> <QWidget> CACHE INTERNAL "")

# kiv_warnings(target): the warning level every target of ours builds with.
function(kiv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  # A control's Create takes the control's own arguments and hides the window's general one, as
  # the classic window classes do on purpose; clang's -Wall says so for every control in every
  # file that includes it (g++ 12 does not), burying the warnings that matter.
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${target} PRIVATE -Wno-overloaded-virtual)
  endif()
endfunction()

# kiv_test_code(target): the flags of a test program's own code.
function(kiv_test_code name)
  # A test's own code compiles unoptimised under a sanitizer (it takes half the time, the sanitizer
  # checks every access all the same) and where KIV_TEST_OPT asks (CI's normal build): the code
  # under test keeps its library's optimisation.
  if(KIV_TEST_OPT)
    target_compile_options(${name} PRIVATE ${KIV_TEST_OPT})
  elseif(KIV_SANITIZE)
    target_compile_options(${name} PRIVATE -O0)
  endif()
  # The checkout's and the build's folders come from kiv_test_paths (tests/TestPaths.h), never
  # from this code's flags: its objects stay the same in every clone, for the compiler cache.
  target_link_libraries(${name} PRIVATE kiv_test_paths)
endfunction()

# kiv_reaches(target lib out): whether the target links lib, itself or through the libraries it
# links; the answers are kept for the targets met on the way.
function(kiv_reaches target lib out)
  get_property(known GLOBAL PROPERTY KIV_REACHES_${lib}_${target} SET)
  if(NOT known)
    set(found OFF)
    get_target_property(libs ${target} LINK_LIBRARIES)
    foreach(linked IN LISTS libs)
      if(linked STREQUAL lib)
        set(found ON)
      elseif(TARGET ${linked})
        get_target_property(imported ${linked} IMPORTED)
        if(NOT imported)
          kiv_reaches(${linked} ${lib} below)
          if(below)
            set(found ON)
          endif()
        endif()
      endif()
      if(found)
        break()
      endif()
    endforeach()
    set_property(GLOBAL PROPERTY KIV_REACHES_${lib}_${target} ${found})
  endif()
  get_property(answer GLOBAL PROPERTY KIV_REACHES_${lib}_${target})
  set(${out} ${answer} PARENT_SCOPE)
endfunction()

# kiv_add_gtest(name [QT] LABELS l1 [l2..] SOURCES s.. LIBS lib.. [ALONE test..])
# One GoogleTest program; each of its tests becomes a ctest test carrying the labels
# (the folder's name, and "threads" for suites that ThreadSanitizer must also run), or with
# KIV_TEST_PROGRAMS the program becomes one (scripts/run-test-program names the tests at fault).
# QT: the program links Qt's window libraries, and its files get Qt's window headers precompiled
# with GoogleTest's. ALONE: tests that leave the process changed for the tests after them, which
# keep an entry each when the rest of the program runs as one.
function(kiv_add_gtest name)
  cmake_parse_arguments(T "QT" "" "LABELS;SOURCES;LIBS;ALONE" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  kiv_test_code(${name})
  # A program that reaches the document checks every track register's record against the whole
  # track (tests/document/WholeTrackAudit.cpp).
  if(TARGET kiv_whole_track_audit)
    kiv_reaches(${name} kiv_document audited)
    if(audited)
      target_link_libraries(${name} PRIVATE kiv_whole_track_audit)
    endif()
  endif()
  # GoogleTest's and GoogleMock's headers are a third of a test file's compile time, and Qt's
  # window headers as much again: they are precompiled once for all the programs of one kind.
  # A precompiled header serves only code compiled with its flags and with every macro it was made
  # with: the programs over Qt compile position-independent as Qt asks, and some link more of Qt.
  if(T_QT)
    set(kind qt)
  else()
    set(kind plain)
  endif()
  set(pch_owner kiv_test_pch_${kind})
  if(NOT TARGET ${pch_owner})
    # Made with what every program of its kind has and no more. Its source is written only when
    # its text changes: written anew at each configure, the program would be built again (CI's
    # last step configures the build of the step before it once more).
    set(source "${PROJECT_BINARY_DIR}/tests/${pch_owner}.cpp")
    file(CONFIGURE OUTPUT "${source}" CONTENT "int main() { return 0; }\n")
    add_executable(${pch_owner} EXCLUDE_FROM_ALL "${source}")
    target_link_libraries(${pch_owner} PRIVATE GTest::gtest GTest::gmock)
    kiv_test_code(${pch_owner})
    target_precompile_headers(${pch_owner} PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
    if(T_QT)
      target_link_libraries(${pch_owner} PRIVATE Qt6::Widgets)
      target_precompile_headers(${pch_owner} PRIVATE ${KIV_QT_PCH})
    endif()
  endif()
  target_precompile_headers(${name} REUSE_FROM ${pch_owner})
  kiv_warnings(${name})
  if(KIV_TEST_PROGRAMS)
    set(runner "${PROJECT_SOURCE_DIR}/scripts/run-test-program")
    set(entries ${name})
    if(T_ALONE)
      list(JOIN T_ALONE ":" alone)
      add_test(NAME ${name} COMMAND "${runner}" $<TARGET_FILE:${name}> --gtest_filter=-${alone})
      foreach(test IN LISTS T_ALONE)
        add_test(NAME ${test} COMMAND "${runner}" $<TARGET_FILE:${name}> --gtest_filter=${test})
        list(APPEND entries ${test})
      endforeach()
    else()
      add_test(NAME ${name} COMMAND "${runner}" $<TARGET_FILE:${name}>)
    endif()
    set_tests_properties(${entries} PROPERTIES LABELS "${T_LABELS}" ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  else()
    include(GoogleTest)
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    # The labels are set after discovery: passed through gtest_discover_tests, a second label
    # would be read as the name of another test property.
    set(labels_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake")
    file(WRITE "${labels_file}"
      "foreach(test IN LISTS ${name}_TESTS)\n"
      "  set_tests_properties(\"\${test}\" PROPERTIES LABELS \"${T_LABELS}\")\n"
      "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${labels_file}")
  endif()
  if(TARGET kiv_tests)
    add_dependencies(kiv_tests ${name})
  endif()
  # The ThreadSanitizer run builds only the threaded suites (target kiv_threaded_tests).
  if("threads" IN_LIST T_LABELS)
    if(NOT TARGET kiv_threaded_tests)
      add_custom_target(kiv_threaded_tests)
    endif()
    add_dependencies(kiv_threaded_tests ${name})
  endif()
endfunction()

# kiv_unity_off(target...): these targets are never batched, even in a unity build (their files
# share file-local names too widely to list them in kiv_unity_alone).
function(kiv_unity_off)
  set_target_properties(${ARGN} PROPERTIES UNITY_BUILD OFF KIV_UNITY_OFF ON)
endfunction()

function(kiv_targets_below dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    kiv_targets_below("${sub}" below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# kiv_write_unity_manifest(file): one "target<TAB>source" line for each of our source files that a
# unity build batches, for scripts/check-unity-names, which the normal build's tests run: a name
# that would clash in a batch fails there, not only in the sanitizer builds.
function(kiv_write_unity_manifest file)
  kiv_targets_below("${PROJECT_SOURCE_DIR}" targets)
  set(lines "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(never_batched ${target} KIV_UNITY_OFF)
    if(never_batched OR NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
      if(NOT source MATCHES "\\.(cpp|cc|cxx)$")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${dir}" OUTPUT_VARIABLE path)
      get_source_file_property(alone "${path}" DIRECTORY "${dir}" SKIP_UNITY_BUILD_INCLUSION)
      if(NOT alone AND EXISTS "${path}")
        string(APPEND lines "${target}\t${path}\n")
      endif()
    endforeach()
  endforeach()
  file(WRITE "${file}" "${lines}")
endfunction()

# kiv_batch_relocatably(): in a unity build, each target's batches are written by us rather than
# by CMake, with the same files in the same batches of CMAKE_UNITY_BUILD_BATCH_SIZE, but each file
# included by its path from the batch, not by its absolute path. A checkout in another folder then
# writes the very same batches, and the compiler cache takes their objects without running the
# preprocessor (its direct mode hashes a batch's text, which CMake's batches make differ by
# folder). A file CMake would not batch (left alone, header only, generated, or with compile
# settings of its own) is compiled as CMake would compile it.
function(kiv_batch_relocatably)
  if(NOT CMAKE_UNITY_BUILD)
    return()
  endif()
  kiv_targets_below("${PROJECT_SOURCE_DIR}" targets)
  # Every target's files are chosen before any is marked header only: a file two targets share
  # goes into the batches of both.
  set(batching "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(unity ${target} UNITY_BUILD)
    if(NOT unity OR NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    set(batched "")
    foreach(source IN LISTS sources)
      if(NOT source MATCHES "\\.(cpp|cc|cxx)$" OR source MATCHES "[$<>]")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${dir}" NORMALIZE OUTPUT_VARIABLE path)
      set(own_settings FALSE)
      foreach(property SKIP_UNITY_BUILD_INCLUSION HEADER_FILE_ONLY GENERATED COMPILE_OPTIONS COMPILE_DEFINITIONS
                       COMPILE_FLAGS INCLUDE_DIRECTORIES)
        get_source_file_property(value "${path}" TARGET_DIRECTORY ${target} ${property})
        if(value AND NOT value STREQUAL "NOTFOUND")
          set(own_settings TRUE)
        endif()
      endforeach()
      if(NOT own_settings AND EXISTS "${path}")
        list(APPEND batched "${path}")
      endif()
    endforeach()
    set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
    if(batched)
      list(APPEND batching ${target})
      set(batched_${target} "${batched}")
    endif()
  endforeach()
  foreach(target IN LISTS batching)
    set(batched "${batched_${target}}")
    get_target_property(binary_dir ${target} BINARY_DIR)
    set(batch_dir "${binary_dir}/kiv_unity")
    list(LENGTH batched count)
    set(index 0)
    set(batch_files "")
    while(index LESS count)
      math(EXPR batch "${index} / ${CMAKE_UNITY_BUILD_BATCH_SIZE}")
      set(text "/* ${target}: files batched into one translation unit (cmake/KivHelpers.cmake) */\n")
      math(EXPR last "${index} + ${CMAKE_UNITY_BUILD_BATCH_SIZE} - 1")
      if(last GREATER_EQUAL count)
        math(EXPR last "${count} - 1")
      endif()
      foreach(i RANGE ${index} ${last})
        list(GET batched ${i} path)
        file(RELATIVE_PATH relative "${batch_dir}" "${path}")
        string(APPEND text "#include \"${relative}\"\n")
      endforeach()
      set(batch_file "${batch_dir}/${target}_${batch}.cxx")
      # Written only when its text changes, so that a new configuration rebuilds nothing.
      file(CONFIGURE OUTPUT "${batch_file}" CONTENT "${text}" @ONLY)
      list(APPEND batch_files "${batch_file}")
      math(EXPR index "${last} + 1")
    endwhile()
    set_source_files_properties(${batched} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
    target_sources(${target} PRIVATE ${batch_files})
  endforeach()
endfunction()
