# kovo_library(NAME [DEPENDS target...])
#
# One folder, one static library: every *.cpp and *.h of the calling folder (programs, named
# main.cpp or *_main.cpp, are left out). Its headers are reachable only through an include root
# of its own that holds this folder alone, and a library sees the headers of the libraries it
# links. So a file that includes a header of a folder its library does not depend on fails to
# build, and the folders can only be layered the way the DEPENDS lines say.
#
# Every header is also compiled once inside its own library (one generated source that
# includes them all), so a header that reaches the wrong way fails too, even when no source of
# its folder includes it.
function(kovo_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(RELATIVE_PATH folder ${KOVO_SOURCE_ROOT} ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER sources EXCLUDE REGEX "(/main|_main)\\.cpp$")

  set(root ${CMAKE_BINARY_DIR}/include/${name})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${root}/${folder})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  endif()

  set(check ${CMAKE_CURRENT_BINARY_DIR}/${name}_headers.cpp)
  set(content "// Generated: every header of ${folder}, compiled with this library's dependencies only.\n")
  foreach(header ${headers})
    file(RELATIVE_PATH relative ${KOVO_SOURCE_ROOT} ${header})
    string(APPEND content "#include \"${relative}\"\n")
  endforeach()
  if(EXISTS ${check})
    file(READ ${check} previous)
  else()
    set(previous "")
  endif()
  if(NOT previous STREQUAL content)
    file(WRITE ${check} "${content}")
  endif()

  add_library(${name} STATIC ${sources} ${headers} ${check})
  target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${root}>)
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
endfunction()
