# PorvendaModuleRender: fixed input and automation through a built module, to
# a file; built for Linux and for Windows from one source.
add_executable(PorvendaModuleRender tests/formats/ModuleRender.cpp)
# The shared code brings the VST3 interface identifiers.
porvenda_use_shared_code(PorvendaModuleRender)
target_include_directories(PorvendaModuleRender PRIVATE "${CMAKE_SOURCE_DIR}/tests/formats")
target_include_directories(PorvendaModuleRender SYSTEM PRIVATE "${PORVENDA_CLAP_INCLUDE_DIR}")
target_link_libraries(PorvendaModuleRender PRIVATE ${CMAKE_DL_LIBS})
