# bash completion for fileslicer                                       -*- shell-script -*-

_fileslicer() {
    local cur prev words cword
    _init_completion || return

    # One file at most: a project opens in the join window, any other file in the slicer.
    local i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            -h | --help | --version) return ;;
            --) [[ $i -lt $((cword - 1)) ]] && return ;;
            -*) ;;
            *) return ;;
        esac
    done

    if [[ $cur == -* && $prev != -- ]]; then
        mapfile -t COMPREPLY < <(compgen -W '--help --version --' -- "$cur")
        return
    fi
    _filedir
} &&
    complete -F _fileslicer fileslicer

# ex: filetype=sh
