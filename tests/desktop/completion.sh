#!/usr/bin/env bash
# Sources an installed bash completion (fileslicer-cli's or the window program fileslicer's,
# told by the script's name) in a fresh bash with the system's bash-completion and checks what
# it offers for each command line of that program's table, in a temporary directory holding a
# project, a plain file and a subdirectory.
# Usage: completion.sh COMPLETION-SCRIPT
set -uo pipefail

script=$(realpath "$1")
program=$(basename "$script")
framework=/usr/share/bash-completion/bash_completion
if [ ! -r "$framework" ]; then
    echo "SKIPPED: bash-completion is not installed (Debian bash-completion)"
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
touch Doc.spr notes.txt
mkdir sub

# Offers LINE (the cursor at its end) the completion would give, sorted, one line.
complete_line() {
    bash --norc --noprofile -c '
        source "$1" || exit 1
        source "$2" || exit 1
        line=$3
        read -r -a COMP_WORDS <<<"$line"
        [[ $line == *" " ]] && COMP_WORDS+=("")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        COMP_LINE=$line
        COMP_POINT=${#line}
        function=_${4//-/_}
        "$function" "$4" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "
    ' completion "$framework" "$script" "$1" "$program"
}

failures=0
check() { # check LINE EXPECTED
    local got
    got=$(complete_line "$1")
    got=${got% }
    if [ "$got" != "$2" ]; then
        echo "FAIL: \"$1<TAB>\" offers \"$got\", expected \"$2\""
        failures=$((failures + 1))
    else
        echo "ok: \"$1<TAB>\" -> \"$got\""
    fi
}

case $program in
    fileslicer-cli)
        check "fileslicer-cli sl" "slice"
        check "fileslicer-cli s" "slice splice"
        check "fileslicer-cli --v" "--version"
        check "fileslicer-cli slice " "Doc.spr notes.txt sub"
        check "fileslicer-cli splice " "Doc.spr sub"
        check "fileslicer-cli delete D" "Doc.spr"
        check "fileslicer-cli info n" ""
        check "fileslicer-cli splice Doc.spr -o " "sub"
        check "fileslicer-cli splice Doc.spr --output-dir " "sub"
        check "fileslicer-cli slice notes.txt -n 5" "5 50"
        check "fileslicer-cli slice notes.txt --p" "--part-size --parts --project"
        check "fileslicer-cli v" "verify"
        check "fileslicer-cli verify " "Doc.spr sub"
        check "fileslicer-cli splice Doc.spr --" "--force --help --no-verify --output-dir --parts-dir"
        check "fileslicer-cli r" "repair"
        check "fileslicer-cli repair Doc.spr --" "--help --parts-dir"
        check "fileslicer-cli verify Doc.spr --parts-dir " "sub"
        check "fileslicer-cli slice notes.txt -r " "0 1 2 3 4 5 6 7 8"
        check "fileslicer-cli slice notes.txt --r" "--recovery"
        check "fileslicer-cli delete Doc.spr --" "--help --trash"
        check "fileslicer-cli delete Doc.spr --t" "--trash"
        check "fileslicer-cli slice notes.txt -p " "Doc.spr sub"
        ;;
    fileslicer)
        check "fileslicer " "Doc.spr notes.txt sub"
        check "fileslicer n" "notes.txt"
        check "fileslicer --" "-- --help --version"
        check "fileslicer --v" "--version"
        check "fileslicer -- " "Doc.spr notes.txt sub"
        check "fileslicer -- -" ""
        check "fileslicer notes.txt " ""
        check "fileslicer --help " ""
        ;;
    *)
        echo "FAIL: no table for $program"
        failures=1
        ;;
esac
exit $((failures > 0))
