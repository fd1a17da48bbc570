# One release number for every program, page and package: the project version. Programs link the
# interface target brelin_version and include "brelin_version.h" (brelin::kVersion).
configure_file(${CMAKE_CURRENT_LIST_DIR}/brelin_version.h.in
               ${PROJECT_BINARY_DIR}/generated/brelin_version.h @ONLY)
add_library(brelin_version INTERFACE)
target_include_directories(brelin_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
