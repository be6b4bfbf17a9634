# Windows: a ZIP holding the program, its gfx/ beside it and a note on how to start it
# (cpack -G ZIP in the build folder; scripts/build-windows.sh makes it).
install(TARGETS tilemap-editor RUNTIME DESTINATION .)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/gfx DESTINATION .)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/README-windows.txt DESTINATION . RENAME README.txt)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME tilemap-editor)
set(CPACK_PACKAGE_VERSION 0.1.0)
set(CPACK_PACKAGE_FILE_NAME tilemap-editor-0.1.0-win64)
set(CPACK_STRIP_FILES ON)
set(CPACK_TILEMAP_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/epoch.cmake)
include(CPack)
