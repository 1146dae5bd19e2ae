kelvoran_test(TestEntityTable ${CMAKE_CURRENT_LIST_DIR}/TestEntityTable.cpp)
kelvoran_test(TestEntityRealData ${CMAKE_CURRENT_LIST_DIR}/TestEntityRealData.cpp)
kelvoran_test(TestStatesAndCallsigns ${CMAKE_CURRENT_LIST_DIR}/TestStatesAndCallsigns.cpp)
# The callsign database built from tools/refdata/callsigns.txt is checked too.
if(TARGET kelvoran_callsign_db AND TARGET TestStatesAndCallsigns)
  add_dependencies(TestStatesAndCallsigns kelvoran_callsign_db)
  target_compile_definitions(TestStatesAndCallsigns PRIVATE KELVORAN_CALLSIGN_DB="${CMAKE_BINARY_DIR}/sqlite/data.sqlite")
endif()
