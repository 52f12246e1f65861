# The editor host run unattended. MODE run: on the sample (its default) it
# saves the document, which comes out byte for byte as the sample, writes
# the SUMO file set, and SUMO simulates that set to its end (skipped without
# SUMO). MODE bad: bad input ends with a message on stderr and a non-zero
# exit code (1 for a failure, 2 for a wrong command line), without a crash
# or a sanitizer report.
foreach(var EDITOR WORK MODE)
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

if(MODE STREQUAL "bad")
  file(WRITE ${WORK}/other.xml "<?xml version=\"1.0\"?>\n<html><body/></html>\n")
  file(WRITE ${WORK}/truncated.xml "<?xml version=\"1.0\"?>\n<Network version=\"0.11\"><Node id=\"1\"")
  file(WRITE ${WORK}/a-file "")
  # A document type whose entity the root's attribute references so often
  # that its expansion would pass a gigabyte.
  string(REPEAT "x" 4000 entity)
  string(REPEAT "&e;" 270000 references)
  file(WRITE ${WORK}/entities.xml "<?xml version=\"1.0\"?>\n<!DOCTYPE Network [<!ENTITY e \"${entity}\">]>\n<Network version=\"0.11\" name=\"${references}\"/>\n")
  # case(<exit code> <stderr regex> <arguments>...)
  function(case code pattern)
    run(${code} ${ARGN})
    if(NOT stderr MATCHES "(^|\n)kavrela-editor: ${pattern}")
      message(FATAL_ERROR "expected a message matching \"${pattern}\"\n${report}")
    endif()
  endfunction()
  case(1 "cannot open missing\\.xml: there is no such file" missing.xml --quit)
  file(MAKE_DIRECTORY ${WORK}/a-directory.xml)
  case(1 "cannot open a-directory\\.xml: it is a directory\n" a-directory.xml --quit)
  case(1 "cannot open other\\.xml: its root element is <html>, not <Network>" other.xml --quit)
  case(1 "cannot read truncated\\.xml: " truncated.xml --quit)
  case(1 "cannot read entities\\.xml: .*a network document has no document type declaration \\(DTD\\)"
    entities.xml --quit)
  case(2 "Unknown option 'no-such-option'" --no-such-option)
  case(2 "one document at most, not 2" a.xml b.xml)
  case(2 "Missing value after '--save-as'" --save-as)
  case(1 "cannot write to a-file: it is not a directory" --write-sumo a-file --quit)
  case(1 "cannot save no/such/dir/out\\.xml: " --save-as no/such/dir/out.xml --quit)
  return()
endif()

if(NOT SAMPLE)
  message(FATAL_ERROR "SAMPLE not given")
endif()
run(0 --save-as saved.xml --write-sumo sumo --quit)
if(NOT stdout MATCHES "opened [^\n]*four-arm-junction\\.xml\nsaved saved\\.xml\nwrote the SUMO files to sumo\n")
  message(FATAL_ERROR "unexpected report\n${report}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SAMPLE} ${WORK}/saved.xml
  RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "the saved sample differs from ${SAMPLE}\n${report}")
endif()
foreach(file fourarm.net.xml fourarm.rou.xml fourarm.sumocfg)
  if(NOT EXISTS ${WORK}/sumo/${file})
    message(FATAL_ERROR "${file} not written\n${report}")
  endif()
endforeach()

find_program(SUMO sumo HINTS $ENV{SUMO_HOME} $ENV{SUMO_HOME}/bin)
if(NOT SUMO)
  if(DEFINED ENV{CI})
    message(FATAL_ERROR "SUMO is not found although CI needs it")
  endif()
  message("SUMO is not installed: the export is not simulated")
  return()
endif()
execute_process(COMMAND ${SUMO} -c fourarm.sumocfg --no-step-log true
  WORKING_DIRECTORY ${WORK}/sumo
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR err MATCHES "Error")
  message(FATAL_ERROR "SUMO failed on the export (${rc}):\n${out}\n${err}")
endif()
message(STATUS "${report}\nsumo:\n${out}")
