# Fails when a text of the interface has no English translation: lupdate is
# run over the sources into a copy of the translation file, as the
# update_translations target would, and what it marks unfinished is listed.
#   cmake -DLUPDATE=... -DTS=... -DOPTIONS=<lupdate options, a list> -DSRC=...
#         -DWORK=... -P check_translations.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
get_filename_component(_name "${TS}" NAME)
set(_copy "${WORK}/${_name}")
file(COPY_FILE "${TS}" "${_copy}")
# The headers are found as the compiler finds them, so that a class's tr()
# gets the context it has at run time (its namespace included).
execute_process(COMMAND "${LUPDATE}" ${OPTIONS} -I "${SRC}" "${SRC}" -ts "${_copy}"
                RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "lupdate failed (${_rc}):\n${_out}${_err}")
endif()
file(READ "${_copy}" _ts)
# A semicolon (as in &quot;) would split CMake's list of matches.
string(REPLACE ";" "," _ts "${_ts}")
string(REGEX MATCHALL "<source>[^<]*</source>[ \t\r\n]*<translation type=\"unfinished\"" _missing "${_ts}")
list(LENGTH _missing _count)
if(_count GREATER 0)
  string(REGEX REPLACE "[ \t\r\n]*<translation type=\"unfinished\"" "" _missing "${_missing}")
  string(REPLACE ";" "\n" _missing "${_missing}")
  message(FATAL_ERROR "${_count} text(s) without an English translation; run "
                      "`cmake --build <build> --target update_translations` and translate them in ${TS}:\n${_missing}")
endif()
message(STATUS "Every text has its English translation")
