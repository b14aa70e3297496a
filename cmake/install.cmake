# Installing the desktop program: `cmake --install <build> --prefix ~/.local` for one user (no root
# needed), or the Debian package that `cpack` makes for everyone. Nothing outside the prefix is
# written, and nothing of the user's (vault, web storage, chat database, keyring) is touched.
include(GNUInstallDirs)

set(QS_APP_ID "com.corvanelle.quillstack")
# One line that the menu entry, the AppStream data, the manual page and the package all give.
set(QS_APP_SUMMARY "Local-first notebook for working with a language-model assistant")
set(QS_PACKAGE_MAINTAINER "Quillstack maintainers <maintainers@users.noreply.c-seed-b55512f2.example>"
    CACHE STRING "The Debian package's Maintainer field and its changelog's signer")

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

# A manual page, the licence and a changelog, as a Debian package must carry (compressed
# without a time stamp, so that two builds give the same bytes).
configure_file(${CMAKE_SOURCE_DIR}/config/linux/quillstack.1 ${CMAKE_BINARY_DIR}/generated/linux/quillstack.1 @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/config/linux/changelog.in ${CMAKE_BINARY_DIR}/generated/linux/changelog @ONLY)
set(QS_DOC_GZ ${CMAKE_BINARY_DIR}/generated/linux/quillstack.1.gz ${CMAKE_BINARY_DIR}/generated/linux/changelog.gz)
add_custom_command(
  OUTPUT ${QS_DOC_GZ}
  COMMAND gzip -9nkf quillstack.1 changelog
  DEPENDS ${CMAKE_BINARY_DIR}/generated/linux/quillstack.1 ${CMAKE_BINARY_DIR}/generated/linux/changelog
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/generated/linux
  COMMENT "Compressing the manual page and the changelog"
  VERBATIM)
add_custom_target(quillstack_docs ALL DEPENDS ${QS_DOC_GZ})
install(FILES ${CMAKE_BINARY_DIR}/generated/linux/quillstack.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/config/linux/copyright ${CMAKE_BINARY_DIR}/generated/linux/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

configure_file(${CMAKE_SOURCE_DIR}/config/linux/${QS_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/generated/linux/${QS_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/generated/linux/${QS_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The menu entry names the installed program by its full path, which is known only when the
# install runs (`--prefix` may differ from the configured prefix), so it is written then.
install(CODE "
  set(QS_ENTRY_TEMPLATE \"${CMAKE_SOURCE_DIR}/config/linux/${QS_APP_ID}.desktop.in\")
  set(QS_ENTRY_STAGING \"${CMAKE_BINARY_DIR}/generated/linux/${QS_APP_ID}.desktop\")
  set(QS_APP_SUMMARY \"${QS_APP_SUMMARY}\")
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
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${QS_APP_SUMMARY}")
# The extended description, in the words of the AppStream data.
# CPack writes the summary as its first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Quillstack keeps your notes as Markdown files with YAML front matter in one
ordinary folder of your choice, with a small search index beside them. It
searches them by file name, by keyword and by meaning, keeps catalogues of
categories, prompt templates and output formats, and installs memory packs of
ready-made notes. A build that names a sign-in service and a language-model
gateway also chats with a hosted model using your notes as context.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QS_PACKAGE_MAINTAINER}")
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
