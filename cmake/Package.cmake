# Debian packages, made by `cpack -G DEB` in a build tree configured with -DVORN_DEB_PACKAGES=ON
# and the prefix /usr (scripts/package-deb.sh does both):
#   libvorn0         the libraries (component Runtime) and the documentation
#   libvorn-dev      the headers, the development links, the pkg-config file and the CMake
#                    package (Development)
#   vorn-settings    the command-line tool and its manual page (Tool)
# Each holds the copyright file and the changelog that Debian asks of every package; the
# libraries' dependencies come from dpkg-shlibdeps.
option(VORN_DEB_PACKAGES "Install the files Debian packages need (for cpack -G DEB)" OFF)

set(VORN_MAINTAINER "vorn developers <vorn-devel@example.org>" CACHE STRING
	"The maintainer the Debian packages name")
set(VORN_DEB_COMPONENTS Runtime Development Tool)
set(VORN_DEB_Runtime_PACKAGE libvorn0)
set(VORN_DEB_Development_PACKAGE libvorn-dev)
set(VORN_DEB_Tool_PACKAGE vorn-settings)

if(VORN_DEB_PACKAGES)
	# The copyright file in Debian's machine-readable form, the licence taken from LICENSE.
	file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
	string(REGEX REPLACE "^.*\n\n(Permission)" "\\1" license "${license}")
	string(REGEX REPLACE "\n+$" "" license "${license}")
	string(REGEX REPLACE "\n\n" "\n.\n" license "${license}")
	string(REGEX REPLACE "\n" "\n " license "${license}")
	string(TIMESTAMP year "%Y" UTC)
	file(WRITE ${PROJECT_BINARY_DIR}/debian/copyright
		"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
		"Upstream-Name: vorn\n\n"
		"Files: *\nCopyright: 2026 the vorn developers\nLicense: Expat\n\n"
		"License: Expat\n ${license}\n")
	# A native package's changelog, in Debian's form, pointing to the project's own.
	string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
	file(WRITE ${PROJECT_BINARY_DIR}/debian/changelog
		"vorn (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
		"  * Release ${PROJECT_VERSION}; what changed is in\n"
		"    /usr/share/doc/libvorn0/CHANGELOG.md.\n\n"
		" -- ${VORN_MAINTAINER}  ${date}\n")
	find_program(GZIP gzip REQUIRED)
	execute_process(COMMAND ${GZIP} -9nkf ${PROJECT_BINARY_DIR}/debian/changelog
		COMMAND_ERROR_IS_FATAL ANY)
	# Debian's manual pages are compressed.
	execute_process(COMMAND ${GZIP} -9nc ${PROJECT_SOURCE_DIR}/docs/vorn-settings.1
		OUTPUT_FILE ${PROJECT_BINARY_DIR}/debian/vorn-settings.1.gz COMMAND_ERROR_IS_FATAL ANY)
	foreach(component IN LISTS VORN_DEB_COMPONENTS)
		set(package ${VORN_DEB_${component}_PACKAGE})
		install(FILES ${PROJECT_BINARY_DIR}/debian/copyright
			${PROJECT_BINARY_DIR}/debian/changelog.gz
			DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
	endforeach()
endif()

set(CPACK_PACKAGE_NAME vorn)
set(CPACK_PACKAGE_VENDOR "the vorn developers")
set(CPACK_PACKAGE_CONTACT "${VORN_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL ${VORN_DEB_COMPONENTS})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VORN_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libvorn0)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
# The loader's cache is made anew by dpkg's ldconfig trigger, not by maintainer scripts: those
# CPack writes are taken out once the packages are built.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/deb/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/deb/FinishLibraryPackage.cmake)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "settings store, help bubble and bitmap view for old BeOS applications
libvorn gives an application three classes: MSave, a typed settings store
that keeps one flattened message per file in the platform's own binary form;
MBubble, a help bubble drawn as a translucent rounded label beside the mouse
pointer; and BitmapView, a view that owns and draws a bitmap. It brings its
own stand-in for the platform these classes call (messages, files,
applications, windows, views, bitmaps, fonts and a display that is headless
or the X server) as a second library, libvorn-platform.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libvorn-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libvorn0 (= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "settings store, help bubble and bitmap view - development files
libvorn gives an old BeOS application a typed settings store (MSave), a help
bubble (MBubble) and a bitmap view (BitmapView) on Linux.

This package holds the headers of the library and of its platform stand-in,
the development links, a pkg-config file and a CMake package.")

set(CPACK_DEBIAN_TOOL_PACKAGE_NAME vorn-settings)
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION utils)
set(CPACK_COMPONENT_TOOL_DESCRIPTION "show, check and edit settings files of old BeOS applications
vorn-settings reads the flattened messages that BeOS applications and libvorn
keep their settings in, in every form the platform wrote: it shows them,
checks them, gets and sets single fields, and dumps and loads them as JSON.")

include(CPack)
