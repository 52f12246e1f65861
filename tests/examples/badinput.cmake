# The example on bad input: each case ends with its exit code (1 for a
# failure, 2 for a wrong command line) and a message on stderr that names
# the problem; none crashes or trips a sanitizer, and none creates its
# output directory out-<case>.
foreach(var DEMO SAMPLE WORK)
  if(NOT ${var})
    message(FATAL_ERROR "${var} not given")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# Inputs: the sample cut off in the middle of an element, a well-formed XML
# file that is no network document, a regular file where a directory should
# be, a directory whose network file is taken by a directory, and a SUMO
# installation that holds the simulator (never started here) but no
# netconvert.
file(READ ${SAMPLE} sample)
string(LENGTH "${sample}" length)
math(EXPR half "${length} / 2")
string(SUBSTRING "${sample}" 0 ${half} truncated)
file(WRITE ${WORK}/truncated.xml "${truncated}")
file(WRITE ${WORK}/other.xml "<?xml version=\"1.0\"?>\n<html><body/></html>\n")
file(WRITE ${WORK}/empty.xml "")
# A document type whose entity the root's attribute references so often
# that its expansion would pass a gigabyte.
string(REPEAT "x" 4000 entity)
string(REPEAT "&e;" 270000 references)
file(WRITE ${WORK}/entities.xml "<?xml version=\"1.0\"?>\n<!DOCTYPE Network [<!ENTITY e \"${entity}\">]>\n<Network version=\"0.11\" name=\"${references}\"/>\n")
file(WRITE ${WORK}/a-file "")
file(MAKE_DIRECTORY ${WORK}/taken/fourarm.net.xml)
file(WRITE ${WORK}/stub/sumo "#!/bin/sh\nexit 1\n")
file(MAKE_DIRECTORY ${WORK}/fakesumo/bin)
file(COPY ${WORK}/stub/sumo DESTINATION ${WORK}/fakesumo/bin
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
file(MAKE_DIRECTORY ${WORK}/nosumo)

# case(<name> <exit code> <stderr regex> [ENV <var=value>...] ARGS <arguments>...)
function(case name code pattern)
  cmake_parse_arguments(C "" "" "ENV;ARGS" ${ARGN})
  set(out ${WORK}/out-${name})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${C_ENV} ${DEMO} ${C_ARGS}
    WORKING_DIRECTORY ${WORK}
    RESULT_VARIABLE rc OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
  set(report "case ${name}: kavrela-demo ${C_ARGS}\nexit: ${rc}\nstdout:\n${stdout}\nstderr:\n${stderr}")
  if(NOT rc STREQUAL code)
    message(FATAL_ERROR "expected exit code ${code}\n${report}")
  endif()
  if(NOT stderr MATCHES "^kavrela-demo: ${pattern}")
    message(FATAL_ERROR "expected a message matching \"${pattern}\"\n${report}")
  endif()
  if(stderr MATCHES "(AddressSanitizer|LeakSanitizer|runtime error)")
    message(FATAL_ERROR "sanitizer report\n${report}")
  endif()
  if(EXISTS ${out})
    message(FATAL_ERROR "${out} was created\n${report}")
  endif()
endfunction()

case(missing 1 "no network document .*/nothing-here\\.xml"
  ARGS --no-sumo -o ${WORK}/out-missing ${WORK}/nothing-here.xml)
case(truncated 1 "cannot read the network document .*truncated\\.xml: ."
  ARGS --no-sumo -o ${WORK}/out-truncated ${WORK}/truncated.xml)
case(not-a-network 1 "cannot read the network document .*other\\.xml: its root element is <html>, not <Network>"
  ARGS --no-sumo -o ${WORK}/out-not-a-network ${WORK}/other.xml)
case(document-type 1 "cannot read the network document .*entities\\.xml: .*a network document has no document type declaration \\(DTD\\)"
  ARGS --no-sumo -o ${WORK}/out-document-type ${WORK}/entities.xml)
case(empty 1 "cannot read the network document .*empty\\.xml: ."
  ARGS --no-sumo -o ${WORK}/out-empty ${WORK}/empty.xml)
case(directory-is-document 1 "no network document"
  ARGS --no-sumo -o ${WORK}/out-directory-is-document ${WORK})
case(below-a-file 1 "cannot create the directory .*a-file/out"
  ARGS --no-sumo -o ${WORK}/a-file/out ${SAMPLE})
case(output-is-a-file 1 "cannot write to .*a-file: it is not a directory"
  ARGS --no-sumo -o ${WORK}/a-file ${SAMPLE})
case(network-file-taken 1 "cannot write the SUMO files to .*taken: .*fourarm\\.net\\.xml"
  ARGS --no-sumo -o ${WORK}/taken ${SAMPLE})
case(no-sumo 1 "SUMO's simulator sumo was not found"
  ENV PATH=${WORK}/nosumo SUMO_HOME=${WORK}/nosumo
  ARGS -o ${WORK}/out-no-sumo ${SAMPLE})
case(no-netconvert 1 "SUMO's converter netconvert was not found"
  ENV PATH=${WORK}/nosumo SUMO_HOME=${WORK}/fakesumo
  ARGS --netconvert -o ${WORK}/out-no-netconvert ${SAMPLE})
case(bad-time 2 "--time needs a whole number of seconds above 0, not \"soon\""
  ARGS --time soon -o ${WORK}/out-bad-time ${SAMPLE})
case(two-documents 2 "one document at most"
  ARGS -o ${WORK}/out-two-documents ${SAMPLE} ${SAMPLE})
case(unknown-option 2 "Unknown option 'fast'"
  ARGS --fast -o ${WORK}/out-unknown-option ${SAMPLE})

# Two zones on a road that joins them, and a document with one zone more
# than the demo takes: the demand would join every two of them.
function(zones_document file count)
  set(body "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Network version=\"0.11\" name=\"zones\">\n")
  string(APPEND body "<Node id=\"1\" pos=\"0,0\" type=\"Junction\"/>\n<Node id=\"2\" pos=\"300,0\" type=\"Junction\"/>\n")
  string(APPEND body "<Edge id=\"3\" from=\"1\" to=\"2\"><Lane id=\"5\" width=\"3.5\"><Stopline id=\"6\"/><Startline id=\"7\"/></Lane></Edge>\n")
  string(APPEND body "<Edge id=\"4\" from=\"2\" to=\"1\"><Lane id=\"8\" width=\"3.5\"><Stopline id=\"9\"/><Startline id=\"10\"/></Lane></Edge>\n")
  string(APPEND body "<Connection id=\"11\" from=\"5\" to=\"8\"/>\n<Connection id=\"12\" from=\"8\" to=\"5\"/>\n")
  foreach(i RANGE 1 ${count})
    math(EXPR id "100 + ${i}")
    string(APPEND body "<Taz id=\"${id}\" pos=\"0,0\"><Edge id=\"3\" link_dist=\"10\" source=\"true\"/><Edge id=\"4\" link_dist=\"200\" source=\"false\"/></Taz>\n")
  endforeach()
  string(APPEND body "</Network>\n")
  file(WRITE ${file} "${body}")
endfunction()
zones_document(${WORK}/zones-201.xml 201)
case(too-many-zones 1 "the network document .*zones-201\\.xml has 201 zones; the demo adds a flow between every two zones and takes at most 200"
  ARGS --no-sumo -o ${WORK}/out-too-many-zones ${WORK}/zones-201.xml)

# The bound itself is taken: 200 zones give a flow between every two.
zones_document(${WORK}/zones-200.xml 200)
execute_process(COMMAND ${DEMO} --no-sumo -o ${WORK}/zones-200 ${WORK}/zones-200.xml
  RESULT_VARIABLE rc OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "200 zones: exit ${rc}\n${stdout}\n${stderr}")
endif()
file(STRINGS ${WORK}/zones-200/zones.rou.xml flows REGEX "<flow ")
list(LENGTH flows count)
if(NOT count EQUAL 39800)
  message(FATAL_ERROR "200 zones: ${count} flows, not 39800")
endif()

# A junction of 17 x 17 links between two roads of 17 lanes: more than SUMO
# takes at one junction, and its requests would grow with their square.
set(body "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Network version=\"0.11\" name=\"crowded\">\n")
string(APPEND body "<Node id=\"1\" pos=\"0,0\" type=\"DeadEnd\"/>\n<Node id=\"2\" pos=\"300,0\" type=\"Junction\"/>\n<Node id=\"3\" pos=\"600,0\" type=\"DeadEnd\"/>\n")
foreach(edge 4 5)
  math(EXPR from "${edge} - 3")
  math(EXPR to "${edge} - 2")
  string(APPEND body "<Edge id=\"${edge}\" from=\"${from}\" to=\"${to}\" lanes_offset=\"29.75\">")
  foreach(i RANGE 0 16)
    math(EXPR id "${edge} * 100 + ${i}")
    string(APPEND body "<Lane id=\"${id}\" width=\"3.5\"/>")
  endforeach()
  string(APPEND body "</Edge>\n")
endforeach()
set(id 1000)
foreach(i RANGE 0 16)
  foreach(j RANGE 0 16)
    math(EXPR id "${id} + 1")
    math(EXPR from "400 + ${i}")
    math(EXPR to "500 + ${j}")
    string(APPEND body "<Connection id=\"${id}\" from=\"${from}\" to=\"${to}\"/>\n")
  endforeach()
endforeach()
string(APPEND body "</Network>\n")
file(WRITE ${WORK}/crowded.xml "${body}")
case(crowded-junction 1 "no SUMO model of .*crowded\\.xml: Junction 2 has 289 links, more than the 256 SUMO takes at one junction"
  ARGS --no-sumo -o ${WORK}/out-crowded-junction ${WORK}/crowded.xml)
