# The example's own netconvert run (--netconvert), against a stand-in of
# netconvert that writes its output file the way netconvert does: a link at
# the output name is replaced, never written through (what it leads to stays
# as it was), and a converter that does not end (its output is a pipe nobody
# reads) is stopped with what it started after the time limit, with a
# message that says so and exit code 1.
foreach(var DEMO WORK)
  if(NOT ${var})
    message(FATAL_ERROR "${var} not given")
  endif()
endforeach()
find_program(MKFIFO mkfifo)
if(NOT MKFIFO)
  message(FATAL_ERROR "mkfifo is needed")
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/stub)

# SUMO_HOME with a simulator that answers the version probe and the
# stand-in of netconvert beside it. The stand-in starts a child that lives
# on, records its id, and writes "converted" into the file after -o.
file(WRITE ${WORK}/stub/sumo "#!/bin/sh\necho 'Eclipse SUMO sumo Version 1.8.0'\n")
file(WRITE ${WORK}/stub/netconvert
  "#!/bin/sh\n"
  "sleep 600 &\n"
  "echo $! > \"$KAV_CHILD\"\n"
  "while [ $# -gt 0 ]; do [ \"$1\" = -o ] && out=$2; shift; done\n"
  "printf 'converted\\n' > \"$out\"\n"
  "kill $(cat \"$KAV_CHILD\")\n"
  "exit 1\n")
file(COPY ${WORK}/stub/sumo ${WORK}/stub/netconvert DESTINATION ${WORK}/home/bin
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

# run(<name>): the demo with --netconvert into out-<name>, whose converter
# directory was prepared; sets report, out and err.
function(run case)
  set(dir ${WORK}/out-${case})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env SUMO_HOME=${WORK}/home PATH=/usr/bin:/bin
                          KAV_CHILD=${WORK}/child-${case} ${DEMO} --no-sumo --netconvert -o ${dir}
    WORKING_DIRECTORY ${WORK} TIMEOUT 120
    RESULT_VARIABLE rc OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
  set(report "case ${case}: kavrela-demo --no-sumo --netconvert -o ${dir}\nexit: ${rc}\nstdout:\n${stdout}\nstderr:\n${stderr}")
  if(NOT rc STREQUAL "1")
    message(FATAL_ERROR "expected exit code 1\n${report}")
  endif()
  if(stderr MATCHES "(AddressSanitizer|LeakSanitizer|runtime error)")
    message(FATAL_ERROR "sanitizer report\n${report}")
  endif()
  set(report "${report}" PARENT_SCOPE)
  set(err "${stderr}" PARENT_SCOPE)
endfunction()

# A link at the network file's name, to a file outside.
file(WRITE ${WORK}/victim "victim\n")
file(MAKE_DIRECTORY ${WORK}/out-link/netconvert)
file(CREATE_LINK ${WORK}/victim ${WORK}/out-link/netconvert/fourarm.net.xml SYMBOLIC)
run(link)
if(NOT err MATCHES "kavrela-demo: netconvert failed with exit code 1")
  message(FATAL_ERROR "expected the converter's failure\n${report}")
endif()
file(READ ${WORK}/victim victim)
if(NOT victim STREQUAL "victim\n")
  message(FATAL_ERROR "the converter wrote through the link: \"${victim}\"\n${report}")
endif()
if(IS_SYMLINK ${WORK}/out-link/netconvert/fourarm.net.xml)
  message(FATAL_ERROR "the link stands still\n${report}")
endif()

# A pipe at the network file's name: the converter waits for a reader for
# ever, and is stopped with its child.
file(MAKE_DIRECTORY ${WORK}/out-pipe/netconvert)
execute_process(COMMAND ${MKFIFO} ${WORK}/out-pipe/netconvert/fourarm.net.xml RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "mkfifo failed")
endif()
run(pipe)
if(NOT err MATCHES "kavrela-demo: netconvert did not end within 10000 ms and was stopped")
  message(FATAL_ERROR "expected the time limit's message\n${report}")
endif()
file(READ ${WORK}/child-pipe child)
string(STRIP "${child}" child)
# The child was killed with its group; the system collects it at once.
set(gone FALSE)
foreach(attempt RANGE 100)
  if(NOT EXISTS /proc/${child}/stat)
    set(gone TRUE)
    break()
  endif()
  file(READ /proc/${child}/stat stat)
  if(stat MATCHES "\\) Z ")
    set(gone TRUE)
    break()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 0.1)
endforeach()
if(NOT gone)
  execute_process(COMMAND kill -9 ${child})
  message(FATAL_ERROR "the converter's child ${child} still runs\n${report}")
endif()
