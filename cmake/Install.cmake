# Installation: both libraries, the headers, a pkg-config file and a CMake package.
#   <prefix>/include/vorn/           the library's headers (<vorn/Save.h>)
#   <prefix>/include/vorn/platform/  the platform's headers (<Message.h>, <File.h>, ...)
include(CMakePackageConfigHelpers)

install(TARGETS vorn vorn-platform vorn_platform_headers
	EXPORT vornTargets
	LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
	INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

foreach(header IN LISTS VORN_PUBLIC_HEADERS)
	install(FILES ${PROJECT_SOURCE_DIR}/src/${header}
		DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vorn)
endforeach()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/platform/headers/
	DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vorn/platform
	FILES_MATCHING PATTERN "*.h")

set(VORN_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/vorn)
install(EXPORT vornTargets NAMESPACE vorn:: DESTINATION ${VORN_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/vornConfig.cmake.in
	${PROJECT_BINARY_DIR}/vornConfig.cmake INSTALL_DESTINATION ${VORN_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/vornConfigVersion.cmake
	COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/vornConfig.cmake ${PROJECT_BINARY_DIR}/vornConfigVersion.cmake
	DESTINATION ${VORN_CMAKE_DIR})

# The .pc file finds the prefix from its own place, so the tree can be installed anywhere.
file(RELATIVE_PATH VORN_PC_PREFIX "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
string(REGEX REPLACE "/$" "" VORN_PC_PREFIX "${VORN_PC_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/vorn.pc.in ${PROJECT_BINARY_DIR}/vorn.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vorn.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
