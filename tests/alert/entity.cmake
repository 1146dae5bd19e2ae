kelvoran_test(TestEntityTable ${CMAKE_CURRENT_LIST_DIR}/TestEntityTable.cpp)
kelvoran_test(TestEntityRealData ${CMAKE_CURRENT_LIST_DIR}/TestEntityRealData.cpp)
kelvoran_test(TestStatesAndCallsigns ${CMAKE_CURRENT_LIST_DIR}/TestStatesAndCallsigns.cpp)
