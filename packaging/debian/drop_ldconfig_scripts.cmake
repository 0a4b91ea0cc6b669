# Run by CPack after it has made the packages. For a package with a shared
# library in /usr/lib, CPack writes a postinst and a postrm that call
# ldconfig; Debian runs ldconfig through the trigger in the package's
# control files instead (packaging/debian/triggers), so those two scripts
# are taken out again and the package is built anew from the same tree.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "\\.deb$")
        continue()
    endif()
    set(tree "${package}.tree")
    file(REMOVE_RECURSE "${tree}")
    execute_process(COMMAND dpkg-deb --raw-extract "${package}" "${tree}"
                    RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "dpkg-deb could not take ${package} apart")
    endif()
    set(changed FALSE)
    foreach(script postinst postrm)
        set(path "${tree}/DEBIAN/${script}")
        if(EXISTS "${path}")
            file(STRINGS "${path}" lines REGEX "[^ \t]")
            list(FILTER lines EXCLUDE REGEX "^#!|^set -e$|^if \\[ \"\\$1\" = \"(configure|remove)\" \\]; then$|^\tldconfig$|^fi$")
            if(lines STREQUAL "")
                file(REMOVE "${path}")
                set(changed TRUE)
            endif()
        endif()
    endforeach()
    if(changed)
        execute_process(COMMAND dpkg-deb --root-owner-group --build "${tree}" "${package}"
                        OUTPUT_QUIET RESULT_VARIABLE failed)
        if(failed)
            message(FATAL_ERROR "dpkg-deb could not build ${package} again")
        endif()
    endif()
    file(REMOVE_RECURSE "${tree}")
endforeach()
