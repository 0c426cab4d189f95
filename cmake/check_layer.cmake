# Compiles, syntax only, one include of a layer's own header and one of the
# layer above it, with the layer's own flags: the first must build, the
# second must fail for want of MISSING (the header itself, or what it needs).
#   -DCXX=compiler -DFLAGS=response file -DOWN=header -DABOVE=header
#   -DMISSING=header -DWORK=folder
file(MAKE_DIRECTORY "${WORK}")
function(try_include _header _result _output)
  string(MAKE_C_IDENTIFIER "${_header}" _name)
  set(_source "${WORK}/${_name}.cpp")
  file(WRITE "${_source}" "#include \"${_header}\"\n")
  execute_process(COMMAND "${CXX}" "@${FLAGS}" -fsyntax-only "${_source}"
                  RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
  set(${_result} ${_rc} PARENT_SCOPE)
  set(${_output} "${_out}" PARENT_SCOPE)
endfunction()

try_include("${OWN}" _rc _out)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "The layer's own header ${OWN} does not build with its flags:\n${_out}")
endif()
try_include("${ABOVE}" _rc _out)
if(_rc EQUAL 0)
  message(FATAL_ERROR "${ABOVE}, a header of the layer above, builds here: the layers are not enforced")
endif()
string(FIND "${_out}" "${MISSING}: No such file or directory" _at)
if(_at EQUAL -1)
  message(FATAL_ERROR "${ABOVE} failed for another reason than not being seen:\n${_out}")
endif()
message(STATUS "${OWN} builds; ${ABOVE} does not (${MISSING} is not seen)")
