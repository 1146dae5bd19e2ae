# The board's reference data on the real entity table and callsign database.
kelvoran_test(TestProgramTileReference ${CMAKE_CURRENT_LIST_DIR}/TestProgramTileReference.cpp)
