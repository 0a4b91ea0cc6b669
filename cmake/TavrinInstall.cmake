# What `cmake --install` puts where (GNUInstallDirs), and the files through
# which other projects find the SDK: a CMake package and a pkg-config file.
#
# Every file belongs to one component, which is also one Debian package
# (cmake/TavrinPackages.cmake):
#   runtime      the library and its SONAME link
#   display      the display module, loaded from beside the library
#   development  headers, the development link, CMake package, pkg-config file
#   tools        tavrin, its manual page, the udev rule for the camera's disk
#   gstreamer    the tavrinsrc plugin
#   python       the tavrin Python package
#
# An installed tree works wherever it is put: the programs and the plugin
# find the library through a RUNPATH relative to their own folder ($ORIGIN),
# the library finds the display module beside itself, the CMake package
# computes the prefix from where it lies and the pkg-config file names the
# prefix installed into.
include(CMakePackageConfigHelpers)

set(TAVRIN_PYTHON_INSTALL_DIR "lib/python3/dist-packages" CACHE STRING
    "Where the Python package goes, relative to the prefix (Debian's python3 reads lib/python3/dist-packages)")
set(TAVRIN_UDEV_RULES_INSTALL_DIR "lib/udev/rules.d" CACHE STRING
    "Where the udev rule goes, relative to the prefix")
set(TAVRIN_CMAKE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/TavrinSdk)
set(TAVRIN_PKGCONFIG_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
set(TAVRIN_UDEV_RULE ${CMAKE_SOURCE_DIR}/packaging/70-tavrin-730qv.rules)

# The library, and the name other projects know it by.
set_target_properties(TavrinSdk_USB3_730QV PROPERTIES EXPORT_NAME TavrinSdk)
install(TARGETS TavrinSdk_USB3_730QV EXPORT TavrinSdkTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime
                NAMELINK_COMPONENT development)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/tavrin
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)

if(TARGET tavrin_display_module)
    install(TARGETS tavrin_display_module
            LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT display NAMELINK_SKIP)
endif()

file(RELATIVE_PATH tavrin_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
if(TARGET tavrin)
    set_target_properties(tavrin PROPERTIES INSTALL_RPATH "$ORIGIN/${tavrin_bin_to_lib}")
    install(TARGETS tavrin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
endif()

# The manual page, compressed as Debian ships manual pages.
set(TAVRIN_MANUAL ${CMAKE_BINARY_DIR}/tavrin.1.gz)
add_custom_command(OUTPUT ${TAVRIN_MANUAL}
                   COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/docs/tavrin.1 > ${TAVRIN_MANUAL}
                   DEPENDS ${CMAKE_SOURCE_DIR}/docs/tavrin.1 VERBATIM)
add_custom_target(tavrin_manual ALL DEPENDS ${TAVRIN_MANUAL})
install(FILES ${TAVRIN_MANUAL} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
install(FILES ${TAVRIN_UDEV_RULE} DESTINATION ${TAVRIN_UDEV_RULES_INSTALL_DIR} COMPONENT tools)

if(TARGET gsttavrin)
    set_target_properties(gsttavrin PROPERTIES INSTALL_RPATH "$ORIGIN/..")
    install(TARGETS gsttavrin LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/gstreamer-1.0
            COMPONENT gstreamer)
endif()

install(DIRECTORY ${CMAKE_SOURCE_DIR}/python/tavrin DESTINATION ${TAVRIN_PYTHON_INSTALL_DIR}
        COMPONENT python FILES_MATCHING PATTERN "*.py" PATTERN "py.typed"
        PATTERN "__pycache__" EXCLUDE)

# CMake package: find_package(TavrinSdk 1.0) gives TavrinSdk::TavrinSdk.
install(EXPORT TavrinSdkTargets NAMESPACE TavrinSdk:: DESTINATION ${TAVRIN_CMAKE_INSTALL_DIR}
        COMPONENT development)
configure_package_config_file(${CMAKE_SOURCE_DIR}/packaging/TavrinSdkConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/TavrinSdkConfig.cmake
                              INSTALL_DESTINATION ${TAVRIN_CMAKE_INSTALL_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/TavrinSdkConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/TavrinSdkConfig.cmake
              ${CMAKE_BINARY_DIR}/TavrinSdkConfigVersion.cmake
        DESTINATION ${TAVRIN_CMAKE_INSTALL_DIR} COMPONENT development)

# pkg-config file, written at install time with the prefix installed into
# (/usr in the Debian packages, as Debian's own .pc files have it).
set(TAVRIN_PC_PREFIX "@TAVRIN_PC_PREFIX@")  # kept for the install step
configure_file(${CMAKE_SOURCE_DIR}/packaging/tavrinsdk.pc.in ${CMAKE_BINARY_DIR}/tavrinsdk.pc.in
               @ONLY)
install(CODE "
    set(TAVRIN_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
    configure_file(\"${CMAKE_BINARY_DIR}/tavrinsdk.pc.in\"
                   \"${CMAKE_BINARY_DIR}/pc-install/tavrinsdk.pc\" @ONLY)
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${TAVRIN_PKGCONFIG_INSTALL_DIR}\"
         TYPE FILE FILES \"${CMAKE_BINARY_DIR}/pc-install/tavrinsdk.pc\")"
    COMPONENT development)

include(cmake/TavrinPackages.cmake)
