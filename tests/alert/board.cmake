# Only when the board's core files are part of the core library.
get_target_property(board_core_sources kelvoran_core SOURCES)
list(FILTER board_core_sources INCLUDE REGEX "alert/DecodeText\\.cpp$")
if(board_core_sources)
  kelvoran_test(TestDecodeText ${CMAKE_CURRENT_LIST_DIR}/TestDecodeText.cpp)
  kelvoran_test(TestBoardClearing ${CMAKE_CURRENT_LIST_DIR}/TestBoardClearing.cpp)
  kelvoran_test(TestTilePlan ${CMAKE_CURRENT_LIST_DIR}/TestTilePlan.cpp)
  kelvoran_test(TestAlertBoard ${CMAKE_CURRENT_LIST_DIR}/TestAlertBoard.cpp)
endif()
