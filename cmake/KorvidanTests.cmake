# korvidan_discover_tests(<target> LABELS <label>... [TIMEOUT <s>] [TEST_PREFIX <p>]
#                         [TEST_FILTER <gtest filter>] [NO_PRETTY_VALUES] [COST <n>])
#
# Registers every case of a GoogleTest program as a CTest test of its own (found when ctest
# runs), with the given labels and timeout (default 600 s). COST marks long cases: ctest -j
# starts the costliest first, so that on a fresh checkout (no timings recorded yet) a long case
# does not start last and run alone on one core. Cases of a suite whose name ends in
# "Threads" run threads against each other and pass only if no data race happens, which only
# ThreadSanitizer sees: they get the label "threads" as well, and the ThreadSanitizer pass of
# tools/run-tests.sh runs exactly those.
find_package(GTest REQUIRED)
include(GoogleTest)

function(korvidan_discover_tests target)
    cmake_parse_arguments(ARG "NO_PRETTY_VALUES" "TIMEOUT;TEST_PREFIX;TEST_FILTER;COST" "LABELS" ${ARGN})
    set(_cost "")
    if(ARG_COST)
        set(_cost " COST ${ARG_COST}")
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 600)
    endif()
    set(_options DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 TEST_LIST ${target}_TESTS)
    foreach(_value IN ITEMS TEST_PREFIX TEST_FILTER)
        if(ARG_${_value})
            list(APPEND _options ${_value} "${ARG_${_value}}")
        endif()
    endforeach()
    if(ARG_NO_PRETTY_VALUES)
        list(APPEND _options NO_PRETTY_VALUES)
    endif()
    gtest_discover_tests(${target} ${_options} PROPERTIES TIMEOUT ${ARG_TIMEOUT})

    # Labels are set after discovery, when ctest reads the list of cases: the discovery passes
    # one value per property only.
    set(_script "${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake")
    file(WRITE "${_script}"
        "foreach(_test IN LISTS ${target}_TESTS)\n"
        "    if(_test MATCHES \"Threads\\\\.\")\n"
        "        set_tests_properties(\"\${_test}\" PROPERTIES LABELS \"${ARG_LABELS};threads\"${_cost})\n"
        "    else()\n"
        "        set_tests_properties(\"\${_test}\" PROPERTIES LABELS \"${ARG_LABELS}\"${_cost})\n"
        "    endif()\n"
        "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_script}")
endfunction()

# korvidan_keep_threads_sources(<list variable>)
#
# With KORVIDAN_THREADS_TESTS_ONLY (the ThreadSanitizer pass of tools/run-tests.sh, which runs
# only the "threads" cases), keeps of a test program's sources only the files holding a suite
# named "...Threads" and the support files that hold no test case: the other files' cases never
# run there, and compiling them instrumented took most of that build. Such a build configures
# again whenever a test file changes, so that a file gaining or losing such a suite is seen.
option(KORVIDAN_THREADS_TESTS_ONLY "Test programs hold only the files with suites named ...Threads" OFF)

function(korvidan_keep_threads_sources sources_var)
    if(NOT KORVIDAN_THREADS_TESTS_ONLY)
        return()
    endif()
    set(_kept "")
    foreach(_source IN LISTS ${sources_var})
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_source}")
        file(STRINGS "${_source}" _cases REGEX "^[ \t]*TEST(_F|_P)?[ \t]*\\(")
        file(STRINGS "${_source}" _threads_cases REGEX "^[ \t]*TEST(_F|_P)?[ \t]*\\([ \t]*[A-Za-z0-9_]*Threads[ \t]*,")
        if(_threads_cases OR NOT _cases)
            list(APPEND _kept "${_source}")
        endif()
    endforeach()
    set(${sources_var} "${_kept}" PARENT_SCOPE)
endfunction()
