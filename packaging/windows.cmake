# Windows: a ZIP holding the program, its gfx/ beside it and a note on how to start it
# (cpack -G ZIP in the build folder; scripts/build-windows.sh makes it).
install(TARGETS tilemap-editor RUNTIME DESTINATION .)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/gfx DESTINATION .)
# Notepad before Windows 10 1809 shows a file with Unix line endings on one line.
configure_file(${CMAKE_CURRENT_LIST_DIR}/README-windows.txt README.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${PROJECT_BINARY_DIR}/README.txt DESTINATION .)
# The terms of everything the .exe holds: the program, our Allegro build, and the MinGW-w64
# runtime and GCC's runtime libraries, linked in statically (their Debian copyright files).
set(runtime_terms /usr/share/doc/mingw-w64-x86-64-dev/copyright
                  /usr/share/doc/gcc-mingw-w64-x86-64-win32/copyright)
foreach(f ${ALLEGRO_PREFIX}/LICENSE.txt ${runtime_terms})
  if(NOT EXISTS ${f})
    message(FATAL_ERROR "no ${f}: the ZIP must carry the terms of what the .exe holds")
  endif()
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION licences RENAME tilemap-editor.txt)
install(FILES ${ALLEGRO_PREFIX}/LICENSE.txt DESTINATION licences RENAME allegro.txt)
install(FILES /usr/share/doc/mingw-w64-x86-64-dev/copyright DESTINATION licences
        RENAME mingw-w64-runtime.txt)
install(FILES /usr/share/doc/gcc-mingw-w64-x86-64-win32/copyright DESTINATION licences
        RENAME gcc-runtime.txt)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME tilemap-editor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME tilemap-editor-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
set(CPACK_TILEMAP_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/epoch.cmake)
include(CPack)
