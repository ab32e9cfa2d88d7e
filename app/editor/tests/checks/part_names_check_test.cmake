# The part-name check on a small tree: a part that names the controller (in a header and in a source) fails
# it, each named; the controller's own files, the interface registry and a longer name that merely starts
# with the class's name do not.
# cmake -DCHECK=<part_names_check.cmake> -DWORK=<scratch folder> -P part_names_check_test.cmake
foreach(required CHECK WORK)
    if(NOT ${required})
        message(FATAL_ERROR "part_names_check_test.cmake: ${required} is required")
    endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
file(WRITE ${WORK}/src/EditViewController.cpp "#include <editor/EditViewController.h>\n")
file(WRITE ${WORK}/src/EditViewControllerWiring.cpp "EditViewController& screen;\n")
file(WRITE ${WORK}/src/Interfaces.cpp "registerInterface<EditViewController>();\n")
file(WRITE ${WORK}/src/Quiet.cpp "EditViewControllerish only;\n")
file(WRITE ${WORK}/include/editor/Quiet.h "class EditorViews;\n")

function(run_check expect_failure)
    execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${WORK} -P ${CHECK} RESULT_VARIABLE result
                    OUTPUT_VARIABLE out ERROR_VARIABLE err)
    set(output "${out}${err}" PARENT_SCOPE)
    if(expect_failure AND result EQUAL 0)
        message(FATAL_ERROR "the check passed a tree with a part naming the controller:\n${out}${err}")
    elseif(NOT expect_failure AND NOT result EQUAL 0)
        message(FATAL_ERROR "the check failed a clean tree:\n${out}${err}")
    endif()
endfunction()

run_check(FALSE)

file(WRITE ${WORK}/include/editor/Sheet.h "class EditViewController;\n")
file(WRITE ${WORK}/src/Sheet.cpp "void Sheet::open(EditViewController& editor) {}\n")
run_check(TRUE)
foreach(expected include/editor/Sheet.h src/Sheet.cpp)
    if(NOT output MATCHES "${expected}")
        message(FATAL_ERROR "the check did not name ${expected}:\n${output}")
    endif()
endforeach()
foreach(allowed EditViewController.cpp EditViewControllerWiring.cpp Interfaces.cpp Quiet)
    if(output MATCHES "${allowed}")
        message(FATAL_ERROR "the check named ${allowed}, which may name the controller:\n${output}")
    endif()
endforeach()
