# The Debian packages, one per install component (cmake/TavrinInstall.cmake),
# made by CPack from the same build:
#   cpack --config CPackConfig.cmake -G DEB      (in the build folder)
# CPack rather than dpkg-buildpackage: the install rules already say which
# file goes where, the packages come from the build that the tests ran, and
# no debian/ folder has to repeat them. Dependencies on other packages come
# from the binaries (dpkg-shlibdeps); dependencies among these packages are
# exact versions.
set(TAVRIN_DEB_RUNTIME libtavrinsdk-usb3-730qv${PROJECT_VERSION_MAJOR})
set(TAVRIN_DEB_DISPLAY libtavrinsdk-usb3-730qv-display${PROJECT_VERSION_MAJOR})
set(TAVRIN_DEB_DEV libtavrinsdk-usb3-730qv-dev)
set(TAVRIN_DEB_TOOLS tavrin-tools)
set(TAVRIN_DEB_GSTREAMER gstreamer1.0-tavrin)
set(TAVRIN_DEB_PYTHON python3-tavrin)
set(TAVRIN_DEB_REVISION 1)
set(TAVRIN_DEB_VERSION ${PROJECT_VERSION}-${TAVRIN_DEB_REVISION})
set(TAVRIN_DEB_SAME "(= ${TAVRIN_DEB_VERSION})")

set(tavrin_components runtime development tools python)
if(TARGET tavrin_display_module)
    list(APPEND tavrin_components display)
endif()
if(TARGET gsttavrin)
    list(APPEND tavrin_components gstreamer)
endif()

# Each package's copyright and changelog, where Debian keeps them. Only the
# packages carry them (EXCLUDE_FROM_ALL): `cmake --install` leaves them out.
set(TAVRIN_DEB_CHANGELOG ${CMAKE_BINARY_DIR}/changelog.Debian.gz)
add_custom_command(OUTPUT ${TAVRIN_DEB_CHANGELOG}
                   COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/packaging/debian/changelog
                           > ${TAVRIN_DEB_CHANGELOG}
                   DEPENDS ${CMAKE_SOURCE_DIR}/packaging/debian/changelog VERBATIM)
add_custom_target(tavrin_deb_changelog ALL DEPENDS ${TAVRIN_DEB_CHANGELOG})
foreach(component ${tavrin_components})
    string(TOUPPER ${component} upper)
    if(upper STREQUAL "DEVELOPMENT")
        set(upper DEV)
    endif()
    install(FILES ${CMAKE_SOURCE_DIR}/packaging/debian/copyright ${TAVRIN_DEB_CHANGELOG}
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${TAVRIN_DEB_${upper}}
            COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavrinsdk)
set(CPACK_PACKAGE_VENDOR "Tavrin")
set(CPACK_PACKAGE_CONTACT "Tavrin SDK maintainers <sdk@tavrin.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL ${tavrin_components})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TAVRIN_DEB_REVISION})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The SDK's own library is in none of the installed packages yet: found here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR})
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY "=")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)

# The libraries' packages tell ldconfig through its trigger.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/debian/triggers)
set(CPACK_DEBIAN_DISPLAY_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/debian/triggers)
# and carry no maintainer scripts of their own.
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/packaging/debian/drop_ldconfig_scripts.cmake)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${TAVRIN_DEB_RUNTIME})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS ${TAVRIN_DEB_DISPLAY})
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "SDK of the Tavrin 730QV USB 3.0 camera
The shared library of the 730QV industrial camera's SDK: a C interface of
Tavrin_* functions to find the camera, set it up, stream frames, take and
save stills and record AVI files, with a simulated camera for machines
without one.")

set(CPACK_DEBIAN_DISPLAY_PACKAGE_NAME ${TAVRIN_DEB_DISPLAY})
set(CPACK_DEBIAN_DISPLAY_PACKAGE_DEPENDS "${TAVRIN_DEB_RUNTIME} ${TAVRIN_DEB_SAME}")
set(CPACK_COMPONENT_DISPLAY_DESCRIPTION "display module of the Tavrin 730QV camera SDK
Shows the SDK's preview windows and settings dialogs on an X server. The
SDK loads it when a display is there; without it, windows stay in memory.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${TAVRIN_DEB_DEV})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${TAVRIN_DEB_RUNTIME} ${TAVRIN_DEB_SAME}")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "development files of the Tavrin 730QV camera SDK
The headers <tavrin/TavrinSdk.h> and <tavrin/TavrinPlatform.h>, the CMake
package (find_package(TavrinSdk)) and the pkg-config file (tavrinsdk).")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME ${TAVRIN_DEB_TOOLS})
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "${TAVRIN_DEB_RUNTIME} ${TAVRIN_DEB_SAME}")
set(CPACK_COMPONENT_TOOLS_DESCRIPTION "tools for the Tavrin 730QV camera
The tavrin program lists, views, streams from and records with the camera,
and checks a machine for it (tavrin doctor). The udev rule gives the user
at the seat and the plugdev group the camera's disk and keeps desktop
automounters away from it.")

set(CPACK_DEBIAN_GSTREAMER_PACKAGE_NAME ${TAVRIN_DEB_GSTREAMER})
set(CPACK_DEBIAN_GSTREAMER_PACKAGE_SECTION video)
set(CPACK_DEBIAN_GSTREAMER_PACKAGE_DEPENDS "${TAVRIN_DEB_RUNTIME} ${TAVRIN_DEB_SAME}")
set(CPACK_COMPONENT_GSTREAMER_DESCRIPTION "GStreamer element for the Tavrin 730QV camera
The source element tavrinsrc streams the camera's frames into GStreamer
pipelines.")

set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME ${TAVRIN_DEB_PYTHON})
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
    "python3:any, python3-numpy, ${TAVRIN_DEB_RUNTIME} (>= ${TAVRIN_DEB_VERSION})")
set(CPACK_COMPONENT_PYTHON_DESCRIPTION "Python access to the Tavrin 730QV camera SDK
The tavrin package: the camera's settings as properties and its frames as
numpy arrays.")

include(CPack)
