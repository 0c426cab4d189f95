# Makes an empty Firebird 3 database with UTF8 as its default character set.
get_filename_component(_dir "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${_dir}")
file(REMOVE "${OUT}")
set(_sql "${OUT}.create.sql")
file(WRITE "${_sql}" "CREATE DATABASE '${OUT}' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;\n")
# A lock folder of the builder's own: the engine's default one may belong to
# another user of the machine.
set(_lock "${_dir}/.firebird-lock")
file(MAKE_DIRECTORY "${_lock}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env "FIREBIRD_LOCK=${_lock}" "${ISQL}" -q -i "${_sql}"
                RESULT_VARIABLE _rc ERROR_VARIABLE _err)
file(REMOVE "${_sql}")
file(REMOVE_RECURSE "${_lock}")
if(NOT _rc EQUAL 0 OR NOT EXISTS "${OUT}")
  message(FATAL_ERROR "Could not create ${OUT}: ${_err}")
endif()
# Everybody who runs or tests this build copies it.
file(CHMOD "${OUT}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
