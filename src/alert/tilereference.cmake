# The board's reference data on the entity table and the callsign database.
target_sources(kelvoran_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ProgramTileReference.cpp ${CMAKE_CURRENT_LIST_DIR}/ProgramTileReference.h)
