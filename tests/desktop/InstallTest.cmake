# Installs the build in BUILD_DIR into a fresh PREFIX and checks every installed file: the
# programs, the desktop entry with its keys, an icon for the name the entry gives in every
# size directory (each PNG of the size its directory claims), the manual pages (they render
# and name every option and exit status of their program's --help), the bash completion
# (completion.sh), the AppStream metainfo, the MIME type of project files (the XML parses and
# update-mime-database maps *.spr to the type the desktop entry declares), the licence and
# the changelogs. A check whose tool is missing is left out and named in a final SKIPPED line.
# Run: cmake -D BUILD_DIR=... -D SOURCE_DIR=... -D PREFIX=... -D VERSION=... -P InstallTest.cmake
cmake_minimum_required(VERSION 3.25)

foreach(var BUILD_DIR SOURCE_DIR PREFIX VERSION)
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

# Lines ending in ";" are checked one by one: a list element cannot hold its ";".
function(expect_entry_line line)
    string(FIND "${content}" "\n${line}\n" pos)
    if(pos EQUAL -1)
        message(FATAL_ERROR "the desktop entry lacks the line \"${line}\":${content}")
    endif()
endfunction()
set(mime_type "application/x-fileslicer-project")
expect_entry_line("Categories=Utility;")
expect_entry_line("MimeType=${mime_type};")
if(NOT content MATCHES "\nKeywords=[^\n]+\;\n")
    message(FATAL_ERROR "the desktop entry has no Keywords:${content}")
endif()

set(skipped)

set(installed
    bin/fileslicer
    bin/fileslicer-cli
    share/man/man1/fileslicer.1.gz
    share/man/man1/fileslicer-cli.1.gz
    share/bash-completion/completions/fileslicer-cli
    share/metainfo/example.tovrin.FileSlicer.metainfo.xml
    share/mime/packages/fileslicer.xml
    share/doc/fileslicer/copyright
    share/doc/fileslicer/changelog.gz
    share/doc/fileslicer/CHANGELOG.md)
foreach(file IN LISTS installed)
    if(NOT EXISTS "${PREFIX}/${file}")
        message(FATAL_ERROR "cmake --install did not install ${file}")
    endif()
endforeach()
file(READ "${PREFIX}/share/doc/fileslicer/copyright" licence)
if(NOT licence MATCHES "^MIT License\n\nCopyright \\(c\\) [0-9]+ Tovrin Software Development\n")
    message(FATAL_ERROR "the licence is not MIT in the maker's name:\n${licence}")
endif()
file(READ "${PREFIX}/share/doc/fileslicer/CHANGELOG.md" changelog)
if(NOT changelog MATCHES "\n## ${VERSION} ")
    message(FATAL_ERROR "CHANGELOG.md has no entry for ${VERSION}")
endif()

# Each manual page renders without warnings, and names every option and every exit status
# its program's --help lists.
foreach(program fileslicer fileslicer-cli)
    execute_process(
        COMMAND "${PREFIX}/bin/${program}" --help
        RESULT_VARIABLE rc
        OUTPUT_VARIABLE help
        ERROR_VARIABLE err)
    if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
        message(FATAL_ERROR "${program} --help failed (${rc}): ${err}")
    endif()
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -E env LC_ALL=C.UTF-8 MANWIDTH=80
            man --warnings -l "${PREFIX}/share/man/man1/${program}.1.gz"
        RESULT_VARIABLE rc
        OUTPUT_VARIABLE page
        ERROR_VARIABLE err)
    if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
        message(FATAL_ERROR "man -l ${program}.1.gz failed (${rc}):\n${err}")
    endif()
    if(NOT page MATCHES "\n +${program} +- ")
        message(FATAL_ERROR "the manual page of ${program} does not name it:\n${page}")
    endif()
    # "[" and "|" become spaces first: a "[" in a list element would keep it from splitting.
    string(REGEX REPLACE "[[|]" " " options "${help}")
    string(REGEX MATCHALL " --?[a-z][-a-z]*" options "${options}")
    list(REMOVE_DUPLICATES options)
    foreach(option IN LISTS options)
        string(STRIP "${option}" option)
        string(FIND "${page}" "${option}" pos)
        if(pos EQUAL -1)
            message(FATAL_ERROR "the manual page of ${program} lacks the option ${option}")
        endif()
    endforeach()
    string(REGEX REPLACE "^.*Код завершения:" "" statuses "${help}")
    string(REGEX MATCHALL "(^|[ \n])[0-9]+ " statuses "${statuses}")
    string(REGEX REPLACE "^.*\nКОД ЗАВЕРШЕНИЯ\n" "\n" exit_section "${page}")
    string(REGEX REPLACE "\n[^ \n][^\n]*\n.*$" "" exit_section "${exit_section}")
    if(statuses STREQUAL "")
        message(FATAL_ERROR "${program} --help lists no exit status:\n${help}")
    endif()
    foreach(status IN LISTS statuses)
        string(STRIP "${status}" status)
        if(NOT exit_section MATCHES "\n +${status} ")
            message(FATAL_ERROR "the manual page of ${program} lacks the exit status ${status}:\n"
                                "${exit_section}")
        endif()
    endforeach()
endforeach()

# The completion scripts source cleanly and complete commands, options, projects and
# directories: the companion's, and the window program's when it is built.
set(completion_programs fileslicer-cli)
if(EXISTS "${PREFIX}/bin/fileslicer")
    list(APPEND completion_programs fileslicer)
endif()
foreach(program IN LISTS completion_programs)
    execute_process(
        COMMAND bash "${SOURCE_DIR}/tests/desktop/completion.sh"
            "${PREFIX}/share/bash-completion/completions/${program}"
        RESULT_VARIABLE rc
        OUTPUT_VARIABLE out
        ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "bash completion of ${program}:\n${out}")
    endif()
    if(out MATCHES "SKIPPED: ([^\n]*)")
        list(APPEND skipped "${CMAKE_MATCH_1}")
    endif()
endforeach()

# The MIME type of project files: the XML parses, and the MIME database built from it maps
# *.spr (case-sensitively, as the program tells projects apart) to the declared type.
set(mime_xml "${PREFIX}/share/mime/packages/fileslicer.xml")
file(READ "${mime_xml}" xml)
foreach(piece "type=\"${mime_type}\"" "<comment xml:lang=\"ru\">Проект разделённого файла</comment>")
    string(FIND "${xml}" "${piece}" pos)
    if(pos EQUAL -1)
        message(FATAL_ERROR "${mime_xml} lacks ${piece}")
    endif()
endforeach()
find_program(XMLLINT xmllint NO_CACHE)
if(XMLLINT)
    execute_process(COMMAND "${XMLLINT}" --noout "${mime_xml}"
        RESULT_VARIABLE rc ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "xmllint rejects ${mime_xml}:\n${out}")
    endif()
else()
    list(APPEND skipped "xmllint is not installed (Debian libxml2-utils)")
endif()
find_program(UPDATE_MIME update-mime-database NO_CACHE)
if(UPDATE_MIME)
    execute_process(COMMAND "${UPDATE_MIME}" "${PREFIX}/share/mime"
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    file(READ "${PREFIX}/share/mime/globs2" globs)
    if(NOT rc EQUAL 0 OR NOT globs MATCHES "\n[0-9]+:${mime_type}:\\*\\.spr:cs\n")
        message(FATAL_ERROR "update-mime-database does not map *.spr to ${mime_type} (${rc}):\n"
                            "${out}\n${globs}")
    endif()
else()
    list(APPEND skipped "update-mime-database is not installed (Debian shared-mime-info)")
endif()

# The AppStream metainfo: valid, and naming the installed desktop entry and the version.
set(metainfo "${PREFIX}/share/metainfo/example.tovrin.FileSlicer.metainfo.xml")
file(READ "${metainfo}" xml)
foreach(piece "<launchable type=\"desktop-id\">fileslicer.desktop</launchable>"
              "<release version=\"${VERSION}\""
              "<mediatype>${mime_type}</mediatype>")
    string(FIND "${xml}" "${piece}" pos)
    if(pos EQUAL -1)
        message(FATAL_ERROR "${metainfo} lacks ${piece}")
    endif()
endforeach()
find_program(APPSTREAMCLI appstreamcli NO_CACHE)
if(APPSTREAMCLI)
    execute_process(COMMAND "${APPSTREAMCLI}" validate --no-net --no-color "${metainfo}"
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "appstreamcli rejects ${metainfo}:\n${out}")
    endif()
else()
    list(APPEND skipped "appstreamcli is not installed (Debian appstream)")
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
if(VALIDATE)
    execute_process(
        COMMAND "${VALIDATE}" "${entry}"
        RESULT_VARIABLE rc
        OUTPUT_VARIABLE out
        ERROR_VARIABLE out)
    if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
        message(FATAL_ERROR "desktop-file-validate rejects ${entry}:\n${out}")
    endif()
else()
    list(APPEND skipped "desktop-file-validate is not installed (Debian desktop-file-utils)")
endif()

if(skipped)
    list(JOIN skipped "; " skipped)
    message("SKIPPED: ${skipped}; the other checks passed")
endif()
