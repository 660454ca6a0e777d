# Runs the validation script in its quick mode and checks that the report and every figure it
# names are written and not empty. The numbers themselves are not checked: the report measures,
# it does not gate.
# Variables: PYTHON, SCRIPT, VELMO, OUT (the report folder, emptied first), WORK (the run folder).
file(REMOVE_RECURSE "${OUT}" "${WORK}")
execute_process(COMMAND "${PYTHON}" "${SCRIPT}" --quick --velmo "${VELMO}" --out "${OUT}" --work "${WORK}"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "validation script failed with status ${status}")
endif()
function(require_nonempty path what)
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "${what} ${path} not written")
  endif()
  file(SIZE "${path}" size)
  if(size EQUAL 0)
    message(FATAL_ERROR "${what} ${path} is empty")
  endif()
endfunction()

set(report "${OUT}/validation.md")
require_nonempty("${report}" "report")
file(READ "${report}" text)
string(REGEX MATCHALL "\\(validation/[^)]+\\.png\\)" links "${text}")
foreach(figure nonelastic reactions-14mev ddx-113mev residuals-p-fe production)
  list(FIND links "(validation/${figure}.png)" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "the report shows no figure ${figure}.png")
  endif()
endforeach()
foreach(link ${links})
  string(REGEX REPLACE "^\\((.*)\\)$" "\\1" path "${link}")
  require_nonempty("${OUT}/${path}" "figure")
endforeach()
