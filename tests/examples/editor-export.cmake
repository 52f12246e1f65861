# "Export to SUMO" of the editor host, run unattended on the sample with a
# configuration directory of its own: the export dialog writes the SUMO
# project into the directory given, and SUMO simulates it. With LEGACY set,
# the same with --legacy on the legacy sample; with DEMAND (the legacy
# sample's path), on a copy of it whose demand matrix asks for pairs no
# route joins, exported with its demand matrix; with MATRICES (the legacy
# sample's path), on the sample exported with its demand matrix and its
# pedestrian matrix, whose persons SUMO inserts and brings to their ends.
foreach(var EDITOR WORK)
  if(NOT ${var})
    message(FATAL_ERROR "${var} not given")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/config ${WORK}/out)
set(ENV{XDG_CONFIG_HOME} ${WORK}/config)

set(args --export ${WORK}/out)
if(LEGACY)
  list(PREPEND args --legacy)
endif()
if(DEMAND)
  # The legacy sample with a demand matrix that also asks for the right
  # turns, which the junction does not make, and for the north arm's left
  # turn, which leads into a tram and bus lane, exported with "Use demand
  # matrix" stored: those pairs are left out with a warning on stderr, and
  # what is written runs.
  file(READ ${DEMAND} sample)
  string(REPLACE ">0 300 80 0 280 0 0 50 0 0 0 40 70 0 30 0<"
         ">0 300 80 60 280 0 70 50 90 60 0 40 70 40 30 0<" demand "${sample}")
  if(demand STREQUAL sample)
    message(FATAL_ERROR "the sample's demand matrix is not the one this test knows")
  endif()
  file(WRITE ${WORK}/demand.kvl "${demand}")
  set(args --legacy ${WORK}/demand.kvl --export ${WORK}/out)
  set(stored "1\\use_od_matrix=1\n1\\od_matrix_name=Morning peak\n")
elseif(MATRICES)
  set(args --legacy ${MATRICES} --export ${WORK}/out)
  string(CONCAT stored "1\\use_od_matrix=1\n1\\od_matrix_name=Morning peak\n"
         "1\\use_od_ped_matrix=1\n1\\ped_matrix_name=Crossings\n")
endif()
if(stored)
  # A first export leaves the document's settings; the matrices chosen are
  # stored into them for the export that is judged.
  execute_process(COMMAND ${EDITOR} ${args} WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc)
  file(GLOB_RECURSE conf ${WORK}/config/*.conf)
  file(READ ${conf} settings)
  string(REPLACE "[SUMOExport2]\n" "[SUMOExport2]\n${stored}" settings "${settings}")
  file(WRITE ${conf} "${settings}")
  file(REMOVE_RECURSE ${WORK}/out)
  file(MAKE_DIRECTORY ${WORK}/out)
endif()
execute_process(COMMAND ${EDITOR} ${args} WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(report "kavrela-editor ${args}\nexit: ${rc}\nstdout:\n${out}\nstderr:\n${err}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the export failed\n${report}")
endif()
if(err MATCHES "(AddressSanitizer|LeakSanitizer|runtime error)")
  message(FATAL_ERROR "sanitizer report\n${report}")
endif()
if(NOT out MATCHES "exported to SUMO into ")
  message(FATAL_ERROR "unexpected report\n${report}")
endif()
if(DEMAND)
  if(NOT err MATCHES "kavrela-editor: No route joins these pairs of the demand matrix; their flows were left out: West arm -> South arm, East arm -> North arm, North arm -> West arm, North arm -> East arm, South arm -> East arm\n")
    message(FATAL_ERROR "expected the warning naming the pairs without a route\n${report}")
  endif()
  file(GLOB route_files ${WORK}/out/*.rou.xml)
  file(READ ${route_files} routes)
  string(REGEX MATCHALL "<flow " flows "${routes}")
  list(LENGTH flows count)
  if(NOT count EQUAL 7)
    message(FATAL_ERROR "expected 7 flows, found ${count}\n${routes}\n${report}")
  endif()
endif()
if(MATRICES)
  if(err MATCHES "left out")
    message(FATAL_ERROR "the sample's matrices should be exported whole\n${report}")
  endif()
  file(GLOB route_files ${WORK}/out/*.rou.xml)
  file(READ ${route_files} routes)
  string(REGEX MATCHALL "<flow " flows "${routes}")
  list(LENGTH flows count)
  if(NOT count EQUAL 7)
    message(FATAL_ERROR "expected 7 flows, found ${count}\n${routes}\n${report}")
  endif()
  if(NOT EXISTS ${WORK}/out/ped.trips.xml)
    message(FATAL_ERROR "od2trips wrote no pedestrian trips\n${report}")
  endif()
  file(READ ${WORK}/out/ped.trips.xml trips)
  string(REGEX MATCHALL "<person " persons "${trips}")
  list(LENGTH persons person_count)
  if(person_count LESS 1)
    message(FATAL_ERROR "no persons in the pedestrian trips\n${trips}\n${report}")
  endif()
endif()
file(GLOB projects ${WORK}/out/*.sumocfg)
list(LENGTH projects count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one project file, found ${count}\n${report}")
endif()

find_program(SUMO sumo HINTS $ENV{SUMO_HOME} $ENV{SUMO_HOME}/bin)
if(NOT SUMO)
  if(DEFINED ENV{CI})
    message(FATAL_ERROR "SUMO is not found although CI needs it")
  endif()
  message("SUMO is not installed: the export is not simulated")
  return()
endif()
set(end 600)
if(MATRICES)
  # The pedestrian matrix spreads its trips over an hour.
  set(end 3700)
endif()
execute_process(COMMAND ${SUMO} -c ${projects} --end ${end} --no-step-log true
  --duration-log.statistics true
  WORKING_DIRECTORY ${WORK}/out
  RESULT_VARIABLE rc OUTPUT_VARIABLE sumo_out ERROR_VARIABLE sumo_err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "SUMO failed on the export (${rc}):\n${sumo_out}\n${sumo_err}\n${report}")
endif()
if(MATRICES)
  # Every person of the trips is inserted and walks to its end.
  if(NOT sumo_out MATCHES "Persons: *\n +Inserted: ([0-9]+)\n +Running: ([0-9]+)\n")
    message(FATAL_ERROR "SUMO reports no persons:\n${sumo_out}\n${sumo_err}\n${report}")
  endif()
  if(NOT CMAKE_MATCH_1 EQUAL person_count OR NOT CMAKE_MATCH_2 EQUAL 0)
    message(FATAL_ERROR "${person_count} persons in the trips, SUMO inserted ${CMAKE_MATCH_1} "
      "and ${CMAKE_MATCH_2} still walk:\n${sumo_out}\n${sumo_err}\n${report}")
  endif()
endif()
message(STATUS "${report}\nsumo:\n${sumo_out}${sumo_err}")
