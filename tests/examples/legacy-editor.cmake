# The editor host with --legacy, run unattended. On the legacy sample (its
# default) it opens the document and quits; a version 0.11 document and a
# missing file end with the legacy reader's message on stderr and exit code
# 1, and so do a document of another root element and a directory, each
# with its reason; --save-as writes the document, --write-sumo is refused
# with exit code 2. A document through a pipe, which the window would read
# twice, is refused with the reason whatever it holds, as the current window
# refuses it; a document type declaration in a file is refused where it
# begins. No run may crash or leave a sanitizer report.
foreach(var EDITOR WORK SAMPLE)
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
# Any other root element is no network: the look at the root refuses it
# before the reader takes its elements as objects, and the file stays.
file(WRITE ${WORK}/foo.kvl "<?xml version=\"1.0\"?>\n<foo/>\n")
run(1 --legacy foo.kvl --save-as foo.kvl --quit)
if(NOT stderr MATCHES "(^|\n)kavrela-editor: cannot open foo\\.kvl: its root element is <foo>, not <Network>\n")
  message(FATAL_ERROR "expected a refusal of the root element\n${report}")
endif()
file(READ ${WORK}/foo.kvl foo)
if(NOT foo STREQUAL "<?xml version=\"1.0\"?>\n<foo/>\n")
  message(FATAL_ERROR "the foreign document was written over\n${report}")
endif()
file(MAKE_DIRECTORY ${WORK}/folder.kvl)
run(1 --legacy folder.kvl --quit)
if(NOT stderr MATCHES "(^|\n)kavrela-editor: cannot open folder\\.kvl: [^\n]*is a directory\n")
  message(FATAL_ERROR "expected a directory named as one\n${report}")
endif()
run(1 --legacy missing.kvl --quit)
if(NOT stderr MATCHES "(^|\n)kavrela-editor: cannot open missing\\.kvl: [^\n]+")
  message(FATAL_ERROR "expected the legacy reader's message\n${report}")
endif()
run(1 --legacy missing.kvl --save-as out.kvl --quit)
if(EXISTS ${WORK}/out.kvl)
  message(FATAL_ERROR "a document that did not open was saved\n${report}")
endif()
run(0 --legacy --save-as out.kvl --quit)
if(NOT stdout MATCHES "opened [^\n]*legacy-junction\\.kvl\nsaved out\\.kvl\n")
  message(FATAL_ERROR "unexpected report\n${report}")
endif()
run(0 --legacy out.kvl --save-as again.kvl --quit)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/out.kvl ${WORK}/again.kvl
  RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "the saved document does not save the same again\n${report}")
endif()
run(1 --legacy --save-as no/such/dir/out.kvl --quit)
if(NOT stderr MATCHES "(^|\n)kavrela-editor: cannot save no/such/dir/out\\.kvl: [^\n]+")
  message(FATAL_ERROR "expected a save failure\n${report}")
endif()
# A document type declaration is refused where it begins (the reader would
# expand it first and name where it ends).
file(WRITE ${WORK}/hostile.kvl "<?xml version=\"1.0\"?>\n<!DOCTYPE Network [<!ENTITY e \"x\">]>\n"
  "<Network version=\"0.9\" name=\"&e;\"/>\n")
run(1 --legacy hostile.kvl --quit)
if(NOT stderr MATCHES "(^|\n)kavrela-editor: cannot open hostile\\.kvl: Error xml row 2, column 0: a network document has no document type declaration \\(DTD\\)")
  message(FATAL_ERROR "expected the refusal of the declaration\n${report}")
endif()
# A document through a pipe gives its bytes once, and the window reads a
# document twice: the sample and the hostile document are refused alike,
# before anything of them is read, with the reason.
foreach(piped ${SAMPLE} ${WORK}/hostile.kvl)
  execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${piped}
    COMMAND ${EDITOR} --legacy /dev/stdin --quit WORKING_DIRECTORY ${WORK}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(report "kavrela-editor --legacy /dev/stdin --quit < ${piped}\nexit: ${rc}\nstdout:\n${out}\nstderr:\n${err}")
  if(NOT rc STREQUAL 1 OR NOT err MATCHES "(^|\n)kavrela-editor: cannot open /dev/stdin: it is not a regular file\n")
    message(FATAL_ERROR "expected the refusal of a pipe\n${report}")
  endif()
  if(err MATCHES "(AddressSanitizer|LeakSanitizer|runtime error)")
    message(FATAL_ERROR "sanitizer report\n${report}")
  endif()
endforeach()

run(2 --legacy --write-sumo sumo)
if(NOT stderr MATCHES "--write-sumo is not available with --legacy")
  message(FATAL_ERROR "expected a refusal\n${report}")
endif()
