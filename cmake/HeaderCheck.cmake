# tarnwell_check_headers(<target>): with TARNWELL_HEADER_CHECK on, compiles each header among the target's sources in
# a translation unit of its own, in the object library tarnwell_header_check_<target>; the target
# tarnwell_header_check builds them all. They are not part of the default build: scripts/test builds them while the
# tests run. Call it in the directory that makes the target, after its last source is added: the target's imported
# libraries are known only there.
#
# The tree's unity batches and shared precompiled headers give each file the includes of its neighbours, so a header
# that misses one of its own still builds there and breaks the first file that includes it first. Here each header is
# compiled alone, with its target's include paths, definitions and libraries but no precompiled headers and no batch,
# which shows a missing include; including it a second time shows a missing include guard. A header alone emits next
# to no code, so the cost is the parsing, mostly of Qt's headers; three rules keep it down:
# - A header that opens with an include of another of the target's headers has that one checked too, since nothing
#   comes before it in the unit; it gets no unit of its own, only a second include in the unit that covers it.
# - A header that includes a library's headers (Qt, JSON, xcb) but none of ours is left out, nearly half of them: it
#   can miss only a library's include.
# - The units are compiled to objects rather than with -fsyntax-only, so that the build tool knows them built and
#   compiles a unit again only when a header it reads changes.
function(tarnwell_check_headers target)
  if(NOT TARNWELL_HEADER_CHECK)
    return()
  endif()
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  set(headers)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.h$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE header)
    # Generated headers are the generators' business.
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${header} NORMALIZE in_sources)
    cmake_path(IS_PREFIX CMAKE_BINARY_DIR ${header} NORMALIZE generated)
    if(NOT in_sources OR generated)
      continue()
    endif()
    file(STRINGS ${header} includes REGEX "^#include ")
    set(first "${includes}")
    list(FILTER includes INCLUDE REGEX "^#include (\"|<(Q|[^>]*[./]))")
    if(includes AND NOT includes MATCHES "#include \"")
      continue()
    endif()
    list(APPEND headers ${header})
    # The header this one opens with, if it is one of ours: found as the compiler finds it, beside the header (a
    # tool's) or from the source root.
    if(first MATCHES "^#include \"([^\";]*)\"")
      cmake_path(GET header PARENT_PATH folder)
      foreach(base IN ITEMS ${folder} ${PROJECT_SOURCE_DIR})
        cmake_path(ABSOLUTE_PATH CMAKE_MATCH_1 BASE_DIRECTORY ${base} NORMALIZE OUTPUT_VARIABLE opened)
        if(EXISTS ${opened})
          set(opens_${header} ${opened})
          break()
        endif()
      endforeach()
    endif()
  endforeach()
  set(covered)
  foreach(header IN LISTS headers)
    if(DEFINED opens_${header} AND opens_${header} IN_LIST headers)
      list(APPEND covered ${opens_${header}})
    endif()
  endforeach()

  set(units)
  foreach(header IN LISTS headers)
    if(header IN_LIST covered)
      continue()
    endif()
    # By its full path: a tool's sources name their headers relative to their own folder.
    set(content "#include \"${header}\"\n#include \"${header}\"\n")
    set(opener ${header})
    while(DEFINED opens_${opener} AND opens_${opener} IN_LIST covered)
      set(opener ${opens_${opener}})
      string(APPEND content "#include \"${opener}\"\n")
    endwhile()
    cmake_path(RELATIVE_PATH header BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE relative)
    set(unit ${CMAKE_BINARY_DIR}/header-check/${relative}.cpp)
    file(CONFIGURE OUTPUT ${unit} CONTENT "${content}")
    list(APPEND units ${unit})
  endforeach()
  if(NOT units)
    return()
  endif()
  # The target's own include paths and definitions, its private ones too (a platform header may name libwayland's
  # types), and those its libraries give.
  set(check tarnwell_header_check_${target})
  add_library(${check} OBJECT EXCLUDE_FROM_ALL ${units})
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
