# The committed sample document is what the generator writes, byte for byte,
# and the generator writes the same document each time.
foreach(var MAKE_SAMPLE SAMPLE WORK)
  if(NOT ${var})
    message(FATAL_ERROR "${var} not given")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

foreach(run 1 2)
  execute_process(COMMAND ${MAKE_SAMPLE} ${WORK}/sample-${run}.xml
    RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR err)
    message(FATAL_ERROR "kavrela-make-sample ended with ${rc}:\n${err}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/sample-${run}.xml ${SAMPLE}
    RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "${SAMPLE} is not what the generator writes now (run ${run}); "
      "when the change is meant, write it again with\n"
      "  <build>/examples/kavrela-make-sample examples/four-arm-junction.xml")
  endif()
endforeach()

