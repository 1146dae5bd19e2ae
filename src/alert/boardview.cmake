# The drawing of the alert board's tiles on the main window.
if(NOT KELVORAN_CORE_ONLY)
  target_sources(kelvoran_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/BoardView.cpp ${CMAKE_CURRENT_LIST_DIR}/BoardView.h)
endif()
