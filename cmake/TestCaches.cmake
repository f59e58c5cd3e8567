# Qt keeps its QML disk cache and its shader cache under XDG_CACHE_HOME. A directory whose tests run QML calls
# tarnwell_keep_test_caches_in_build(): each of its tests then gets a cache folder of its own in the build tree
# (test-caches/<test>) instead of writing into the user's ~/.cache. It runs once the directory is read, so it adds
# to each test's environment as the directory last set it.
function(tarnwell_keep_test_caches_in_build)
  cmake_language(DEFER CALL _tarnwell_keep_test_caches_in_build)
endfunction()

function(_tarnwell_keep_test_caches_in_build)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/test-caches/${test}")
  endforeach()
endfunction()
