# Proves that a shipped executable carries none of the code that must not
# ship (demo, fixture writers, scanner simulator, test and screenshot hooks):
#   cmake -DNM=<nm> -DFILE=<executable> -DREQUIRED=<symbols>
#         -DSYMBOLS=<names> -DSTRINGS=<texts> -P CheckShipped.cmake
# REQUIRED: names that must be among the symbols (so that a stripped or
# wrong file cannot pass unseen). SYMBOLS: names no symbol of `nm -C` may
# contain. STRINGS: texts (environment variables of hooks) that may not
# occur in the file at all: a hook may be inlined away from the symbol
# table, its variable's name stays in the data.
execute_process(COMMAND ${NM} -C ${FILE} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc
                ERROR_VARIABLE errors)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} -C ${FILE} failed: ${errors}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
list(LENGTH lines count)
message(STATUS "${FILE}: ${count} symbols")

set(failed "")
foreach(name IN LISTS REQUIRED)
  string(FIND "${symbols}" "${name}" at)
  if(at EQUAL -1)
    list(APPEND failed "missing symbol ${name} (is the file stripped?)")
  endif()
endforeach()
foreach(name IN LISTS SYMBOLS)
  set(found 0)
  foreach(line IN LISTS lines)
    string(FIND "${line}" "${name}" at)
    if(NOT at EQUAL -1)
      math(EXPR found "${found} + 1")
      if(found LESS_EQUAL 3)
        list(APPEND failed "symbol: ${line}")
      endif()
    endif()
  endforeach()
  message(STATUS "  ${name}: ${found} symbols")
endforeach()
foreach(text IN LISTS STRINGS)
  file(STRINGS ${FILE} hits REGEX "${text}")
  list(LENGTH hits n)
  message(STATUS "  \"${text}\": ${n} strings")
  if(n GREATER 0)
    list(APPEND failed "text \"${text}\" in the file")
  endif()
endforeach()
if(failed)
  list(JOIN failed "\n  " report)
  message(FATAL_ERROR "${FILE} carries what must not ship:\n  ${report}")
endif()
