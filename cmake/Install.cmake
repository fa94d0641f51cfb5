# Installation, in three components a packager can split:
#   Runtime      <prefix>/lib/libvorn.so.0*, libvorn-platform.so.0*, share/doc/vorn/
#   Tool         bin/vorn-settings, share/man/man1/vorn-settings.1,
#                share/bash-completion/completions/vorn-settings
#   Development  <prefix>/include/vorn/ (the library's headers, <vorn/Save.h>),
#                include/vorn/platform/ (the platform's, <Message.h>, <File.h>, ...),
#                the libraries' development links, a pkg-config file and a CMake package
# `cmake --build BUILD --target uninstall` removes what every install, whole or by component,
# put down.
include(CMakePackageConfigHelpers)
include(${PROJECT_SOURCE_DIR}/cmake/Package.cmake)

# libvorn.so finds libvorn-platform.so beside itself wherever the tree is installed, so an
# application needs to find only libvorn.so.
set_target_properties(vorn PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS vorn vorn-platform vorn_platform_headers
	EXPORT vornTargets
	LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
		COMPONENT Runtime
		NAMELINK_COMPONENT Development
	INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

foreach(header IN LISTS VORN_PUBLIC_HEADERS)
	install(FILES ${PROJECT_SOURCE_DIR}/src/${header}
		DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vorn COMPONENT Development)
endforeach()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/platform/headers/
	DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vorn/platform COMPONENT Development
	FILES_MATCHING PATTERN "*.h")

set(VORN_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/vorn)
install(EXPORT vornTargets NAMESPACE vorn:: DESTINATION ${VORN_CMAKE_DIR}
	COMPONENT Development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/vornConfig.cmake.in
	${PROJECT_BINARY_DIR}/vornConfig.cmake INSTALL_DESTINATION ${VORN_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/vornConfigVersion.cmake
	COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/vornConfig.cmake ${PROJECT_BINARY_DIR}/vornConfigVersion.cmake
	DESTINATION ${VORN_CMAKE_DIR} COMPONENT Development)

# The .pc file finds the prefix from its own place, so the tree can be installed anywhere.
file(RELATIVE_PATH VORN_PC_PREFIX "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
string(REGEX REPLACE "/$" "" VORN_PC_PREFIX "${VORN_PC_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/vorn.pc.in ${PROJECT_BINARY_DIR}/vorn.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vorn.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
	COMPONENT Development)

install(FILES
	${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
	${PROJECT_SOURCE_DIR}/docs/drawing.md ${PROJECT_SOURCE_DIR}/docs/message-format.md
	${PROJECT_SOURCE_DIR}/docs/vorn-settings.md ${PROJECT_SOURCE_DIR}/docs/durability.md
	DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT Runtime)
if(VORN_DEB_PACKAGES)
	install(FILES ${PROJECT_BINARY_DIR}/debian/vorn-settings.1.gz
		DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT Tool)
else()
	install(FILES ${PROJECT_SOURCE_DIR}/docs/vorn-settings.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
		COMPONENT Tool)
endif()

configure_file(${PROJECT_SOURCE_DIR}/cmake/Uninstall.cmake.in
	${PROJECT_BINARY_DIR}/Uninstall.cmake @ONLY)
add_custom_target(uninstall COMMAND ${CMAKE_COMMAND} -P ${PROJECT_BINARY_DIR}/Uninstall.cmake
	COMMENT "Removing what the install manifests list")
