# The contact window and the QSO entry window with their core.
target_sources(kelvoran_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CurrentQso.cpp ${CMAKE_CURRENT_LIST_DIR}/CurrentQso.h
  ${CMAKE_CURRENT_LIST_DIR}/ContactUpdate.cpp ${CMAKE_CURRENT_LIST_DIR}/ContactUpdate.h)
if(NOT KELVORAN_CORE_ONLY)
  target_sources(kelvoran_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/TContact.cpp ${CMAKE_CURRENT_LIST_DIR}/TContact.h
    ${CMAKE_CURRENT_LIST_DIR}/TFqso.cpp ${CMAKE_CURRENT_LIST_DIR}/TFqso.h)
endif()
