# Helpers shared by every area's CMakeLists.txt.

include_guard(GLOBAL)

function(velmoran_add_subdirectory_if_present dir)
    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt")
        add_subdirectory(${dir})
    endif()
endfunction()

# Our own warning flags; the framework's sources stay on its defaults.
function(velmoran_apply_warnings target)
    target_link_libraries(${target} PRIVATE juce::juce_recommended_warning_flags)
    target_compile_options(${target} PRIVATE -Wno-unused-parameter)
endfunction()

# Precompiled headers. Nearly every source includes the framework's GUI and plug-in headers,
# and every test GoogleTest's; parsing them again for each source took most of the build. One
# anchor target per kind makes the precompiled header once and the others reuse it: GCC takes a
# precompiled header only with the flags it was made with, and a library's position-independent
# code differs from an executable's. The library kind is made with hidden symbols, so only
# libraries built that way use it. Only targets that link the framework library may use one.
set(VELMORAN_CMAKE_DIR "${CMAKE_CURRENT_LIST_DIR}")
set(VELMORAN_FRAMEWORK_HEADERS
    <juce_audio_processors/juce_audio_processors.h>
    <juce_gui_extra/juce_gui_extra.h>
    <juce_cryptography/juce_cryptography.h>)

function(velmoran_precompiled_headers target kind)
    set(anchor velmoran_pch_${kind})
    if(NOT TARGET ${anchor})
        if(kind STREQUAL "library")
            add_library(${anchor} STATIC "${VELMORAN_CMAKE_DIR}/PrecompiledHeaderAnchor.cpp")
            set_target_properties(${anchor} PROPERTIES VISIBILITY_INLINES_HIDDEN ON CXX_VISIBILITY_PRESET hidden)
            target_link_libraries(${anchor} PRIVATE velmoran_juce)
            target_precompile_headers(${anchor} PRIVATE ${VELMORAN_FRAMEWORK_HEADERS})
        elseif(kind STREQUAL "test")
            add_executable(${anchor} "${VELMORAN_CMAKE_DIR}/PrecompiledHeaderAnchor.cpp")
            target_link_libraries(${anchor} PRIVATE velmoran_juce GTest::gtest GTest::gmock)
            target_precompile_headers(${anchor} PRIVATE ${VELMORAN_FRAMEWORK_HEADERS} <gtest/gtest.h> <gmock/gmock.h>)
        elseif(kind STREQUAL "benchmark")
            add_executable(${anchor} "${VELMORAN_CMAKE_DIR}/PrecompiledHeaderAnchor.cpp")
            target_link_libraries(${anchor} PRIVATE velmoran_juce benchmark::benchmark)
            target_precompile_headers(${anchor} PRIVATE ${VELMORAN_FRAMEWORK_HEADERS} <benchmark/benchmark.h>)
        else()
            message(FATAL_ERROR "No precompiled headers of kind ${kind}")
        endif()
        velmoran_apply_warnings(${anchor})
    endif()
    target_precompile_headers(${target} REUSE_FROM ${anchor})
endfunction()

# A static library of the given sources, with the repository root as the include root, the
# JUCE library and LIBS. Test and benchmark helpers that several executables share are built
# this way too, so they compile once for all of them rather than once in each.
function(velmoran_add_support_library target)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${target} STATIC ${ARG_SOURCES})
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${target} PUBLIC velmoran_juce ${ARG_LIBS})
    set_target_properties(${target} PROPERTIES
        POSITION_INDEPENDENT_CODE ON
        VISIBILITY_INLINES_HIDDEN ON
        CXX_VISIBILITY_PRESET hidden)
    velmoran_apply_warnings(${target})
    velmoran_precompiled_headers(${target} library)
endfunction()

# One static library per source folder: every .cpp of the folder and the areas named after
# DEPENDS.
function(velmoran_add_area_library target)
    cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    velmoran_add_support_library(${target} SOURCES ${sources} LIBS ${ARG_DEPENDS})
endfunction()

# The CTest properties of a test executable's tests: its labels, and a resource lock for tests
# that take a machine-wide lock (CTest then never runs two of them at once).
function(velmoran_test_properties out)
    cmake_parse_arguments(ARG "" "RESOURCE_LOCK" "LABELS" ${ARGN})
    # gtest_discover_tests flattens its property list, so a second label would be read as a
    # property name and the properties after it lost. Label whole folders with the directory
    # property LABELS instead.
    list(LENGTH ARG_LABELS label_count)
    if(label_count GREATER 1)
        message(FATAL_ERROR "One label per test executable (got ${ARG_LABELS})")
    endif()
    set(properties)
    if(ARG_LABELS)
        list(APPEND properties LABELS "${ARG_LABELS}")
    endif()
    if(ARG_RESOURCE_LOCK)
        list(APPEND properties RESOURCE_LOCK "${ARG_RESOURCE_LOCK}")
    endif()
    set(${out} "${properties}" PARENT_SCOPE)
endfunction()

# A GoogleTest executable with the shared test main, registered with CTest.
function(velmoran_add_test target)
    cmake_parse_arguments(ARG "" "RESOURCE_LOCK" "SOURCES;LIBS;LABELS" ${ARGN})
    if(NOT ARG_SOURCES)
        message(STATUS "${target}: no test sources yet")
        return()
    endif()
    add_executable(${target} ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE velmoran_test_main ${ARG_LIBS} GTest::gtest GTest::gmock)
    velmoran_apply_warnings(${target})
    velmoran_precompiled_headers(${target} test)
    velmoran_test_properties(properties LABELS ${ARG_LABELS} RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
    if(properties)
        gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
    else()
        gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
    endif()
endfunction()

function(velmoran_add_benchmark target)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${target} ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE velmoran_juce ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
    velmoran_apply_warnings(${target})
    velmoran_precompiled_headers(${target} benchmark)
endfunction()
