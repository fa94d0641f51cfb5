# The API reference from the public headers, with Doxygen when it is installed:
# `cmake --build BUILD --target docs` writes BUILD/docs/html, which an install then puts in
# share/doc/vorn/html (component Development). A Doxygen warning fails the target.
find_package(Doxygen QUIET)
if(NOT DOXYGEN_FOUND)
	return()
endif()
set(VORN_DOCS_OUTPUT ${PROJECT_BINARY_DIR}/docs)
configure_file(${PROJECT_SOURCE_DIR}/docs/Doxyfile.in ${VORN_DOCS_OUTPUT}/Doxyfile @ONLY)
add_custom_target(docs COMMAND Doxygen::doxygen ${VORN_DOCS_OUTPUT}/Doxyfile
	WORKING_DIRECTORY ${VORN_DOCS_OUTPUT}
	COMMENT "The API reference, in ${VORN_DOCS_OUTPUT}/html" VERBATIM)
install(DIRECTORY ${VORN_DOCS_OUTPUT}/html/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/html
	COMPONENT Development OPTIONAL)
