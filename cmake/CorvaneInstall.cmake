# What `cmake --install` puts under its prefix (~/.local or /usr/local, any other too):
#
#   bin/corvane                                  a link to the program, for the desktop entry and a shell
#   <libdir>/corvane/Corvane, corvane-worker     the program, the sandboxed worker beside the libraries
#   <libdir>/corvane/lib*.so                     the project's shared libraries
#   <libdir>/corvane/<app resources>             the main bundle: the program finds it beside itself
#   <libdir>/corvane/<Name>.bundle               each library's bundle beside it (fonts, components, models)
#   share/applications/corvane.desktop           the desktop menu's entry
#   share/icons/hicolor/<N>x<N>/apps/corvane.png the app's icon at the standard sizes, and scalable/
#
# Everything the program finds, it finds beside itself through /proc/self/exe (the link resolves to the
# private folder), so an installed copy runs the same with the source and build trees moved away. The
# installed files find one another through RUNPATH $ORIGIN (CMAKE_INSTALL_RPATH, set before the targets).
# The segmentation models are the build's Models.bundle, which holds them only when scripts/setup had
# built them before the build (README).

set(CORVANE_INSTALL_PRIVATE_DIR ${CMAKE_INSTALL_LIBDIR}/corvane)

# The project's shared libraries that the program and the worker load, and the worker's kind modules: every
# shared library and module target of the folders below, but the test and benchmark helpers.
function(corvane_collect_shared_libraries out dir)
    set(found)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(type MATCHES "^(SHARED|MODULE)_LIBRARY$" AND NOT target MATCHES "(test|bench|fuzz|stand_in)")
            list(APPEND found ${target})
        endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir ${subdirs})
        corvane_collect_shared_libraries(below ${subdir})
        list(APPEND found ${below})
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

if(TARGET Corvane AND TARGET worker_program)
    corvane_collect_shared_libraries(corvane_installed_libraries ${PROJECT_SOURCE_DIR})
    install(TARGETS Corvane worker_program ${corvane_installed_libraries}
            RUNTIME DESTINATION ${CORVANE_INSTALL_PRIVATE_DIR}
            LIBRARY DESTINATION ${CORVANE_INSTALL_PRIVATE_DIR})

    # The main bundle: the app's resources, as the build copies them beside the program.
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/app/resources/ DESTINATION ${CORVANE_INSTALL_PRIVATE_DIR})
    # Each library's bundle, beside the library that looks for it (the build tree's copies, which hold what
    # the build made: the enciphered models exist only where scripts/setup had built them).
    foreach(bundle platform/gfx/PlatformGfx.bundle components/Components.bundle segmentation/Models.bundle)
        install(DIRECTORY ${PROJECT_BINARY_DIR}/${bundle} DESTINATION ${CORVANE_INSTALL_PRIVATE_DIR} OPTIONAL
                PATTERN ".copied" EXCLUDE)
    endforeach()

    # bin/corvane, a relative link (the prefix may be moved or staged under DESTDIR).
    file(RELATIVE_PATH corvane_link_target ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}
         ${CMAKE_INSTALL_PREFIX}/${CORVANE_INSTALL_PRIVATE_DIR}/Corvane)
    install(CODE "
        set(bindir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
        file(MAKE_DIRECTORY \"\${bindir}\")
        file(CREATE_LINK \"${corvane_link_target}\" \"\${bindir}/corvane\" SYMBOLIC)
        message(STATUS \"Installing: \${bindir}/corvane -> ${corvane_link_target}\")")

    # The desktop entry names the installed program by its full path: a desktop menu does not search the
    # user's PATH, which need not hold ~/.local/bin. The prefix is read at install time (--prefix).
    install(CODE "
        set(program \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/corvane\")
        file(READ \"${PROJECT_SOURCE_DIR}/app/desktop/corvane.desktop.in\" entry)
        string(REPLACE \"@CORVANE_INSTALLED_PROGRAM@\" \"\${program}\" entry \"\${entry}\")
        set(dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\")
        file(MAKE_DIRECTORY \"\${dir}\")
        file(WRITE \"\${dir}/corvane.desktop\" \"\${entry}\")
        message(STATUS \"Installing: \${dir}/corvane.desktop\")")

    # The icon: the scalable drawing, and the sizes icon themes look for first, drawn from it at build time.
    set(icon_source ${PROJECT_SOURCE_DIR}/app/desktop/corvane.svg)
    install(FILES ${icon_source} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    find_program(CORVANE_RSVG_CONVERT rsvg-convert)
    if(CORVANE_RSVG_CONVERT)
        set(icon_files)
        foreach(size 16 22 24 32 48 64 128 256 512)
            set(icon ${PROJECT_BINARY_DIR}/icons/${size}x${size}/corvane.png)
            add_custom_command(OUTPUT ${icon}
                               COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/icons/${size}x${size}
                               COMMAND ${CORVANE_RSVG_CONVERT} -w ${size} -h ${size} -o ${icon} ${icon_source}
                               DEPENDS ${icon_source} VERBATIM)
            list(APPEND icon_files ${icon})
            install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
        endforeach()
        add_custom_target(corvane_icons ALL DEPENDS ${icon_files})
    else()
        message(STATUS "rsvg-convert not found: only the scalable icon is installed (scripts/setup installs it)")
    endif()
endif()

# An install into a temporary prefix, started headless with the source and build trees hidden.
if(TARGET Corvane AND TARGET worker_program)
    add_test(NAME app_install_test
             COMMAND bash ${PROJECT_SOURCE_DIR}/cmake/tests/install_check.sh ${CMAKE_COMMAND} ${PROJECT_SOURCE_DIR}
                     ${PROJECT_BINARY_DIR})
    set_tests_properties(app_install_test PROPERTIES LABELS unit SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()
