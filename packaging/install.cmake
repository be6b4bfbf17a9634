# Install layout: the program in libexec, its gfx/ in the data folder, a launcher in bin/
# that starts it from there, and a desktop entry with its icon.
include(GNUInstallDirs)

set(TILEMAP_PROGRAM_DIR "${CMAKE_INSTALL_LIBEXECDIR}/tilemap-editor")
set(TILEMAP_DATA_DIR "${CMAKE_INSTALL_DATADIR}/tilemap-editor")
file(RELATIVE_PATH LAUNCHER_TO_DATA "/p/${CMAKE_INSTALL_BINDIR}" "/p/${TILEMAP_DATA_DIR}")
file(RELATIVE_PATH LAUNCHER_TO_PROGRAM "/p/${CMAKE_INSTALL_BINDIR}" "/p/${TILEMAP_PROGRAM_DIR}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/tilemap-editor.in
               ${CMAKE_CURRENT_BINARY_DIR}/launcher/tilemap-editor @ONLY)

# The desktop's icon at the sizes docks and software centres ask for, from the 32x32
# picture by nearest neighbour: whole multiples stay exact pixel art, and 48, the icon
# theme's least, is the nearest to it.
set(TILEMAP_ICON_SIZES 32 48 64 128 256)
set(icons "")
foreach(size ${TILEMAP_ICON_SIZES})
  set(icon ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}/tilemap-editor.png)
  add_custom_command(OUTPUT ${icon}
                     COMMAND ${CMAKE_COMMAND} -E make_directory icons/${size}x${size}
                     COMMAND xpmconv ${PROJECT_SOURCE_DIR}/art/icon.xpm ${icon} ${size}
                     DEPENDS xpmconv ${PROJECT_SOURCE_DIR}/art/icon.xpm)
  list(APPEND icons ${icon})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
# Debian keeps the changelog and manual page compressed, without a time stamp.
foreach(doc changelog tilemap-editor.1)
  add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${doc}.gz
                     COMMAND gzip -9n -c ${CMAKE_CURRENT_LIST_DIR}/${doc} > ${doc}.gz
                     DEPENDS ${CMAKE_CURRENT_LIST_DIR}/${doc})
endforeach()
add_custom_target(desktop_files ALL
                  DEPENDS ${icons} ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
                          ${CMAKE_CURRENT_BINARY_DIR}/tilemap-editor.1.gz)

install(TARGETS tilemap-editor RUNTIME DESTINATION ${TILEMAP_PROGRAM_DIR})
# A stripped install (cpack, cmake --install --strip) also drops the compilers' names and
# versions, as Debian's own packages do.
install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment
                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${TILEMAP_PROGRAM_DIR}/tilemap-editor\"
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR \"cannot remove the .comment section of the installed program\")
  endif()
endif()")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/gfx DESTINATION ${TILEMAP_DATA_DIR})
install(PROGRAMS ${CMAKE_CURRENT_BINARY_DIR}/launcher/tilemap-editor
        DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/tilemap-editor.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/org.example.tilemap_editor.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tilemap-editor)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/tilemap-editor.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Debian package: cpack -G DEB in the build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tilemap-editor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "tilemap-editor developers <tilemap-editor@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small tile-map editor on Allegro 4")
set(CPACK_PACKAGE_DESCRIPTION
    "Paint a 20x20 map of block tiles with the mouse in a 320x230 window,\nchoosing the kind of tile with the arrow keys. Esc quits; the window's\nclose box does not.\n.\nThe map lives in memory only: nothing is saved, and it is gone when the\neditor quits.\n.\nThe images are read from /usr/share/tilemap-editor/gfx, as BMP files.")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON) # the X, ALSA and C/C++ runtime libraries, as linked
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_TILEMAP_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/epoch.cmake)
include(CPack)
