# Refuses an include that points up the layers: a file of layer L may include the headers of L and
# of the layers listed before it in LAYERS, never of one listed after it.  The tests of layer L
# (TESTS/L/) are held to the same rule, together with every header of the test tree they include
# (the shared fixtures of TESTS/support/ and the like), followed to the end: a test program links
# its own layer's library only.  Run by the build (cmake -P) with ROOT, LAYERS, TESTS and STAMP;
# touches STAMP when every include points down.
cmake_policy(SET CMP0057 NEW)  # if(... IN_LIST ...)
set(rank 0)
foreach(layer ${LAYERS})
  set(rank_${layer} ${rank})
  math(EXPR rank "${rank} + 1")
endforeach()

# An include of a header of the source tree, in quotes or in angle brackets (both reach it: the
# tree is on the include path), with blanks where the preprocessor allows them.
set(include_line "^[ \t]*#[ \t]*include[ \t]*([\"<])([a-z_]+)/")

set(faults)
foreach(layer ${LAYERS})
  file(GLOB_RECURSE files ${ROOT}/${layer}/*.cpp ${ROOT}/${layer}/*.hpp)
  foreach(file ${files})
    file(STRINGS ${file} includes REGEX "${include_line}")
    foreach(line ${includes})
      string(REGEX REPLACE "${include_line}.*" "\\2" target "${line}")
      if(DEFINED rank_${target} AND rank_${target} GREATER rank_${layer})
        file(RELATIVE_PATH name ${ROOT} ${file})
        list(APPEND faults "  ${name}: ${line} (${layer} lies below ${target})")
      endif()
    endforeach()
  endforeach()
endforeach()

# The tests: each file of TESTS/L/ and the headers of TESTS it reaches through its includes.
if(TESTS)
  foreach(layer ${LAYERS})
    file(GLOB_RECURSE files ${TESTS}/${layer}/*.cpp ${TESTS}/${layer}/*.hpp)
    foreach(file ${files})
      file(RELATIVE_PATH test ${ROOT} ${file})
      set(queue ${file})
      set(seen ${file})
      while(queue)
        list(POP_FRONT queue current)
        file(STRINGS ${current} includes REGEX "${include_line}")
        foreach(line ${includes})
          string(REGEX REPLACE "${include_line}([^\">]*)[\">].*" "\\2/\\3" path "${line}")
          string(REGEX REPLACE "/.*" "" target "${path}")
          if(DEFINED rank_${target} AND rank_${target} GREATER rank_${layer})
            file(RELATIVE_PATH name ${ROOT} ${current})
            set(through "")
            if(NOT name STREQUAL test)
              set(through " through ${name}")
            endif()
            list(APPEND faults "  ${test}${through}: ${line} (${layer} lies below ${target})")
          elseif(EXISTS ${TESTS}/${path} AND NOT ${TESTS}/${path} IN_LIST seen)
            list(APPEND seen ${TESTS}/${path})
            list(APPEND queue ${TESTS}/${path})
          endif()
        endforeach()
      endwhile()
    endforeach()
  endforeach()
endif()

if(faults)
  list(JOIN faults "\n" text)
  list(JOIN LAYERS " < " order)
  message(FATAL_ERROR "An include points up the layers (${order}):\n${text}")
endif()
file(TOUCH ${STAMP})
