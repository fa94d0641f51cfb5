# Run by cpack once the packages are built (CPACK_POST_BUILD_SCRIPTS): CPack gives a package of
# libraries in /usr/lib maintainer scripts that call ldconfig, which dpkg's trigger (the control
# file "triggers") does instead, as Debian asks. This takes the scripts out of libvorn0 again.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
	get_filename_component(name "${package}" NAME)
	if(NOT name MATCHES "^libvorn0_")
		continue()
	endif()
	set(tree "${CPACK_TOPLEVEL_DIRECTORY}/unpacked-${name}")
	file(REMOVE_RECURSE "${tree}")
	execute_process(COMMAND dpkg-deb -R "${package}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
	file(REMOVE "${tree}/DEBIAN/postinst" "${tree}/DEBIAN/postrm")
	execute_process(COMMAND dpkg-deb --root-owner-group -Zxz --build "${tree}" "${package}"
		OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
	file(REMOVE_RECURSE "${tree}")
endforeach()
