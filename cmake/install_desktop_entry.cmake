# Runs while installing: writes the menu entry with the installed program's full path. The path
# is quoted as desktop entries require when it holds a space or a character they reserve.
set(QS_EXEC "${CMAKE_INSTALL_PREFIX}/${QS_BINDIR}/quillstack")
if(QS_EXEC MATCHES "[ \t\"\\\\`$]")
  string(REPLACE "\\" "\\\\" QS_EXEC "${QS_EXEC}")
  string(REPLACE "\"" "\\\"" QS_EXEC "${QS_EXEC}")
  string(REPLACE "`" "\\`" QS_EXEC "${QS_EXEC}")
  string(REPLACE "$" "\\$" QS_EXEC "${QS_EXEC}")
  set(QS_EXEC "\"${QS_EXEC}\"")
endif()
configure_file("${QS_ENTRY_TEMPLATE}" "${QS_ENTRY_STAGING}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${QS_DATADIR}/applications" TYPE FILE
     FILES "${QS_ENTRY_STAGING}")
