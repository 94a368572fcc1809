# Installs the build in BUILD_DIR into a fresh PREFIX and checks the desktop integration:
# the desktop entry with its keys, an icon for the name the entry gives in every size
# directory, each PNG of the size its directory claims, and desktop-file-validate's verdict.
# Run: cmake -D BUILD_DIR=... -D PREFIX=... -D VERSION=... -P InstallTest.cmake
cmake_minimum_required(VERSION 3.25)

foreach(var BUILD_DIR PREFIX VERSION)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "InstallTest.cmake needs -D ${var}=...")
    endif()
endforeach()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(
    COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
    RESULT_VARIABLE rc
    OUTPUT_VARIABLE out
    ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}")
endif()

set(entry "${PREFIX}/share/applications/fileslicer.desktop")
if(NOT EXISTS "${entry}")
    message(FATAL_ERROR "no desktop entry at ${entry}")
endif()
file(READ "${entry}" content)
set(content "\n${content}")

# "Categories=Utility;" is checked apart: a list element cannot hold its ";".
set(expected
    "[Desktop Entry]"
    "Type=Application"
    "Name=Tovrin File Slicer"
    "GenericName=Разделитель файлов"
    "Comment=Программа для разделения файлов на части"
    "Exec=fileslicer"
    "Icon=fileslicer"
    "X-Tovrin-Version=${VERSION}")
foreach(line IN LISTS expected)
    string(FIND "${content}" "\n${line}\n" pos)
    if(pos EQUAL -1)
        message(FATAL_ERROR "the desktop entry lacks the line \"${line}\":${content}")
    endif()
endforeach()
string(FIND "${content}" "\nCategories=Utility;\n" pos)
if(pos EQUAL -1)
    message(FATAL_ERROR "the desktop entry lacks the line \"Categories=Utility;\":${content}")
endif()

# Reads the width and height from a PNG file's header chunk.
function(png_size file out_var)
    file(READ "${file}" signature LIMIT 8 HEX)
    if(NOT signature STREQUAL "89504e470d0a1a0a")
        message(FATAL_ERROR "${file} is not a PNG file")
    endif()
    file(READ "${file}" width OFFSET 16 LIMIT 4 HEX)
    file(READ "${file}" height OFFSET 20 LIMIT 4 HEX)
    math(EXPR width "0x${width}")
    math(EXPR height "0x${height}")
    set(${out_var} "${width}x${height}" PARENT_SCOPE)
endfunction()

set(theme "${PREFIX}/share/icons/hicolor")
foreach(size 16 24 32 48 64 128 256)
    set(icon "${theme}/${size}x${size}/apps/fileslicer.png")
    if(NOT EXISTS "${icon}")
        message(FATAL_ERROR "no icon at ${icon}")
    endif()
    png_size("${icon}" actual)
    if(NOT actual STREQUAL "${size}x${size}")
        message(FATAL_ERROR "${icon} is ${actual}, its directory says ${size}x${size}")
    endif()
endforeach()
file(READ "${theme}/scalable/apps/fileslicer.svg" svg LIMIT 200)
if(NOT svg MATCHES "<svg")
    message(FATAL_ERROR "the scalable icon is not an SVG drawing")
endif()

find_program(VALIDATE desktop-file-validate NO_CACHE)
if(NOT VALIDATE)
    message("SKIPPED: desktop-file-validate is not installed (Debian desktop-file-utils); "
            "the other checks passed")
    return()
endif()
execute_process(
    COMMAND "${VALIDATE}" "${entry}"
    RESULT_VARIABLE rc
    OUTPUT_VARIABLE out
    ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
    message(FATAL_ERROR "desktop-file-validate rejects ${entry}:\n${out}")
endif()
