# tarnwell_share_precompiled_headers(<header>...): precompiles the headers once, in the target
# tarnwell_precompiled_headers, and has every executable and static library of the project reuse them. Call it after
# the last target is defined.
#
# The headers are compiled with Qt Core's definitions only, which every target that links Qt has: reusing them needs
# the same definitions and the same code generation options (optimisation, -fPIC, sanitizers), which the whole tree
# shares. A target whose definitions differ (one that does not link Qt, or that takes -pthread from pkg-config) sets
# DISABLE_PRECOMPILE_HEADERS. g++ rejects a precompiled header that does not fit with -Winvalid-pch, which -Werror
# makes an error, so a mismatch cannot slow a build down unnoticed.
function(tarnwell_share_precompiled_headers)
  _tarnwell_targets_below(${PROJECT_SOURCE_DIR} targets)
  # The target compiles nothing but the headers; CMake precompiles them for the language of a target's own sources.
  set(source ${CMAKE_CURRENT_BINARY_DIR}/tarnwell_precompiled_headers.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Only the precompiled headers are compiled for this target.\n")
  add_library(tarnwell_precompiled_headers OBJECT ${source})
  set_target_properties(tarnwell_precompiled_headers PROPERTIES AUTOMOC OFF)
  target_link_libraries(tarnwell_precompiled_headers PRIVATE Qt6::Core nlohmann_json::nlohmann_json)
  target_precompile_headers(tarnwell_precompiled_headers PRIVATE ${ARGN})
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(disabled ${target} DISABLE_PRECOMPILE_HEADERS)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY)$" AND NOT disabled)
      target_precompile_headers(${target} REUSE_FROM tarnwell_precompiled_headers)
      # AUTOMOC's file of a target's moc output, empty for most targets (a test includes its own): loading the
      # precompiled headers there costs a second, more than they save.
      get_target_property(binary_dir ${target} BINARY_DIR)
      set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp TARGET_DIRECTORY ${target}
                                  PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()

# The targets defined in <dir> and the directories below it.
function(_tarnwell_targets_below dir out)
  get_directory_property(targets DIRECTORY ${dir} BUILDSYSTEM_TARGETS)
  get_directory_property(subdirs DIRECTORY ${dir} SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    _tarnwell_targets_below(${subdir} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()
