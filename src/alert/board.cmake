# The alert board's core: decode parsing, the clearing rule and the tile description.
target_sources(kelvoran_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/DecodeText.cpp ${CMAKE_CURRENT_LIST_DIR}/DecodeText.h
  ${CMAKE_CURRENT_LIST_DIR}/BoardClearing.cpp ${CMAKE_CURRENT_LIST_DIR}/BoardClearing.h
  ${CMAKE_CURRENT_LIST_DIR}/TilePlan.cpp ${CMAKE_CURRENT_LIST_DIR}/TilePlan.h
  ${CMAKE_CURRENT_LIST_DIR}/LogTileCounts.cpp ${CMAKE_CURRENT_LIST_DIR}/LogTileCounts.h
  ${CMAKE_CURRENT_LIST_DIR}/AlertBoard.cpp ${CMAKE_CURRENT_LIST_DIR}/AlertBoard.h)
