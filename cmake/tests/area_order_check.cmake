# Configures the two-area tree of FIXTURE (areas base → top) once as it is and once per wrong dependency,
# with the area order check of MODULE: the clean tree configures, each wrong one fails naming its fault.
# cmake -DFIXTURE=<tree> -DMODULE=<CorvaneAreaOrder.cmake> -DWORK=<scratch folder> [-DGENERATOR=<generator>]
#       [-DCXX_COMPILER=<compiler>] -P area_order_check.cmake
foreach(required FIXTURE MODULE WORK)
    if(NOT ${required})
        message(FATAL_ERROR "area_order_check.cmake: ${required} is required")
    endif()
endforeach()

set(source ${WORK}/source)
set(binary ${WORK}/build)
set(options)
if(GENERATOR)
    list(APPEND options -G ${GENERATOR})
endif()
if(CXX_COMPILER)
    list(APPEND options -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
endif()
# One build folder for every case: the compiler is looked at once.
file(REMOVE_RECURSE ${WORK})

set(failures 0)
set(headline "The area order (app/CMakeLists.txt: base → top) is broken")

# configure_case(<name> [CHANGES <file> <content>...] [EXPECT <text>...])
# The fixture with each <content> appended to its <file> (relative to the tree) configures when no text
# is expected, else fails with the headline and every expected text in its output.
function(configure_case name)
    cmake_parse_arguments(C "" "" "CHANGES;EXPECT" ${ARGN})
    file(REMOVE_RECURSE ${source})
    file(COPY ${FIXTURE}/ DESTINATION ${source})
    while(C_CHANGES)
        list(POP_FRONT C_CHANGES file content)
        get_filename_component(folder ${source}/${file} DIRECTORY)
        file(MAKE_DIRECTORY ${folder})
        file(APPEND ${source}/${file} "${content}\n")
    endwhile()
    execute_process(COMMAND ${CMAKE_COMMAND} ${options} -S ${source} -B ${binary}
                            -DCORVANE_AREA_ORDER_MODULE=${MODULE}
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    set(wrong "")
    if(NOT C_EXPECT AND NOT result EQUAL 0)
        set(wrong "configuring failed")
    elseif(C_EXPECT AND result EQUAL 0)
        set(wrong "configuring succeeded")
    elseif(C_EXPECT)
        # Compare without the message's line breaks and indents.
        string(REGEX REPLACE "[ \t\r\n]+" " " flat "${output}")
        foreach(text "${headline}" ${C_EXPECT})
            string(FIND "${flat}" "${text}" at)
            if(at LESS 0)
                string(APPEND wrong "the message lacks \"${text}\"; ")
            endif()
        endforeach()
    endif()
    if(wrong)
        message(SEND_ERROR "${name}: ${wrong}\n${output}")
        math(EXPR count "${failures} + 1")
        set(failures ${count} PARENT_SCOPE)
    else()
        message(STATUS "${name}: as expected")
    endif()
endfunction()

configure_case("a later area's test links, includes and names the folders of earlier areas")
configure_case("a test links a later area"
               CHANGES app/base/case.cmake "target_link_libraries(base_sample_test PRIVATE corvane_top)"
               EXPECT "'base_sample_test' of area 'base' links 'corvane_top' of area 'top'")
configure_case("a test links a later area's test support library"
               CHANGES app/base/case.cmake "target_link_libraries(base_sample_test PRIVATE corvane_top_testing)"
               EXPECT "'base_sample_test' of area 'base' links 'corvane_top_testing' of area 'top'")
configure_case("a test support library links a later area"
               CHANGES app/base/case.cmake "add_library(corvane_base_testing INTERFACE)
target_link_libraries(corvane_base_testing INTERFACE corvane_top)"
               EXPECT "'corvane_base_testing' of area 'base' links 'corvane_top' of area 'top'")
configure_case("a test names a later area's include folder"
               CHANGES app/base/case.cmake
                       "target_include_directories(base_sample_test PRIVATE \${CMAKE_CURRENT_SOURCE_DIR}/../top/include)"
               EXPECT "'base_sample_test' of area 'base' has the include folder top/include of area 'top'")
configure_case("a test includes a later area's header"
               CHANGES app/base/tests/other_test.cpp "#include <top/Top.h>"
               EXPECT "base/tests/other_test.cpp includes <top/Top.h> of area 'top'")
configure_case("a test fixture includes a later area's header by a quoted name"
               CHANGES app/base/tests/support/Fixture.h "#  include \"top/Top.h\""
               EXPECT "base/tests/support/Fixture.h includes <top/Top.h> of area 'top'")
configure_case("a test support library's header includes a later area's header"
               CHANGES app/base/testing/include/base/testing/Fake.h "#include <top/Top.h>"
               EXPECT "base/testing/include/base/testing/Fake.h includes <top/Top.h> of area 'top'")
configure_case("a benchmark includes a later area's header"
               CHANGES app/base/bench/base_bench.cpp "#include <top/Top.h>"
               EXPECT "base/bench/base_bench.cpp includes <top/Top.h> of area 'top'")
configure_case("every offence is listed, not only the first"
               CHANGES app/base/tests/sample_test.cpp "#include <top/Top.h>"
                       app/base/case.cmake "target_link_libraries(base_sample_test PRIVATE corvane_top)"
               EXPECT "base/tests/sample_test.cpp includes <top/Top.h> of area 'top'"
                      "'base_sample_test' of area 'base' links 'corvane_top' of area 'top'")

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} case(s) of the area order check went wrong")
endif()
