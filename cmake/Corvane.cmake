# Shared build settings and helpers for every library, test and benchmark.

# Warnings for our own targets only (third-party headers come in as SYSTEM).
add_library(corvane_warnings INTERFACE)
target_compile_options(corvane_warnings INTERFACE -Wall -Wextra -Werror)
# GCC 12 reports bogus -Wrestrict overlaps and -Wstringop-overflow writes inside std::string and
# std::vector at -O3 (Release, the benchmark builds).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(corvane_warnings INTERFACE -Wno-restrict -Wno-stringop-overflow)
endif()

if(CORVANE_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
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

# corvane_add_test(NAME <name> SOURCES <files...> [LIBS <targets...>] [LABELS <labels...>] [TIMEOUT <s>])
# One GoogleTest program registered as one ctest entry. Labels: unit, ui, net, slow, tsan
# (tsan = also run in the ThreadSanitizer pass).
function(corvane_add_test)
    cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE corvane_warnings GTest::gtest GTest::gtest_main GTest::gmock
                          Threads::Threads ${T_LIBS})
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    if(NOT T_LABELS)
        set(T_LABELS unit)
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 600)
    endif()
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT}
                         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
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
