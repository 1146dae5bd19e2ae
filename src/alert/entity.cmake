# Reference data and entity resolution: prefixes and entity records, US states and French
# departments, the callsign database and the heard locators.
target_sources(kelvoran_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/TextFields.cpp ${CMAKE_CURRENT_LIST_DIR}/TextFields.h
  ${CMAKE_CURRENT_LIST_DIR}/EntityRecord.cpp ${CMAKE_CURRENT_LIST_DIR}/EntityRecord.h
  ${CMAKE_CURRENT_LIST_DIR}/EntityTable.cpp ${CMAKE_CURRENT_LIST_DIR}/EntityTable.h
  ${CMAKE_CURRENT_LIST_DIR}/StatesTable.cpp ${CMAKE_CURRENT_LIST_DIR}/StatesTable.h
  ${CMAKE_CURRENT_LIST_DIR}/CallsignDb.cpp ${CMAKE_CURRENT_LIST_DIR}/CallsignDb.h
  ${CMAKE_CURRENT_LIST_DIR}/HeardLocators.cpp ${CMAKE_CURRENT_LIST_DIR}/HeardLocators.h)
