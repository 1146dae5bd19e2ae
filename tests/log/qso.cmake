# The contact and QSO entry windows.
kelvoran_test(TestContactUpdate ${CMAKE_CURRENT_LIST_DIR}/TestContactUpdate.cpp)
if(NOT KELVORAN_CORE_ONLY)
  kelvoran_test(TestQsoWindows ${CMAKE_CURRENT_LIST_DIR}/TestQsoWindows.cpp GUI)
endif()
if(NOT KELVORAN_CORE_ONLY AND TARGET wsjtx-sim)
  kelvoran_test(TestQsoEndToEnd ${CMAKE_CURRENT_LIST_DIR}/TestQsoEndToEnd.cpp GUI)
  target_compile_definitions(TestQsoEndToEnd PRIVATE WSJTX_SIM="$<TARGET_FILE:wsjtx-sim>")
  add_dependencies(TestQsoEndToEnd wsjtx-sim)
endif()
# Against the real WSJT-X; skipped unless KELVORAN_REAL_WSJTX=1.
if(NOT KELVORAN_CORE_ONLY)
  kelvoran_test(TestRealWsjtxBoard ${CMAKE_CURRENT_LIST_DIR}/TestRealWsjtxBoard.cpp GUI)
endif()
