# The dialogs that both editor libraries build: the parameter table and its
# combo-box delegate, the measurement-data and signal-group content dialogs,
# the directory fields of the export dialogs and the modeless exec().
# The current editor (qt5qkavrelga) builds them in namespace Kavrelga on the
# current model, the legacy editor (qt5qkavrelg; so far the probe in
# legacy/probe) in the global namespace on the legacy model, each under its
# editor generation header (KAV_EDITOR_GENERATION_HEADER; see
# kav_editor_generation in src/CMakeLists.txt and scene/editorgeneration.h).
# The headers are the one declaration of both generations; *_p.h headers are
# private to the libraries.
file(GLOB KAV_EDITOR_COMMON_DIALOGS_SOURCES CONFIGURE_DEPENDS
     ${CMAKE_CURRENT_LIST_DIR}/*.cpp ${CMAKE_CURRENT_LIST_DIR}/*.h)
