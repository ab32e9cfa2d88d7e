# The editor's parts take the small interfaces the screen wires for them, never the screen itself: fails
# naming every source or header under ROOT (the editor's folder) that names the screen's controller class,
# except the controller's own files and the registry of interface builders.
# cmake -DROOT=<editor folder> -P part_names_check.cmake
if(NOT ROOT)
    message(FATAL_ERROR "part_names_check.cmake: ROOT is required")
endif()

set(controller EditViewController)
file(GLOB_RECURSE candidates RELATIVE ${ROOT} ${ROOT}/src/*.cpp ${ROOT}/src/*.h ${ROOT}/include/*.h)
list(SORT candidates)
set(offenders)
foreach(candidate ${candidates})
    get_filename_component(name ${candidate} NAME)
    if(name MATCHES "^${controller}" OR name STREQUAL "Interfaces.cpp")
        continue()
    endif()
    file(STRINGS ${ROOT}/${candidate} hits REGEX "(^|[^A-Za-z0-9_])${controller}([^A-Za-z0-9_]|$)")
    if(hits)
        list(APPEND offenders ${candidate})
    endif()
endforeach()

if(offenders)
    list(JOIN offenders "\n  " listed)
    message(FATAL_ERROR "These parts of the editor name ${controller}; give them the small interface they "
                        "use instead:\n  ${listed}")
endif()
list(LENGTH candidates count)
message(STATUS "${count} editor sources and headers checked: none of the parts names ${controller}")
