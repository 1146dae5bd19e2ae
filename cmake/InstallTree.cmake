# The program and its data tree are installed into one folder (the run command uses
# ~/.local/share/kelvoran). The program's own data is refreshed at every install; the
# operator's files (configuration, macros, heard locators, log, ADIF folder) are only laid
# down when missing, and the states the program learns (sqlite/learned.sqlite) are never
# shipped. The reference tables that "Update reference data" rewrites are
# replaced only by newer shipped ones (InstallRefData.cmake).
install(TARGETS kelvoran RUNTIME DESTINATION .)
install(TARGETS kelvoran_web RUNTIME DESTINATION .) # the web page helper, started from beside the executable
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION .
  PATTERN "init" EXCLUDE
  PATTERN "adif" EXCLUDE
  PATTERN "log.sqlite" EXCLUDE
  PATTERN ".keep" EXCLUDE
  REGEX "/resources/(prefixes|contrees|sources\\.dates)$" EXCLUDE)
install(CODE "
  set(kelvoran_refdata_src \"${PROJECT_SOURCE_DIR}/data\")
  set(kelvoran_callsign_db \"${CMAKE_BINARY_DIR}/sqlite/data.sqlite\")
")
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/InstallRefData.cmake)
install(CODE "
  set(src \"${PROJECT_SOURCE_DIR}/data\")
  set(dst \"\${CMAKE_INSTALL_PREFIX}\")
  file(MAKE_DIRECTORY \"\${dst}/init\" \"\${dst}/adif\" \"\${dst}/sqlite\")
  file(GLOB operator_files RELATIVE \"\${src}\" \"\${src}/init/*\")
  foreach(f \${operator_files})
    if(NOT EXISTS \"\${dst}/\${f}\")
      message(STATUS \"Installing operator file: \${dst}/\${f}\")
      file(COPY \"\${src}/\${f}\" DESTINATION \"\${dst}/init\")
    else()
      message(STATUS \"Keeping operator file: \${dst}/\${f}\")
    endif()
  endforeach()
")
