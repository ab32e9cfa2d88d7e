# Shared build settings and helpers for every library, test and benchmark.

# Warnings for our own targets only (third-party headers come in as SYSTEM).
add_library(corvane_warnings INTERFACE)
target_compile_options(corvane_warnings INTERFACE -Wall -Wextra -Werror)
# GCC 12 reports bogus -Wrestrict overlaps and -Wstringop-overflow writes inside std::string and
# std::vector at -O3 (Release, the benchmark builds).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(corvane_warnings INTERFACE -Wno-restrict -Wno-stringop-overflow)
endif()

# The screen tests spend their time in pixel loops, which unoptimised instrumented code runs slowly; the
# sanitizer build can be optimised a little (-DCORVANE_SANITIZE_OPTIMIZE=-O1; empty: the build type's).
# At -O1 a file compiles about half as long again (README, CI time).
set(CORVANE_SANITIZE_OPTIMIZE "" CACHE STRING "Optimisation of the AddressSanitizer build, such as -O1")
if(CORVANE_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    if(CORVANE_SANITIZE_OPTIMIZE)
        add_compile_options(${CORVANE_SANITIZE_OPTIMIZE})
        # GCC 12 at -O1 under ASan reports false "may be used uninitialized" warnings inside std::regex,
        # which -Werror makes build errors. The plain build keeps the warning.
        if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
            target_compile_options(corvane_warnings INTERFACE -Wno-maybe-uninitialized)
        endif()
    endif()
    add_link_options(-fsanitize=address,undefined)
elseif(CORVANE_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(NOT CORVANE_SANITIZE STREQUAL "")
    message(FATAL_ERROR "CORVANE_SANITIZE must be empty, 'address' or 'thread'")
endif()

find_package(GTest REQUIRED)
find_package(Threads REQUIRED)
if(CORVANE_BENCH)
    find_package(benchmark REQUIRED)
endif()

# ---- precompiled headers ----------------------------------------------------------------------------------
# Parsing headers is about half of each file's compile, GoogleTest and the screen fixture alone about a
# quarter of a screen test's. Each test program reuses one of two precompiled headers (GoogleTest and the
# standard library; with the screen fixture and the toolkit's common headers for the programs that link
# the fixture); a target owns each, built from an empty file with the flags of its users. The libraries
# have none: loading a precompiled header costs a unity batch more than parsing the standard library once.
# (libFuzzer builds differ per library in their flags: no precompiled headers there.)
# Off until a whole build has passed with it: a program may warn only with the header precompiled (GCC 12
# reported a false -Warray-bounds in std::string's operator+ in one).
option(CORVANE_PCH "Precompile the headers that the test programs share" OFF)
set(corvane_pch ${CORVANE_PCH})
if(CORVANE_FUZZ)
    set(corvane_pch OFF)
endif()
set(CORVANE_PCH_ENABLED ${corvane_pch})
set(CORVANE_STD_HEADERS
    <algorithm> <array> <atomic> <chrono> <cmath> <cstddef> <cstdint> <cstdlib> <cstring> <filesystem>
    <fstream> <functional> <map> <memory> <mutex> <optional> <set> <sstream> <string> <string_view>
    <thread> <unordered_map> <utility> <vector>)
# What a target that uses or owns a precompiled header needs (ccache's preprocessor mode sees the header
# only when GCC names it in its output).
function(corvane_pch_options target)
    if(CORVANE_CCACHE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -fpch-preprocess)
    endif()
endfunction()
if(CORVANE_PCH_ENABLED)
    # The packages of SDL and Pango ask their users for _REENTRANT (or -pthread, which defines it), and a
    # precompiled header is refused where a macro it tested differs. Every target defines it: on glibc it
    # changes nothing that the GNU mode the compiler runs in does not already give.
    add_compile_definitions(_REENTRANT)
    set(corvane_pch_owner ${PROJECT_SOURCE_DIR}/platform/testing/pch/precompiled_headers.cpp)
    add_executable(corvane_test_headers ${corvane_pch_owner})
    target_link_libraries(corvane_test_headers PRIVATE corvane_warnings GTest::gtest GTest::gtest_main
                          Threads::Threads)
    target_precompile_headers(corvane_test_headers PRIVATE <gtest/gtest.h> ${CORVANE_STD_HEADERS})
    add_executable(corvane_ui_test_headers ${corvane_pch_owner})
    target_link_libraries(corvane_ui_test_headers PRIVATE corvane_warnings GTest::gtest GTest::gtest_main
                          Threads::Threads corvane_testing_ui)
    target_precompile_headers(corvane_ui_test_headers PRIVATE
        <gtest/gtest.h> ${CORVANE_STD_HEADERS}
        <testkit/ScreenTest.h> <testkit/Pixels.h> <testkit/TemporaryFolder.h>
        <host/HeadlessHost.h> <ui/Button.h> <ui/ImageView.h> <ui/Label.h> <ui/Layer.h> <ui/ViewController.h>
        <ui/Window.h> <gfx/Image.h> <core/RunLoop.h>)
    # A precompiled header keeps the exact contents of its headers (#pragma once compares them), while
    # ccache's preprocessor mode also matches a header whose comments alone changed: a header precompiled
    # from the older text then makes its users include the changed header a second time (redefinitions),
    # and the cache keeps answering with it. The two headers are looked up by their headers' whole contents
    # only (depend mode), with a file of their own in the key, so no entry such a lookup made is ever used.
    set(pch_launcher ${CORVANE_ENV} ${CORVANE_CCACHE_ENV} ${CORVANE_CCACHE})
    foreach(owner corvane_test_headers corvane_ui_test_headers)
        corvane_pch_options(${owner})
        if(CMAKE_CXX_COMPILER_LAUNCHER STREQUAL "${pch_launcher}")
            set_target_properties(${owner} PROPERTIES CXX_COMPILER_LAUNCHER
                "${CORVANE_ENV};${CORVANE_CCACHE_ENV};CCACHE_DEPEND=1;CCACHE_EXTRAFILES=${corvane_pch_owner};${CORVANE_CCACHE}")
        endif()
    endforeach()
endif()

# OpenCV from Debian's per-module -dev packages, which ship no CMake config.
# Test oracle for tesselo; at run time only segmentation (dnn) and media (objdetect) use it.
function(corvane_opencv_target)
    if(TARGET Corvane::OpenCV)
        return()
    endif()
    find_path(CORVANE_OPENCV_INCLUDE opencv2/core.hpp PATHS /usr/include/opencv4 REQUIRED)
    add_library(corvane_opencv INTERFACE)
    target_include_directories(corvane_opencv SYSTEM INTERFACE ${CORVANE_OPENCV_INCLUDE})
    foreach(module core imgproc imgcodecs dnn objdetect features2d)
        find_library(CORVANE_OPENCV_${module} opencv_${module})
        if(CORVANE_OPENCV_${module})
            target_link_libraries(corvane_opencv INTERFACE ${CORVANE_OPENCV_${module}})
        endif()
    endforeach()
    add_library(Corvane::OpenCV ALIAS corvane_opencv)
endfunction()

# corvane_path_definition(<target> <NAME> <path>)
# Defines NAME as the quoted path only for the target's sources that name it. An absolute path on a
# compile line keeps ccache's direct lookup from serving another clone of the project, so every other
# source keeps a line that names no folder of this checkout.
function(corvane_path_definition target name path)
    get_target_property(sources ${target} SOURCES)
    get_target_property(folder ${target} SOURCE_DIR)
    foreach(source ${sources})
        if(source MATCHES "^\\$<")
            continue()
        endif()
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${folder} OUTPUT_VARIABLE file)
        if(NOT EXISTS ${file} OR IS_DIRECTORY ${file})
            continue()
        endif()
        file(STRINGS ${file} uses REGEX "${name}" LIMIT_COUNT 1)
        if(uses)
            set_property(SOURCE ${file} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_DEFINITIONS
                         ${name}="${path}")
        endif()
    endforeach()
endfunction()

# corvane_add_test(NAME <name> SOURCES <files...> [LIBS <targets...>] [LABELS <labels...>] [TIMEOUT <s>])
# One GoogleTest program registered as one ctest entry. Labels: unit, ui, net, slow, tsan
# (tsan = also run in the ThreadSanitizer pass).
function(corvane_add_test)
    cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE corvane_warnings GTest::gtest GTest::gtest_main GTest::gmock
                          Threads::Threads ${T_LIBS})
    if(CORVANE_PCH_ENABLED)
        if("corvane_testing_ui" IN_LIST T_LIBS)
            target_precompile_headers(${T_NAME} REUSE_FROM corvane_ui_test_headers)
        else()
            target_precompile_headers(${T_NAME} REUSE_FROM corvane_test_headers)
        endif()
        corvane_pch_options(${T_NAME})
    endif()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    if(NOT T_LABELS)
        set(T_LABELS unit)
    endif()
    # A limit only a hang reaches: ten times what the slowest program takes on a quiet machine. Instrumented
    # code runs the same work several times slower: the slowest programs take a minute and a half under
    # ASan+UBSan and close to three under TSan, against a minute in the plain build.
    set(default_timeout 600)
    if(NOT CORVANE_SANITIZE STREQUAL "")
        set(default_timeout 1800)
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT ${default_timeout})
    elseif(NOT CORVANE_SANITIZE STREQUAL "")
        # An area's own shorter limit is set for a plain build: a sanitizer build gives it three times as
        # long (at most the default).
        math(EXPR T_TIMEOUT "${T_TIMEOUT} * 3")
        if(T_TIMEOUT GREATER default_timeout)
            set(T_TIMEOUT ${default_timeout})
        endif()
    endif()
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT}
                         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    # Each program has a home folder of its own in the build tree (scripts/test empties them before a
    # pass): programs running side by side never read what another wrote in the defaults (a language one
    # of them chose), and none reaches the user's own. A test that needs another home makes one
    # (testkit::TemporaryFolder::asHome).
    set_property(TEST ${T_NAME} APPEND PROPERTY ENVIRONMENT "CORVANE_HOME=${CMAKE_BINARY_DIR}/test-homes/${T_NAME}")
endfunction()

# corvane_test_uses_every_core(<tests...>)
# For programs that run the real networks, which take a thread per core: ctest counts each as the whole
# machine, so `ctest -j` never starts more beside it than the cores allow, and its waits stay far from
# their deadlines on a loaded machine.
cmake_host_system_information(RESULT CORVANE_CORES QUERY NUMBER_OF_LOGICAL_CORES)
function(corvane_test_uses_every_core)
    foreach(test ${ARGN})
        set_tests_properties(${test} PROPERTIES PROCESSORS ${CORVANE_CORES})
    endforeach()
endfunction()

# corvane_test_labels(<out-var> <stem> [<label for unmarked names>])
# The labels of the test program <stem>.cpp, from its name alone:
#   <name>_ui_test → ui, <name>_net_test → net, <name>_slow_test → slow, anything else → unit
#   (or the given label), and <name>_threaded_test, also before one of those markers
#   (<name>_threaded_net_test), adds tsan: the program also runs in the ThreadSanitizer pass.
function(corvane_test_labels out stem)
    set(kind unit)
    if(ARGC GREATER 2)
        set(kind ${ARGV2})
    endif()
    set(name ${stem})
    if(name MATCHES "^(.*)_(ui|net|slow)_test$")
        set(kind ${CMAKE_MATCH_2})
        set(name "${CMAKE_MATCH_1}_test")
    endif()
    set(labels ${kind})
    if(name MATCHES "_threaded_test$")
        list(APPEND labels tsan)
    endif()
    set(${out} ${labels} PARENT_SCOPE)
endfunction()

# corvane_add_tests([PREFIX <prefix>] [LIBS <targets...>] [SOURCES <support files...>] [LABEL <label>]
#                   [TIMEOUT <s>] [ALL_THREADED] [FOLDERS <folders...>])
# Registers every tests/*_test.cpp of the current folder (and tests/<folder>/*_test.cpp of each of
# FOLDERS, for a library whose tests are grouped by concern) as the program <prefix>_<file name>, labelled
# from its file name (corvane_test_labels; LABEL replaces unit for names without a marker, ALL_THREADED
# adds tsan to every program). Each program links corvane_testing (corvane_testing_ui too for ui
# programs), LIBS and the SOURCES (compiled once for all of them), and sees the folder's tests/ as an
# include folder. Inside an app area (after corvane_add_area) PREFIX defaults to the area's name, the
# area's library is linked, and the app resources are copied beside the programs, whose main bundle that
# folder is.
# Sets CORVANE_ADDED_TESTS in the caller to the names of the programs.
function(corvane_add_tests)
    cmake_parse_arguments(T "ALL_THREADED" "PREFIX;LABEL;TIMEOUT" "LIBS;SOURCES;FOLDERS" ${ARGN})
    get_directory_property(area CORVANE_AREA)
    if(NOT T_PREFIX)
        if(NOT area)
            message(FATAL_ERROR "corvane_add_tests: give a PREFIX (only an app area has a default)")
        endif()
        set(T_PREFIX ${area})
    endif()
    set(libs ${T_LIBS})
    if(area)
        list(PREPEND libs corvane_${area})
        corvane_bundle_resources(${T_PREFIX}_test_resources ${CMAKE_CURRENT_BINARY_DIR})
    endif()
    set(timeout)
    if(T_TIMEOUT)
        set(timeout TIMEOUT ${T_TIMEOUT})
    endif()

    set(globs ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
    foreach(folder ${T_FOLDERS})
        list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/tests/${folder}/*_test.cpp)
    endforeach()
    file(GLOB sources CONFIGURE_DEPENDS ${globs})
    # The support files are compiled once for all the folder's programs (an object library each links),
    # with the screen fixture's headers when any of those programs is a screen test.
    set(support)
    if(T_SOURCES)
        set(support ${T_PREFIX}_test_support_objects)
        set(support_testing corvane_testing)
        foreach(source ${sources})
            get_filename_component(stem ${source} NAME_WE)
            corvane_test_labels(labels ${stem} ${T_LABEL})
            if("ui" IN_LIST labels OR area)
                set(support_testing corvane_testing corvane_testing_ui)
            endif()
        endforeach()
        add_library(${support} OBJECT ${T_SOURCES})
        target_link_libraries(${support} PRIVATE corvane_warnings GTest::gtest GTest::gmock Threads::Threads
                              ${support_testing} ${libs})
        target_include_directories(${support} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
        if(area)
            corvane_path_definition(${support} CORVANE_RESOURCES_DIR "${CORVANE_RESOURCES_DIR}")
        endif()
    endif()
    set(added)
    foreach(source ${sources})
        get_filename_component(stem ${source} NAME_WE)
        corvane_test_labels(labels ${stem} ${T_LABEL})
        if(T_ALL_THREADED AND NOT "tsan" IN_LIST labels)
            list(APPEND labels tsan)
        endif()
        set(testing corvane_testing)
        if("ui" IN_LIST labels OR area)
            list(APPEND testing corvane_testing_ui)
        endif()
        set(name ${T_PREFIX}_${stem})
        corvane_add_test(NAME ${name} SOURCES ${source} LIBS ${testing} ${libs} ${support}
                         LABELS ${labels} ${timeout})
        target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
        if(area)
            corvane_path_definition(${name} CORVANE_RESOURCES_DIR "${CORVANE_RESOURCES_DIR}")
            add_dependencies(${name} ${T_PREFIX}_test_resources)
        endif()
        list(APPEND added ${name})
    endforeach()
    set(CORVANE_ADDED_TESTS ${added} PARENT_SCOPE)
endfunction()

# ---- app areas ------------------------------------------------------------------------------------------
# Static areas give the program its fastest start. The sanitizer builds link them as shared libraries
# instead: instrumented code is large (a screen test linking the areas statically is about 400 MB under
# ASan+UBSan), and some 460 test programs each carrying a copy fill a CI machine's disk and its linker's time.
if(CORVANE_SANITIZE STREQUAL "")
    set(corvane_shared_areas_default OFF)
else()
    set(corvane_shared_areas_default ON)
endif()
option(CORVANE_SHARED_AREAS "Link each app area as a shared library" ${corvane_shared_areas_default})
if(CORVANE_SHARED_AREAS)
    set(CORVANE_AREA_LIBRARY_TYPE SHARED)
else()
    set(CORVANE_AREA_LIBRARY_TYPE STATIC)
endif()
# The app is one library per area, linked in the order that app/CMakeLists.txt writes into
# CORVANE_AREA_ORDER: an area links only areas before it. Each area's code lives in a namespace named
# after it (NAMESPACE when it differs), which must not be one of the platform's.
set(CORVANE_PLATFORM_NAMESPACES core sandbox gfx ui net media services host)

# A program's folder is its main bundle, so the app resources are copied beside the program and beside
# the test programs of each area: corvane_bundle_resources(<name> <folder>) makes target <name> do that at
# every build; make the programs of that folder depend on it.
function(corvane_bundle_resources name folder)
    add_custom_target(${name} ALL
                      COMMAND ${CMAKE_COMMAND} -E copy_directory ${CORVANE_RESOURCES_DIR} ${folder}
                      COMMENT "Copying the app resources to ${folder}" VERBATIM)
endfunction()

# corvane_add_area(NAME <area> [NAMESPACE <namespace>] [DEPENDS <areas...>])
# (NAMESPACE defaults to CORVANE_AREA_NAMESPACE_<area>, else the area's name.)
# The library corvane_<area> (static unless CORVANE_SHARED_AREAS) from app/<area>/src/**.cpp (an area may
# group its sources in sub-folders), with app/<area>/include public; it links the platform, the components
# and corvane_<each area in DEPENDS>.
function(corvane_add_area)
    cmake_parse_arguments(A "" "NAME;NAMESPACE" "DEPENDS" ${ARGN})
    if(NOT A_NAME)
        message(FATAL_ERROR "corvane_add_area: NAME is required")
    endif()
    list(FIND CORVANE_AREA_ORDER ${A_NAME} position)
    if(position LESS 0)
        string(REPLACE ";" " → " order "${CORVANE_AREA_ORDER}")
        message(FATAL_ERROR "App area '${A_NAME}' is not in the area order (CORVANE_AREA_ORDER in "
                            "app/CMakeLists.txt: ${order})")
    endif()
    if(NOT A_NAMESPACE AND DEFINED CORVANE_AREA_NAMESPACE_${A_NAME})
        set(A_NAMESPACE ${CORVANE_AREA_NAMESPACE_${A_NAME}})
    elseif(NOT A_NAMESPACE)
        set(A_NAMESPACE ${A_NAME})
    endif()
    if(A_NAMESPACE IN_LIST CORVANE_PLATFORM_NAMESPACES)
        message(FATAL_ERROR "App area '${A_NAME}': its namespace '${A_NAMESPACE}' is a platform namespace "
                            "(${CORVANE_PLATFORM_NAMESPACES}); give the area another one with NAMESPACE")
    endif()
    foreach(dependency ${A_DEPENDS})
        corvane_check_area_link(${A_NAME} ${dependency})
    endforeach()

    set(target corvane_${A_NAME})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
    if(NOT sources)
        message(FATAL_ERROR "App area '${A_NAME}' has no source in ${CMAKE_CURRENT_SOURCE_DIR}/src")
    endif()
    add_library(${target} ${CORVANE_AREA_LIBRARY_TYPE} ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                               PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
    set(dependencies)
    foreach(dependency ${A_DEPENDS})
        list(APPEND dependencies corvane_${dependency})
    endforeach()
    target_link_libraries(${target} PUBLIC ${CORVANE_PLATFORM_LIBS} ${dependencies} PRIVATE corvane_warnings)
    corvane_path_definition(${target} CORVANE_RESOURCES_DIR "${CORVANE_RESOURCES_DIR}")
    set_target_properties(${target} PROPERTIES CORVANE_AREA ${A_NAME} CORVANE_AREA_NAMESPACE ${A_NAMESPACE})
    set_directory_properties(PROPERTIES CORVANE_AREA ${A_NAME})
    set_property(GLOBAL APPEND PROPERTY CORVANE_APP_AREAS ${target})
endfunction()

# Fails unless area <from> may link area <to> (an area before it in CORVANE_AREA_ORDER).
function(corvane_check_area_link from to)
    string(REPLACE ";" " → " order "${CORVANE_AREA_ORDER}")
    list(FIND CORVANE_AREA_ORDER ${from} from_position)
    list(FIND CORVANE_AREA_ORDER ${to} to_position)
    if(to_position LESS 0)
        message(FATAL_ERROR "App area '${from}' links '${to}', which is not an area (the area order in "
                            "app/CMakeLists.txt: ${order})")
    endif()
    if(NOT to_position LESS from_position)
        message(FATAL_ERROR "App area '${from}' may not link area '${to}': an area links only the areas "
                            "before it in the area order (app/CMakeLists.txt: ${order}). "
                            "Move the shared type into an earlier area, or give '${from}' a small interface "
                            "that '${to}' implements")
    endif()
endfunction()

# After every area: checks the links that were added outside corvane_add_area too.
function(corvane_check_area_links)
    get_property(areas GLOBAL PROPERTY CORVANE_APP_AREAS)
    foreach(target ${areas})
        get_target_property(area ${target} CORVANE_AREA)
        get_target_property(links ${target} LINK_LIBRARIES)
        get_target_property(interface_links ${target} INTERFACE_LINK_LIBRARIES)
        foreach(link ${links} ${interface_links})
            if(TARGET ${link})
                get_target_property(other ${link} CORVANE_AREA)
                if(other AND NOT other STREQUAL area)
                    corvane_check_area_link(${area} ${other})
                endif()
            endif()
        endforeach()
    endforeach()
endfunction()

# corvane_add_bench(NAME <name> SOURCES <files...> [LIBS <targets...>])
function(corvane_add_bench)
    if(NOT CORVANE_BENCH)
        return()
    endif()
    cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${B_NAME} ${B_SOURCES})
    target_link_libraries(${B_NAME} PRIVATE corvane_warnings benchmark::benchmark benchmark::benchmark_main
                          Threads::Threads ${B_LIBS})
    target_include_directories(${B_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/platform/testing/include)
endfunction()

# corvane_add_fuzzer(NAME <name> SOURCES <files...> LIBS <targets...> CORPUS <seed folder>
#                    [DEFINITIONS <definitions...>])
# One libFuzzer program (with -DCORVANE_FUZZ=ON under clang), built by the corvane_fuzzers target and
# listed with its seed folder in fuzz_targets.txt for scripts/fuzz.
function(corvane_add_fuzzer)
    cmake_parse_arguments(F "" "NAME;CORPUS" "SOURCES;LIBS;DEFINITIONS" ${ARGN})
    add_executable(${F_NAME} ${F_SOURCES})
    target_compile_definitions(${F_NAME} PRIVATE ${F_DEFINITIONS})
    target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${F_NAME} PRIVATE corvane_warnings ${F_LIBS})
    if(NOT TARGET corvane_fuzzers)
        add_custom_target(corvane_fuzzers)
    endif()
    add_dependencies(corvane_fuzzers ${F_NAME})
    set_property(GLOBAL APPEND PROPERTY CORVANE_FUZZ_TARGETS "$<TARGET_FILE:${F_NAME}> ${F_CORPUS}")
endfunction()
