# Runs the example on its sample document (its default) with SUMO: it writes
# the SUMO file set, SUMO loads it and simulates to the end without an error.
# MODE direct: SUMO's network as the library writes it. MODE netconvert: also
# the network netconvert builds from the converter input, simulated as well.
# The same export once more into another directory gives the same files byte
# for byte (netconvert's network aside, which names its date).
foreach(var DEMO MODE WORK)
  if(NOT ${var})
    message(FATAL_ERROR "${var} not given")
  endif()
endforeach()

find_program(SUMO sumo HINTS $ENV{SUMO_HOME} $ENV{SUMO_HOME}/bin)
if(NOT SUMO)
  # In CI SUMO is installed by the project's own script: its absence fails.
  if(DEFINED ENV{CI})
    message(FATAL_ERROR "SUMO is not found although CI needs it")
  endif()
  message("SUMO is not installed: the example is not run")
  return()
endif()

file(REMOVE_RECURSE ${WORK})
set(out ${WORK}/sumo)
set(seconds 300)
set(args --time ${seconds})
set(runs 1)
if(MODE STREQUAL "netconvert")
  list(APPEND args --netconvert)
  set(runs 2)
endif()
execute_process(COMMAND ${DEMO} -o ${out} ${args}
  RESULT_VARIABLE rc OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
set(report "kavrela-demo -o ${out} ${args}\nexit: ${rc}\nstdout:\n${stdout}\nstderr:\n${stderr}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the example failed\n${report}")
endif()
if(stderr MATCHES "([Ee]rror|AddressSanitizer|runtime error)")
  message(FATAL_ERROR "error output\n${report}")
endif()

# What it wrote: the network, its companion files and the project.
set(files fourarm.net.xml fourarm.rou.xml fourarm.dt.xml fourarm.taz.xml
          fourarm.busstops.xml fourarm.tldef.xml fourarm.settings.xml fourarm.sumocfg)
set(dirs ${out})
if(MODE STREQUAL "netconvert")
  list(APPEND dirs ${out}/netconvert)
endif()
foreach(dir ${dirs})
  if(NOT stdout MATCHES "wrote [0-9]+ files to ${dir}:\n")
    message(FATAL_ERROR "no list of the files in ${dir}\n${report}")
  endif()
  set(expected ${files})
  if(dir MATCHES "netconvert$")
    list(APPEND expected fourarm.nod.xml fourarm.edg.xml fourarm.con.xml)
  endif()
  foreach(file ${expected})
    if(NOT EXISTS ${dir}/${file} OR NOT stdout MATCHES "\n  ${file} +[1-9][0-9]* bytes\n")
      message(FATAL_ERROR "${dir}/${file} not written or not listed\n${report}")
    endif()
  endforeach()
endforeach()

# SUMO's summary: every simulation reached its end with vehicles on the road.
string(REGEX MATCHALL "Simulation ended at time: ${seconds}\\.00\n *Reason: The final simulation step has been reached\\."
  ended "${stdout}")
list(LENGTH ended count)
if(NOT count EQUAL runs)
  message(FATAL_ERROR "SUMO did not simulate ${runs} time(s) to ${seconds} s\n${report}")
endif()
string(REGEX MATCHALL "Inserted: [1-9][0-9]*" inserted "${stdout}")
list(LENGTH inserted count)
if(NOT count EQUAL runs)
  message(FATAL_ERROR "SUMO inserted no vehicles\n${report}")
endif()

# The export once more, into another directory.
execute_process(COMMAND ${DEMO} -o ${WORK}/again --no-sumo ${args}
  RESULT_VARIABLE rc OUTPUT_VARIABLE stdout2 ERROR_VARIABLE stderr2)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the example failed again:\n${stdout2}\n${stderr2}")
endif()
foreach(dir ${dirs})
  string(REPLACE "${out}" "${WORK}/again" other "${dir}")
  file(GLOB names RELATIVE ${dir} ${dir}/*)
  foreach(name ${names})
    if(IS_DIRECTORY ${dir}/${name} OR (dir MATCHES "netconvert$" AND name MATCHES "\\.net\\.xml$"))
      continue()
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${dir}/${name} ${other}/${name}
      RESULT_VARIABLE differs)
    if(NOT differs EQUAL 0)
      message(FATAL_ERROR "${dir}/${name} differs from ${other}/${name}")
    endif()
  endforeach()
endforeach()
message(STATUS "${stdout}")
