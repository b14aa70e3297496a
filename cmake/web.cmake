# The front end's production build, compiled into the programs as the embedded asset table.
set(QS_ASSET_CPP ${CMAKE_BINARY_DIR}/generated/embedded_assets_table.cpp)
set(QS_ASSET_BIN ${CMAKE_BINARY_DIR}/generated/embedded_assets.bin)

if(QS_WEB_DIST)
  set(QS_DIST_DIR ${QS_WEB_DIST})
  file(GLOB_RECURSE QS_DIST_FILES CONFIGURE_DEPENDS ${QS_WEB_DIST}/*)
  set(QS_DIST_STAMP ${QS_DIST_FILES})
else()
  set(QS_DIST_DIR ${CMAKE_BINARY_DIR}/web-dist)
  file(GLOB_RECURSE QS_WEB_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/web/*.ts ${CMAKE_SOURCE_DIR}/web/*.tsx ${CMAKE_SOURCE_DIR}/web/*.css
    ${CMAKE_SOURCE_DIR}/web/*.html ${CMAKE_SOURCE_DIR}/web/public/*)
  list(FILTER QS_WEB_SOURCES EXCLUDE REGEX "/node_modules/|\\.test\\.tsx?$")
  set(QS_DIST_STAMP ${CMAKE_BINARY_DIR}/web-dist.stamp)
  add_custom_command(
    OUTPUT ${QS_DIST_STAMP}
    COMMAND npm run --silent build -- --outDir ${QS_DIST_DIR} --emptyOutDir
    COMMAND ${CMAKE_COMMAND} -E touch ${QS_DIST_STAMP}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/web
    DEPENDS ${QS_WEB_SOURCES} ${CMAKE_SOURCE_DIR}/web/package.json ${CMAKE_SOURCE_DIR}/web/vite.config.ts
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
