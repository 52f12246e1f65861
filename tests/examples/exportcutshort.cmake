# An export into a directory that holds an earlier export, cut short: on a
# full disk (a file-size limit smaller than the network file), with a
# directory at the network file's name and, for the editor's current
# export, with a pipe at the widget-state file's name. Each ends with exit
# code 1 and a message naming the file that failed; the earlier export's
# files stay as they were, byte for byte, and nothing is left beside them
# (the widget-state file, which holds the time of its writing, aside).
# MODE editor: "kavrela-editor --export"; legacy: the same with --legacy;
# demo: "kavrela-demo --no-sumo -o".
foreach(var PROGRAM MODE WORK)
  if(NOT ${var})
    message(FATAL_ERROR "${var} not given")
  endif()
endforeach()
find_program(PRLIMIT prlimit)
find_program(MKFIFO mkfifo)
if(NOT PRLIMIT OR NOT MKFIFO)
  message(FATAL_ERROR "prlimit and mkfifo are needed")
endif()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/config ${WORK}/out)
set(ENV{XDG_CONFIG_HOME} ${WORK}/config)
set(out ${WORK}/out)
if(MODE STREQUAL "demo")
  set(args --no-sumo -o ${out})
  set(name kavrela-demo)
  set(failed "cannot write the SUMO files to ${out}: ")
elseif(MODE STREQUAL "legacy")
  set(args --legacy --export ${out})
  set(name kavrela-editor)
  set(failed "the export into ${out} failed: ")
else()
  set(args --export ${out})
  set(name kavrela-editor)
  set(failed "the export into ${out} failed: ")
endif()

# export(<exit code> [<prefix command>...]): runs the export; sets report and
# err.
function(export code)
  execute_process(COMMAND ${ARGN} ${PROGRAM} ${args} WORKING_DIRECTORY ${WORK}
    TIMEOUT 300 RESULT_VARIABLE rc OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
  set(report "${ARGN} ${name} ${args}\nexit: ${rc}\nstdout:\n${stdout}\nstderr:\n${stderr}")
  if(NOT rc STREQUAL code)
    message(FATAL_ERROR "expected exit code ${code}\n${report}")
  endif()
  if(stderr MATCHES "(AddressSanitizer|LeakSanitizer|runtime error)")
    message(FATAL_ERROR "sanitizer report\n${report}")
  endif()
  set(report "${report}" PARENT_SCOPE)
  set(err "${stderr}" PARENT_SCOPE)
endfunction()

# The export directory's entries (pipes and directories too) with the
# content of its files.
function(snapshot var)
  file(GLOB entries LIST_DIRECTORIES true RELATIVE ${out} ${out}/* ${out}/.*)
  list(SORT entries)
  set(text "")
  foreach(entry ${entries})
    if(IS_DIRECTORY ${out}/${entry})
      string(APPEND text "${entry}: directory\n")
    elseif(entry STREQUAL "experiment.ini")
      string(APPEND text "${entry}: present\n")
    else()
      file(SHA256 ${out}/${entry} sum)
      string(APPEND text "${entry}: ${sum}\n")
    endif()
  endforeach()
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

# cut(<what> <stderr regex> [<prefix command>...]): the export fails with
# the message and leaves the directory as it was.
function(cut what pattern)
  snapshot(before)
  export(1 ${ARGN})
  if(NOT err MATCHES "${name}: ${failed}${pattern}")
    message(FATAL_ERROR "${what}: expected a message matching \"${failed}${pattern}\"\n${report}")
  endif()
  snapshot(after)
  if(NOT after STREQUAL before)
    message(FATAL_ERROR "${what}: the directory changed\nbefore:\n${before}\nafter:\n${after}\n${report}")
  endif()
endfunction()

export(0)
file(GLOB networks ${out}/*.net.xml)
list(LENGTH networks count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one network file\n${report}")
endif()
file(SIZE ${networks} size)
math(EXPR limit "${size} / 2")
if(limit LESS 8192)
  message(FATAL_ERROR "the network file (${size} bytes) is too small for the test")
endif()
get_filename_component(network ${networks} NAME)
string(REPLACE "." "\\." network_pattern "${network}")

# The disk fills up while the network file is written.
cut("full disk" "Error save network file [^\n]*/${network_pattern}: "
  ${PRLIMIT} --fsize=${limit} --)

# A directory where the network file goes.
file(REMOVE ${out}/${network})
file(MAKE_DIRECTORY ${out}/${network})
cut("directory" "Error save network file [^\n]*/${network_pattern}: ")
file(REMOVE_RECURSE ${out}/${network})

if(MODE STREQUAL "editor")
  # A pipe where the widget-state file goes: no reader, never waited on.
  file(REMOVE ${out}/experiment.ini)
  execute_process(COMMAND ${MKFIFO} ${out}/experiment.ini RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "mkfifo failed")
  endif()
  cut("pipe" "Error saving file [^\n]*/experiment\\.ini: No such device or address")
endif()
