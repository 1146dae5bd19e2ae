# The contact and QSO entry windows.
kelvoran_test(TestContactUpdate ${CMAKE_CURRENT_LIST_DIR}/TestContactUpdate.cpp)
if(NOT KELVORAN_CORE_ONLY)
  kelvoran_test(TestQsoWindows ${CMAKE_CURRENT_LIST_DIR}/TestQsoWindows.cpp GUI)
endif()
