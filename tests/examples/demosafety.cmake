# The README's first command on the sample: the example writes the SUMO file
# set and SUMO simulates ten minutes of it. SUMO's output tells of no
# collision, no teleport and no emergency braking.
foreach(var DEMO WORK)
  if(NOT ${var})
    message(FATAL_ERROR "${var} not given")
  endif()
endforeach()

find_program(SUMO sumo HINTS $ENV{SUMO_HOME} $ENV{SUMO_HOME}/bin)
if(NOT SUMO)
  if(DEFINED ENV{CI})
    message(FATAL_ERROR "SUMO is not found although CI needs it")
  endif()
  message("SUMO is not installed: the example is not run")
  return()
endif()

file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${DEMO} -o ${WORK}/sumo --time 600
  RESULT_VARIABLE rc OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
set(report "kavrela-demo -o ${WORK}/sumo --time 600\nexit: ${rc}\nstdout:\n${stdout}\nstderr:\n${stderr}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the example failed\n${report}")
endif()
if(NOT stdout MATCHES "Simulation ended at time: 600\\.00")
  message(FATAL_ERROR "SUMO did not simulate to 600 s\n${report}")
endif()
foreach(incident "collision" "Collisions:" "Teleporting" "Teleports:" "emergency braking"
                 "Emergency Braking:" "Emergency Stops:")
  string(FIND "${stdout}${stderr}" "${incident}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "SUMO reports \"${incident}\"\n${report}")
  endif()
endforeach()
message(STATUS "${stdout}")
