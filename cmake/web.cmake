# The front end's production build, compiled into the programs as the embedded asset table.
set(QS_ASSET_CPP ${CMAKE_BINARY_DIR}/generated/embedded_assets_table.cpp)
set(QS_ASSET_BIN ${CMAKE_BINARY_DIR}/generated/embedded_assets.bin)

if(QS_WEB_DIST)
  set(QS_DIST_DIR ${QS_WEB_DIST})
  file(GLOB_RECURSE QS_DIST_FILES CONFIGURE_DEPENDS ${QS_WEB_DIST}/*)
  set(QS_DIST_STAMP ${QS_DIST_FILES})
else()
  set(QS_DIST_DIR ${CMAKE_BINARY_DIR}/web-dist)
  # Only the front end's own folders are globbed: node_modules is far too large to walk on every build.
  set(QS_WEB_SOURCES "")
  foreach(sub app packs chat catalogues files markdown shell public)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/${sub}/*)
    list(APPEND QS_WEB_SOURCES ${found})
  endforeach()
  list(FILTER QS_WEB_SOURCES EXCLUDE REGEX "\\.test\\.tsx?$")
  file(GLOB QS_WEB_TOP CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/*.html ${CMAKE_SOURCE_DIR}/web/*.json
    ${CMAKE_SOURCE_DIR}/web/*.ts)
  list(APPEND QS_WEB_SOURCES ${QS_WEB_TOP})
  set(QS_DIST_STAMP ${CMAKE_BINARY_DIR}/web-dist.stamp)
  # The front end learns the program's update server too, so that a build without one never
  # offers to check. The settings are written to a file that changes only when they do, so a
  # change of them builds the front end again.
  set(QS_WEB_ENV ${QS_WEB_BUILD_ENV} "VITE_UPDATE_SERVER=${QS_UPDATE_ENDPOINT}")
  set(QS_WEB_SETTINGS ${CMAKE_BINARY_DIR}/web-build-settings.txt)
  string(REPLACE ";" "\n" QS_WEB_SETTINGS_TEXT "${QS_WEB_ENV}")
  file(CONFIGURE OUTPUT ${QS_WEB_SETTINGS} CONTENT "${QS_WEB_SETTINGS_TEXT}\n")
  add_custom_command(
    OUTPUT ${QS_DIST_STAMP}
    COMMAND ${CMAKE_COMMAND} -E env ${QS_WEB_ENV} npm run --silent build -- --outDir ${QS_DIST_DIR} --emptyOutDir
    COMMAND ${CMAKE_COMMAND} -E touch ${QS_DIST_STAMP}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/web
    DEPENDS ${QS_WEB_SOURCES} ${CMAKE_SOURCE_DIR}/web/package.json ${CMAKE_SOURCE_DIR}/web/vite.config.ts ${QS_WEB_SETTINGS}
    COMMENT "Building the front end"
    VERBATIM)
endif()

add_custom_command(
  OUTPUT ${QS_ASSET_CPP} ${QS_ASSET_BIN}
  COMMAND embed_assets ${QS_DIST_DIR} ${QS_ASSET_CPP} ${QS_ASSET_BIN}
  DEPENDS embed_assets ${QS_DIST_STAMP}
  COMMENT "Embedding the front end"
  VERBATIM)

add_library(qs_assets STATIC ${QS_ASSET_CPP})
set_source_files_properties(${QS_ASSET_CPP} PROPERTIES OBJECT_DEPENDS ${QS_ASSET_BIN})
target_link_libraries(qs_assets PUBLIC qs_shell)
