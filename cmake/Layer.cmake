# lanehop_layer(NAME DEPS...): a static library of every .cpp in the calling folder (not its
# subfolders), linking the layers below it. The link graph is the dependency graph.
function(lanehop_layer name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    # A layer that has no code yet still links, so the layers above it need not know.
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "// This layer has no code yet.\n")
    set(sources ${stub})
  endif()
  add_library(lanehop_${name} STATIC ${sources})
  target_include_directories(lanehop_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(lanehop_${name} PUBLIC ${ARGN})
endfunction()
