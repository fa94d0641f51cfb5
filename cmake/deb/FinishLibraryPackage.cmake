# Run by cpack once the packages are built (CPACK_POST_BUILD_SCRIPTS), on libvorn0:
# - CPack gives a package of libraries in /usr/lib maintainer scripts that call ldconfig, which
#   dpkg's trigger (the control file "triggers") does instead, as Debian asks; they are taken out.
# - The symbols file: every symbol of both libraries, as dpkg-gensymbols lists it from the
#   template cmake/deb/libvorn0.symbols, whose one pattern a soname gives every symbol of the
#   version node VORN_0.1 the version 0.1.0. Since the version scripts decide what is exported
#   and both compilers export the same set, a compiler change leaves the file as it is. A
#   symbol of the template's libraries that the build no longer exports fails the packaging.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
	get_filename_component(name "${package}" NAME)
	if(NOT name MATCHES "^libvorn0_")
		continue()
	endif()
	set(tree "${CPACK_TOPLEVEL_DIRECTORY}/unpacked-${name}")
	file(REMOVE_RECURSE "${tree}")
	execute_process(COMMAND dpkg-deb -R "${package}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
	file(REMOVE "${tree}/DEBIAN/postinst" "${tree}/DEBIAN/postrm")
	execute_process(COMMAND dpkg-gensymbols -plibvorn0 -v${CPACK_PACKAGE_VERSION} -P${tree}
		-I${CMAKE_CURRENT_LIST_DIR}/libvorn0.symbols -O${tree}/DEBIAN/symbols -c1 -q
		COMMAND_ERROR_IS_FATAL ANY)
	file(CHMOD "${tree}/DEBIAN/symbols" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
	execute_process(COMMAND dpkg-deb --root-owner-group -Zxz --build "${tree}" "${package}"
		OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
	file(REMOVE_RECURSE "${tree}")
endforeach()
