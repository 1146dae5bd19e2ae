# Run at install time (cmake --install): lays down the shipped reference data without losing
# fresher data that "Update reference data" wrote into the same files. Two groups are decided
# apart, each by the dates of resources/sources.dates (ISO dates compare as text):
#   - resources/prefixes and resources/contrees follow the country file's date;
#   - sqlite/data.sqlite follows the newer of the LoTW and eQSL dates.
# A group is kept when the installed one is complete and strictly newer than the shipped one;
# otherwise the shipped files replace it. A date later than tomorrow is no true date (older copies
# took such dates from a broken server) and counts as unknown, so the shipped files replace it. resources/sources.dates then says which dates are in
# place. A callsign database that still holds the states learned by an older copy (table
# learned_states, no sqlite/learned.sqlite yet) is kept too, until the program has moved them out.
# Expects kelvoran_refdata_src (the repository's data/) and kelvoran_callsign_db (the built database).

# Tomorrow, a day of slack for the time zones.
string(TIMESTAMP _now_epoch "%s" UTC)
math(EXPR _tomorrow_epoch "${_now_epoch} + 86400")
set(_saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} "${_tomorrow_epoch}")
string(TIMESTAMP kelvoran_tomorrow "%Y-%m-%d" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${_saved_epoch}")

function(kelvoran_read_dates file prefix)
  set(country "")
  set(lotw "")
  set(eqsl "")
  if(EXISTS "${file}")
    file(STRINGS "${file}" lines)
    foreach(line IN LISTS lines)
      if(line MATCHES "^(country|lotw|eqsl)=([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])$")
        set(_source "${CMAKE_MATCH_1}")
        set(_date "${CMAKE_MATCH_2}")
        if(NOT _date STRGREATER kelvoran_tomorrow)
          set(${_source} "${_date}")
        endif()
      endif()
    endforeach()
  endif()
  set(lists "${lotw}")
  if(eqsl STRGREATER lists)
    set(lists "${eqsl}")
  endif()
  set(${prefix}_country "${country}" PARENT_SCOPE)
  set(${prefix}_lotw "${lotw}" PARENT_SCOPE)
  set(${prefix}_eqsl "${eqsl}" PARENT_SCOPE)
  set(${prefix}_lists "${lists}" PARENT_SCOPE)
endfunction()

set(_dst "${CMAKE_INSTALL_PREFIX}")
set(_src "${kelvoran_refdata_src}")
kelvoran_read_dates("${_src}/resources/sources.dates" shipped)
kelvoran_read_dates("${_dst}/resources/sources.dates" installed)

set(_keep_tables FALSE)
if(EXISTS "${_dst}/resources/prefixes" AND EXISTS "${_dst}/resources/contrees"
   AND installed_country STRGREATER shipped_country)
  set(_keep_tables TRUE)
endif()

set(_keep_calls FALSE)
if(EXISTS "${_dst}/sqlite/data.sqlite")
  if(installed_lists STRGREATER shipped_lists)
    set(_keep_calls TRUE)
  elseif(NOT EXISTS "${_dst}/sqlite/learned.sqlite")
    file(STRINGS "${_dst}/sqlite/data.sqlite" _learned REGEX "learned_states" LIMIT_COUNT 1 LIMIT_INPUT 1048576)
    if(_learned)
      set(_keep_calls TRUE)
      message(STATUS "Keeping the callsign database until Kelvoran has moved its learned states out: ${_dst}/sqlite/data.sqlite")
    endif()
  endif()
endif()

file(MAKE_DIRECTORY "${_dst}/resources" "${_dst}/sqlite")
if(_keep_tables)
  message(STATUS "Keeping updated reference data (country file of ${installed_country}): ${_dst}/resources/prefixes, contrees")
  set(_country "${installed_country}")
else()
  file(INSTALL "${_src}/resources/prefixes" "${_src}/resources/contrees" DESTINATION "${_dst}/resources")
  set(_country "${shipped_country}")
endif()
if(_keep_calls)
  message(STATUS "Keeping updated callsign database (lists of ${installed_lists}): ${_dst}/sqlite/data.sqlite")
  set(_lotw "${installed_lotw}")
  set(_eqsl "${installed_eqsl}")
else()
  file(INSTALL "${kelvoran_callsign_db}" DESTINATION "${_dst}/sqlite")
  set(_lotw "${shipped_lotw}")
  set(_eqsl "${shipped_eqsl}")
endif()
if(NOT _keep_tables AND NOT _keep_calls)
  file(INSTALL "${_src}/resources/sources.dates" DESTINATION "${_dst}/resources")
elseif(NOT (_keep_tables AND _keep_calls))
  message(STATUS "Writing the dates of the reference data in place: ${_dst}/resources/sources.dates")
  file(WRITE "${_dst}/resources/sources.dates" "country=${_country}\nlotw=${_lotw}\neqsl=${_eqsl}\n")
endif()
