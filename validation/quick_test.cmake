# Runs the validation script in its quick mode and checks that the report and every figure it
# names are written and not empty. The numbers themselves are not checked: the report measures,
# it does not gate.
# Variables: PYTHON, SCRIPT, VELMO. The report and the runs go to a scratch folder of this test's
# own, removed at the end, so that two runs of the suite never share one.
execute_process(COMMAND mktemp -d -t velmo-validation-quick-XXXXXX OUTPUT_VARIABLE scratch
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE made)
if(NOT made EQUAL 0 OR NOT IS_DIRECTORY "${scratch}")
  message(FATAL_ERROR "cannot make a scratch folder (mktemp -d)")
endif()
set(OUT "${scratch}/report")
set(WORK "${scratch}/runs")
macro(fail text)
  file(REMOVE_RECURSE "${scratch}")
  message(FATAL_ERROR "${text}")
endmacro()

execute_process(COMMAND "${PYTHON}" "${SCRIPT}" --quick --velmo "${VELMO}" --out "${OUT}" --work "${WORK}"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  fail("validation script failed with status ${status}")
endif()
function(require_nonempty path what)
  if(NOT EXISTS "${path}")
    fail("${what} ${path} not written")
  endif()
  file(SIZE "${path}" size)
  if(size EQUAL 0)
    fail("${what} ${path} is empty")
  endif()
endfunction()

set(report "${OUT}/validation.md")
require_nonempty("${report}" "report")
file(READ "${report}" text)
string(REGEX MATCHALL "\\(validation/[^)]+\\.png\\)" links "${text}")
foreach(figure nonelastic reactions-14mev ddx-113mev residuals-p-fe production)
  list(FIND links "(validation/${figure}.png)" found)
  if(found EQUAL -1)
    fail("the report shows no figure ${figure}.png")
  endif()
endforeach()
foreach(link ${links})
  string(REGEX REPLACE "^\\((.*)\\)$" "\\1" path "${link}")
  require_nonempty("${OUT}/${path}" "figure")
endforeach()
file(REMOVE_RECURSE "${scratch}")
