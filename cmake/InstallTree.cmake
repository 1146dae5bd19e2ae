# Two layouts, chosen by KELVORAN_INSTALL_LAYOUT:
#   folder (the run command's, into ~/.local/share/kelvoran): the program beside its data tree in
#     one folder. The program's own data is refreshed at every install and the operator's files
#     are only laid when missing, by the rules of settings/ProgramFolder (kelvoran_folder).
#   system (the Debian package's, prefix /usr): the program in lib/kelvoran, the shipped data tree
#     in share/kelvoran, the starter bin/kelvoran, which lays that tree into the operator's folder
#     by the same rules at every start, and the desktop entry, icon, metadata and manual page.
set(KELVORAN_INSTALL_LAYOUT "folder" CACHE STRING "Install layout: folder or system")
set_property(CACHE KELVORAN_INSTALL_LAYOUT PROPERTY STRINGS folder system)

add_executable(kelvoran_folder ${PROJECT_SOURCE_DIR}/src/app/folder_main.cpp)
target_link_libraries(kelvoran_folder PRIVATE kelvoran_core)
add_dependencies(kelvoran kelvoran_folder)

# The shipped data tree, staged in the build folder at install time: the repository's data/
# without the log and the ADIF folder, with the callsign database built from its text source.
set(kelvoran_shipped "${CMAKE_BINARY_DIR}/shipped")
install(CODE "
  file(REMOVE_RECURSE \"${kelvoran_shipped}\")
  file(COPY \"${PROJECT_SOURCE_DIR}/data/\" DESTINATION \"${kelvoran_shipped}\"
    PATTERN \"adif\" EXCLUDE PATTERN \"log.sqlite\" EXCLUDE PATTERN \".keep\" EXCLUDE)
  file(COPY \"${CMAKE_BINARY_DIR}/sqlite/data.sqlite\" DESTINATION \"${kelvoran_shipped}/sqlite\")
")

if(KELVORAN_INSTALL_LAYOUT STREQUAL "system")
  set(pkg ${PROJECT_SOURCE_DIR}/packaging)
  set(KELVORAN_HOMEPAGE "https://kelvoran.example.org/" CACHE STRING
    "The project's web site (ends with /), named by the AppStream metadata with its screenshot")
  string(TIMESTAMP KELVORAN_RELEASE_DATE "%Y-%m-%d" UTC) # SOURCE_DATE_EPOCH when set
  set(metainfo ${CMAKE_BINARY_DIR}/org.kelvoran.kelvoran.metainfo.xml)
  configure_file(${pkg}/org.kelvoran.kelvoran.metainfo.xml.in ${metainfo} @ONLY)
  install(TARGETS kelvoran kelvoran_folder RUNTIME DESTINATION lib/kelvoran)
  install(TARGETS kelvoran_web RUNTIME DESTINATION lib/kelvoran) # the web page helper, started from beside the executable
  install(DIRECTORY "${kelvoran_shipped}/" DESTINATION share/kelvoran)
  install(PROGRAMS ${pkg}/kelvoran DESTINATION bin)
  install(FILES ${pkg}/kelvoran.desktop DESTINATION share/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/data/icons/kelvoran.svg DESTINATION share/icons/hicolor/scalable/apps)
  install(FILES ${metainfo} DESTINATION share/metainfo)
elseif(KELVORAN_INSTALL_LAYOUT STREQUAL "folder")
  install(TARGETS kelvoran RUNTIME DESTINATION .)
  install(TARGETS kelvoran_web RUNTIME DESTINATION .) # the web page helper, started from beside the executable
  install(CODE "
    execute_process(COMMAND \"$<TARGET_FILE:kelvoran_folder>\" \"${kelvoran_shipped}\"
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\" RESULT_VARIABLE laid)
    if(NOT laid EQUAL 0)
      message(FATAL_ERROR \"The data tree could not be laid into \${CMAKE_INSTALL_PREFIX}\")
    endif()
  ")
else()
  message(FATAL_ERROR "KELVORAN_INSTALL_LAYOUT is folder or system, not ${KELVORAN_INSTALL_LAYOUT}")
endif()
