# tarnwell_check_headers(<target>): with TARNWELL_HEADER_CHECK on, compiles each header among the target's sources in
# a translation unit of its own that includes it twice and nothing else, in the object library
# tarnwell_header_check_<target>; the target tarnwell_header_check builds them all. Call it in the directory that
# makes the target, after its last source is added: the target's imported libraries are known only there.
#
# The tree's unity batches and shared precompiled headers give each file the includes of its neighbours, so a header
# that misses one of its own still builds there and breaks the first file that includes it first. Here each header is
# compiled alone, with its target's include paths, definitions and libraries but no precompiled headers and no batch,
# which shows a missing include; the second include shows a missing include guard. A header alone emits next to no
# code, so the cost is the parsing; the units are compiled to objects rather than with -fsyntax-only so that the
# build tool knows them built and compiles a unit again only when a header it reads changes.
function(tarnwell_check_headers target)
  if(NOT TARNWELL_HEADER_CHECK)
    return()
  endif()
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  set(units)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.h$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE header)
    cmake_path(RELATIVE_PATH header BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE relative)
    # Generated headers (outside the source tree) are the generators' business.
    if(relative MATCHES "^\\.\\./")
      continue()
    endif()
    # Skipped to keep the check cheap (parsing Qt's headers is most of each unit's cost): a header that includes a
    # library's headers (Qt, JSON, xcb) but none of ours, nearly half of them. It can miss only a library's include.
    file(STRINGS ${header} includes REGEX "^#include ")
    list(FILTER includes INCLUDE REGEX "^#include (\"|<(Q|[^>]*[./]))")
    if(includes AND NOT includes MATCHES "#include \"")
      continue()
    endif()
    # By its full path: a tool's sources name their headers relative to their own folder.
    set(unit ${CMAKE_BINARY_DIR}/header-check/${relative}.cpp)
    file(CONFIGURE OUTPUT ${unit} CONTENT "#include \"${header}\"\n#include \"${header}\"\n")
    list(APPEND units ${unit})
  endforeach()
  if(NOT units)
    return()
  endif()
  # The target's own include paths and definitions, its private ones too (a platform header may name libwayland's
  # types), and those its libraries give.
  set(check tarnwell_header_check_${target})
  add_library(${check} OBJECT ${units})
  get_target_property(links ${target} LINK_LIBRARIES)
  if(links)
    target_link_libraries(${check} PRIVATE ${links})
  endif()
  target_include_directories(${check} PRIVATE $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
  target_compile_definitions(${check} PRIVATE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
  target_compile_options(${check} PRIVATE -O0 -g0)
  set_target_properties(${check} PROPERTIES UNITY_BUILD OFF DISABLE_PRECOMPILE_HEADERS ON AUTOMOC OFF AUTOUIC OFF
                                            AUTORCC OFF)
  if(NOT TARGET tarnwell_header_check)
    add_custom_target(tarnwell_header_check)
  endif()
  add_dependencies(tarnwell_header_check ${check})
endfunction()
