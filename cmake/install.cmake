# Installing the desktop program: `cmake --install <build> --prefix ~/.local` for one user (no root
# needed), or the Debian package that `cpack` makes for everyone. Nothing outside the prefix is
# written, and nothing of the user's (vault, web storage, chat database, keyring) is touched.
include(GNUInstallDirs)

set(QS_APP_ID "com.corvanelle.quillstack")
set(QS_APP_DESCRIPTION "Quillstack — local-first LLM vault and control center")

install(TARGETS quillstack RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The PDF reader runs as a helper process; the program looks for it in this folder.
install(TARGETS quillstack-pdf-text RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/quillstack)
# The desktop window's web process loads every module of this folder.
install(TARGETS quillstack-web-process LIBRARY DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/quillstack/web-extensions)

foreach(size_file IN ITEMS "32x32:32x32.png" "128x128:128x128.png" "256x256:128x128@2x.png")
  string(REPLACE ":" ";" parts "${size_file}")
  list(GET parts 0 size)
  list(GET parts 1 file)
  install(FILES ${CMAKE_SOURCE_DIR}/config/icons/${file}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps RENAME ${QS_APP_ID}.png)
endforeach()

configure_file(${CMAKE_SOURCE_DIR}/config/linux/${QS_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/generated/linux/${QS_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/generated/linux/${QS_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The menu entry names the installed program by its full path, which is known only when the
# install runs (`--prefix` may differ from the configured prefix), so it is written then.
install(CODE "
  set(QS_ENTRY_TEMPLATE \"${CMAKE_SOURCE_DIR}/config/linux/${QS_APP_ID}.desktop.in\")
  set(QS_ENTRY_STAGING \"${CMAKE_BINARY_DIR}/generated/linux/${QS_APP_ID}.desktop\")
  set(QS_DESCRIPTION \"${QS_APP_DESCRIPTION}\")
  set(QS_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(QS_DATADIR \"${CMAKE_INSTALL_DATADIR}\")")
install(SCRIPT ${CMAKE_SOURCE_DIR}/cmake/install_desktop_entry.cmake)

# Last: the record of what was installed, kept in the prefix so that scripts/uninstall.sh can
# remove exactly these files after the build folder is gone. A package has its own record.
install(CODE "
  if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
    set(QS_RECORD \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/quillstack/install-manifest.txt\")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${QS_RECORD}\")
    list(JOIN CMAKE_INSTALL_MANIFEST_FILES \"\\n\" QS_RECORD_TEXT)
    file(WRITE \"\${QS_RECORD}\" \"\${QS_RECORD_TEXT}\\n\")
  endif()")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillstack)
set(CPACK_PACKAGE_VENDOR corvanelle)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Local-first notebook for working with a language-model assistant")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "corvanelle <support@corvanelle.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)

if(QS_BUILD_TESTS)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_executable(installed_pdf_probe tools/installed_pdf_probe.cpp)
  target_link_libraries(installed_pdf_probe PRIVATE qs_core)
  # Installs into a temporary prefix, validates the menu entry and AppStream data, starts the
  # installed program under a private X server, reads a PDF through the installed helper and
  # uninstalls again.
  add_test(NAME install_layout
    COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/config/linux/install_test.py
      --build ${CMAKE_BINARY_DIR} --source ${CMAKE_SOURCE_DIR} --probe $<TARGET_FILE:installed_pdf_probe>
      --output ${CMAKE_BINARY_DIR}/test-output/install)
  set_tests_properties(install_layout PROPERTIES TIMEOUT 300 LABELS desktop RESOURCE_LOCK desktop_session)
endif()
