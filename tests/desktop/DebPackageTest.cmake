# Builds the Debian package of the build in BUILD_DIR with cpack into a fresh WORK_DIR and
# checks it: its name, version and library dependencies (found by dpkg-shlibdeps), that it
# holds exactly the files cmake --install puts in place, and lintian's verdict (no errors).
# Without dpkg-deb the test is skipped; without lintian its last check is, with a reason.
# Run: cmake -D BUILD_DIR=... -D WORK_DIR=... -D VERSION=... -D CPACK=... -P DebPackageTest.cmake
cmake_minimum_required(VERSION 3.25)

foreach(var BUILD_DIR WORK_DIR VERSION CPACK)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "DebPackageTest.cmake needs -D ${var}=...")
    endif()
endforeach()

foreach(tool dpkg-deb dpkg-shlibdeps fakeroot)
    find_program(found_${tool} ${tool} NO_CACHE)
    if(NOT found_${tool})
        message("SKIPPED: ${tool} is not installed (Debian dpkg-dev, fakeroot)")
        return()
    endif()
endforeach()

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        list(JOIN ARGN " " command)
        message(FATAL_ERROR "${command} failed (${rc}):\n${out}\n${err}")
    endif()
    set(out "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
run("${CPACK}" -G DEB --config "${BUILD_DIR}/CPackConfig.cmake" -B "${WORK_DIR}")
file(GLOB packages "${WORK_DIR}/*.deb")
list(LENGTH packages count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "cpack made ${count} packages, not one: ${packages}")
endif()

run(dpkg-deb --field "${packages}" Package Version Architecture Depends)
set(fields "\n${out}")
foreach(expected "\nPackage: fileslicer\n" "\nVersion: ${VERSION}\n" "\nArchitecture: ")
    string(FIND "${fields}" "${expected}" pos)
    if(pos EQUAL -1)
        message(FATAL_ERROR "the package lacks \"${expected}\":${fields}")
    endif()
endforeach()
foreach(library libc6 libstdc\\+\\+6 libqt6core6 libqt6gui6 libqt6widgets6)
    if(NOT fields MATCHES "\nDepends: ([^\n]*, )?${library} \\(>= [^)]+\\)")
        message(FATAL_ERROR "the package does not depend on ${library}:${fields}")
    endif()
endforeach()

# The package holds what cmake --install installs, file for file.
set(prefix "${WORK_DIR}/install/usr")
run("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${WORK_DIR}/install" "${prefix}/*")
list(TRANSFORM installed PREPEND "./")
list(SORT installed)
run(dpkg-deb --contents "${packages}")
string(REGEX MATCHALL "\\./[^\n]*[^/\n]\n" packed "${out}")
list(TRANSFORM packed STRIP)
list(SORT packed)
if(NOT packed STREQUAL installed)
    message(FATAL_ERROR "the package holds\n  ${packed}\nbut cmake --install installs\n  ${installed}")
endif()

find_program(LINTIAN lintian NO_CACHE)
if(NOT LINTIAN)
    message("SKIPPED: lintian is not installed (Debian lintian); the other checks passed")
    return()
endif()
execute_process(
    COMMAND "${LINTIAN}" --fail-on error --display-info "${packages}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("lintian:\n${out}")
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "lintian finds errors in the package (${rc}):\n${out}\n${err}")
endif()
