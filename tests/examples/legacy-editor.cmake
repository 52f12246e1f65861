# The editor host with --legacy, run unattended. On the legacy sample (its
# default) it opens the document and quits; a version 0.11 document and a
# missing file end with the legacy reader's message on stderr and exit code
# 1; the current-generation options are refused with exit code 2. No run may
# crash or leave a sanitizer report.
foreach(var EDITOR WORK)
  if(NOT ${var})
    message(FATAL_ERROR "${var} not given")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# run(<exit code> <arguments>...): sets stdout, stderr and report.
function(run code)
  execute_process(COMMAND ${EDITOR} ${ARGN} WORKING_DIRECTORY ${WORK}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(report "kavrela-editor ${ARGN}\nexit: ${rc}\nstdout:\n${out}\nstderr:\n${err}")
  if(NOT rc STREQUAL code)
    message(FATAL_ERROR "expected exit code ${code}\n${report}")
  endif()
  if(err MATCHES "(AddressSanitizer|LeakSanitizer|runtime error)")
    message(FATAL_ERROR "sanitizer report\n${report}")
  endif()
  set(stdout "${out}" PARENT_SCOPE)
  set(stderr "${err}" PARENT_SCOPE)
  set(report "${report}" PARENT_SCOPE)
endfunction()

run(0 --legacy --quit)
if(NOT stdout MATCHES "opened [^\n]*legacy-junction\\.kvl\n")
  message(FATAL_ERROR "unexpected report\n${report}")
endif()

file(WRITE ${WORK}/current.xml "<?xml version=\"1.0\"?>\n<Network version=\"0.11\"/>\n")
run(1 --legacy current.xml --quit)
if(NOT stderr MATCHES "(^|\n)kavrela-editor: cannot open current\\.xml: [^\n]+")
  message(FATAL_ERROR "expected the legacy reader's message\n${report}")
endif()
run(1 --legacy missing.kvl --quit)
if(NOT stderr MATCHES "(^|\n)kavrela-editor: cannot open missing\\.kvl: [^\n]+")
  message(FATAL_ERROR "expected the legacy reader's message\n${report}")
endif()
run(2 --legacy --save-as out.kvl)
if(NOT stderr MATCHES "--save-as is not available with --legacy")
  message(FATAL_ERROR "expected a refusal\n${report}")
endif()
