# Sources of the editor side that both editor libraries build: the current
# editor (qt5qkavrelga, namespace Kavrelga, current model) and the legacy
# editor (qt5qkavrelg, global namespace, legacy model). Each library builds
# them under its editor generation header (KAV_EDITOR_GENERATION_HEADER, see
# kav_editor_generation in src/CMakeLists.txt and scene/editorgeneration.h).
# The headers are the one declaration of both generations; *_p.h headers are
# private to the libraries.
file(GLOB KAV_EDITOR_COMMON_EDITOR_SOURCES CONFIGURE_DEPENDS
     ${CMAKE_CURRENT_LIST_DIR}/*.cpp ${CMAKE_CURRENT_LIST_DIR}/*.h)
