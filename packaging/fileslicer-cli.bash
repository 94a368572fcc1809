# bash completion for fileslicer-cli                                   -*- shell-script -*-

_fileslicer_cli() {
    local cur prev words cword
    _init_completion -n = || return

    local i command=""
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            slice | splice | verify | repair | delete | info)
                command=${words[i]}
                break
                ;;
        esac
    done

    if [[ -z $command ]]; then
        mapfile -t COMPREPLY < <(compgen -W 'slice splice verify repair delete info --help --version' -- "$cur")
        return
    fi

    case $prev in
        -n | --parts)
            mapfile -t COMPREPLY < <(compgen -W "$(seq 2 50)" -- "$cur")
            return
            ;;
        -s | --part-size)
            return
            ;;
        -r | --recovery)
            mapfile -t COMPREPLY < <(compgen -W "$(seq 0 8)" -- "$cur")
            return
            ;;
        -p | --project)
            _filedir spr
            return
            ;;
        -o | --output-dir | --parts-dir)
            _filedir -d
            return
            ;;
    esac

    if [[ $cur == -* ]]; then
        local options='--help'
        case $command in
            slice) options+=' --parts --part-size --project --recovery --force' ;;
            splice) options+=' --output-dir --force --no-verify --parts-dir' ;;
            verify | repair) options+=' --parts-dir' ;;
            delete) options+=' --trash' ;;
        esac
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
        return
    fi

    case $command in
        slice) _filedir ;;
        *) _filedir spr ;;
    esac
} &&
    complete -F _fileslicer_cli fileslicer-cli

# ex: filetype=sh
