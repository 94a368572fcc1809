# Checks that every test of the build in BUILD_DIR has a time limit of its own, so that no
# test added later can stall a run.
# Run: cmake -D CTEST=... -D BUILD_DIR=... -P TimeoutsTest.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(
    COMMAND "${CTEST}" --show-only=json-v1
    WORKING_DIRECTORY "${BUILD_DIR}"
    RESULT_VARIABLE rc
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ctest --show-only failed (${rc}):\n${errors}")
endif()

string(JSON count LENGTH "${listing}" tests)
if(count EQUAL 0)
    message(FATAL_ERROR "no tests listed")
endif()
# A test has at most one TIMEOUT property, so equal counts mean every test has one; only
# otherwise is the listing walked test by test (slow: each lookup parses it whole) to name them.
string(REGEX MATCHALL "\"name\" *: *\"TIMEOUT\"" timeouts "${listing}")
list(LENGTH timeouts timedCount)
if(timedCount EQUAL count)
    message(STATUS "all ${count} tests have a TIMEOUT")
    return()
endif()
set(untimed "")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
    string(JSON name GET "${listing}" tests ${i} name)
    string(JSON properties ERROR_VARIABLE none GET "${listing}" tests ${i} properties)
    set(timed FALSE)
    if(NOT none)
        string(JSON propertyCount LENGTH "${properties}")
        math(EXPR lastProperty "${propertyCount} - 1")
        foreach(j RANGE ${lastProperty})
            string(JSON property GET "${properties}" ${j} name)
            if(property STREQUAL "TIMEOUT")
                set(timed TRUE)
            endif()
        endforeach()
    endif()
    if(NOT timed)
        list(APPEND untimed "${name}")
    endif()
endforeach()
if(untimed)
    list(JOIN untimed "\n  " names)
    message(FATAL_ERROR "tests without a TIMEOUT:\n  ${names}")
endif()
message(STATUS "all ${count} tests have a TIMEOUT")
