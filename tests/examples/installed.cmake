# Installs this build into a fresh prefix, builds examples/ on its own against
# the installed package (find_package(Kavrela), Kavrela::qt5qkavrela) and
# checks that the example links the installed library. The installed example
# finds its installed sample document. A small consumer of the property editor
# (Kavrela::qt5qpropview) is built against the same package. The editor host
# built there links the installed editor library (examples_installed_editor
# runs it).
foreach(var BUILD_DIR EXAMPLES_DIR CONSUMER_DIR WORK CMAKE_GENERATOR)
  if(NOT ${var})
    message(FATAL_ERROR "${var} not given")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
set(prefix ${WORK}/prefix)

function(step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(step_output "${out}" PARENT_SCOPE)
endfunction()

step("installing" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
file(GLOB_RECURSE config ${prefix}/*/KavrelaConfig.cmake)
list(LENGTH config count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "no single KavrelaConfig.cmake under ${prefix}: ${config}")
endif()
get_filename_component(package_dir ${config} DIRECTORY)

# Every library's translation catalogue is installed with it.
foreach(pair qt5qkavrela:qt5qkavrela qt5qpropview:qpropview qt5qkavrel:qt5qkavrel)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 library)
  list(GET pair 1 base)
  file(GLOB_RECURSE qm ${prefix}/*/${library}/translations/${base}_ru.qm)
  if(NOT qm)
    message(FATAL_ERROR "${library}: no ${base}_ru.qm installed under ${prefix}")
  endif()
endforeach()

set(configure ${CMAKE_COMMAND} -G ${CMAKE_GENERATOR}
  -DKavrela_DIR=${package_dir} -DCMAKE_FIND_PACKAGE_NO_PACKAGE_REGISTRY=ON)
foreach(setting BUILD_TYPE:CMAKE_BUILD_TYPE CXX:CMAKE_CXX_COMPILER
                LAUNCHER:CMAKE_CXX_COMPILER_LAUNCHER)
  string(REPLACE ":" ";" pair ${setting})
  list(GET pair 0 from)
  list(GET pair 1 to)
  if(${from})
    list(APPEND configure -D${to}=${${from}})
  endif()
endforeach()
if(FLAGS)
  list(APPEND configure "-DCMAKE_CXX_FLAGS=${FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${FLAGS}")
endif()
step("configuring examples/ against ${prefix}" ${configure} -S ${EXAMPLES_DIR} -B ${WORK}/build)
step("building examples/" ${CMAKE_COMMAND} --build ${WORK}/build)

# The example runs with the installed library, not with the build tree's.
set(demo ${WORK}/build/kavrela-demo)
step("listing the libraries of the example" ldd ${demo})
string(REGEX MATCH "libqt5qkavrela[^\n]*" linked "${step_output}")
if(NOT linked MATCHES "=> ${prefix}/")
  message(FATAL_ERROR "${demo} does not use the library under ${prefix}: ${linked}")
endif()

# The editor host, built against the installed editor library, uses it.
set(editor ${WORK}/build/kavrela-editor)
if(EXISTS ${prefix}/bin/kavrela-editor)
  if(NOT EXISTS ${editor})
    message(FATAL_ERROR "the editor host was not built against ${prefix}")
  endif()
  step("listing the libraries of the editor host" ldd ${editor})
  foreach(library qt5qkavrelga qt5qpropview qt5qkavrela)
    string(REGEX MATCH "lib${library}[^\n]*" linked "${step_output}")
    if(NOT linked MATCHES "=> ${prefix}/")
      message(FATAL_ERROR "${editor} does not use lib${library} under ${prefix}: ${linked}")
    endif()
  endforeach()
endif()

# The installed example finds the installed sample and exports it.
set(installed ${prefix}/bin/kavrela-demo)
step("running the installed example" ${installed} --no-sumo -o ${WORK}/installed-out)
if(NOT step_output MATCHES "loaded ${prefix}/share/kavrela/examples/four-arm-junction\\.xml"
   OR NOT EXISTS ${WORK}/installed-out/fourarm.net.xml)
  message(FATAL_ERROR "the installed example did not export the installed sample:\n${step_output}")
endif()
message(STATUS "${linked}\n${step_output}")

# The property-editor consumer links only qt5qpropview, from the prefix.
step("configuring the property-editor consumer against ${prefix}"
  ${configure} -S ${CONSUMER_DIR} -B ${WORK}/consumer)
step("building the property-editor consumer" ${CMAKE_COMMAND} --build ${WORK}/consumer)
set(consumer ${WORK}/consumer/propview-consumer)
step("listing the libraries of the consumer" ldd ${consumer})
string(REGEX MATCH "libqt5qpropview[^\n]*" linked "${step_output}")
if(NOT linked MATCHES "=> ${prefix}/")
  message(FATAL_ERROR "${consumer} does not use the library under ${prefix}: ${linked}")
endif()
if(step_output MATCHES "libqt5qkavrela")
  message(FATAL_ERROR "${consumer} pulls in the model library:\n${step_output}")
endif()
message(STATUS "${linked}")

# The legacy editor consumer links qt5qkavrelg from the prefix, with the
# legacy model and the property editor, and opens a legacy document.
if(LEGACY_CONSUMER_DIR)
  step("configuring the legacy editor consumer against ${prefix}"
    ${configure} -S ${LEGACY_CONSUMER_DIR} -B ${WORK}/legacy-consumer)
  step("building the legacy editor consumer" ${CMAKE_COMMAND} --build ${WORK}/legacy-consumer)
  set(consumer ${WORK}/legacy-consumer/legacy-consumer)
  step("listing the libraries of the legacy consumer" ldd ${consumer})
  foreach(library qt5qkavrelg qt5qkavrel qt5qpropview)
    string(REGEX MATCH "lib${library}\\.[^\n]*" linked "${step_output}")
    if(NOT linked MATCHES "=> ${prefix}/")
      message(FATAL_ERROR "${consumer} does not use lib${library} under ${prefix}: ${linked}")
    endif()
  endforeach()
  step("running the legacy editor consumer"
       ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
       ${consumer} ${LEGACY_DOCUMENT})
  if(NOT step_output MATCHES "Nodes [1-9]")
    message(FATAL_ERROR "the legacy consumer made no node items:\n${step_output}")
  endif()
  message(STATUS "${step_output}")
endif()
