# The tiles drawn on the main window's board (windows only).
kelvoran_test(TestBoardView ${CMAKE_CURRENT_LIST_DIR}/TestBoardView.cpp GUI)
