# The version and release date in the forms their readers want, from
# PROJECT_VERSION and TPX_RELEASE_DATE (YYYY-MM-DD):
#   TPX_RELEASE_DATE_TEXT     "22 December 2026" (the About box)
#   TPX_RELEASE_DATE_RFC2822  "Tue, 22 Dec 2026 00:00:00 +0000" (Debian changelog)
# The program gets TPX_VERSION and TPX_RELEASE_DATE_TEXT as definitions.

if(NOT TPX_RELEASE_DATE MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
  message(FATAL_ERROR "TPX_RELEASE_DATE must be YYYY-MM-DD, not '${TPX_RELEASE_DATE}'")
endif()
set(_tpx_day_2digits ${CMAKE_MATCH_3})
math(EXPR _tpx_year "${CMAKE_MATCH_1}")
math(EXPR _tpx_month "${CMAKE_MATCH_2}")
math(EXPR _tpx_day "${CMAKE_MATCH_3}")
math(EXPR _tpx_month_index "${_tpx_month} - 1")
set(_tpx_months January February March April May June July August September October November December)
list(GET _tpx_months ${_tpx_month_index} _tpx_month_name)
string(SUBSTRING "${_tpx_month_name}" 0 3 _tpx_month_abbr)
set(TPX_RELEASE_DATE_TEXT "${_tpx_day} ${_tpx_month_name} ${_tpx_year}")

# The day of the week (0 = Sunday) by the Gregorian rule.
set(_tpx_offsets 0 3 2 5 0 3 5 1 4 6 2 4)
list(GET _tpx_offsets ${_tpx_month_index} _tpx_offset)
set(_tpx_y ${_tpx_year})
if(_tpx_month LESS 3)
  math(EXPR _tpx_y "${_tpx_y} - 1")
endif()
math(EXPR _tpx_weekday "(${_tpx_y} + ${_tpx_y} / 4 - ${_tpx_y} / 100 + ${_tpx_y} / 400 + ${_tpx_offset} + ${_tpx_day}) % 7")
set(_tpx_weekdays Sun Mon Tue Wed Thu Fri Sat)
list(GET _tpx_weekdays ${_tpx_weekday} _tpx_weekday_name)
set(TPX_RELEASE_DATE_RFC2822 "${_tpx_weekday_name}, ${_tpx_day_2digits} ${_tpx_month_abbr} ${_tpx_year} 00:00:00 +0000")

add_compile_definitions(TPX_VERSION="${PROJECT_VERSION}" TPX_RELEASE_DATE_TEXT="${TPX_RELEASE_DATE_TEXT}")
