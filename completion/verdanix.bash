# bash completion for verdanix and verdanix-disk: commands, options, disk images and
# listing folders, and for `list IMAGE` and `-n` the program names on that image.
# Installed as bash-completion/completions/verdanix and .../verdanix-disk.

_verdanix() {
  local current=${COMP_WORDS[COMP_CWORD]}
  if [[ $current == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W '--help --version -h' -- "$current")
  else
    mapfile -t COMPREPLY < <(compgen -f -- "$current")
  fi
}

# The names on IMAGE, from the catalog's last column ("Name" in its header).
_verdanix_disk_names() {
  local image=$1 current=$2 header column line
  [[ -f $image || $image == - ]] || return
  [[ $image != - ]] || return
  {
    read -r _ || return
    read -r _ || return
    IFS= read -r header || return
    column=${header%%Name*}
    column=${#column}
    while IFS= read -r line; do
      printf '%s\n' "${line:column}"
    done
  } < <(verdanix-disk catalog "$image" 2>/dev/null) | while IFS= read -r line; do
    if [[ ${line,,} == "${current,,}"* ]]; then
      printf '%s\n' "$line"
    fi
  done
}

_verdanix_disk() {
  local current=${COMP_WORDS[COMP_CWORD]} previous=${COMP_WORDS[COMP_CWORD - 1]}
  local commands='catalog extract list translate find tokenise new put' command='' image='' word i
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    case $word in
      -o | -n | --name | --volume | --prodos | --as | --boot-from) ((i++)) ;;
      -*) ;;
      *)
        if [[ -z $command ]]; then
          command=$word
        elif [[ -z $image ]]; then
          image=$word
        fi
        ;;
    esac
  done
  case $previous in
    -o)
      mapfile -t COMPREPLY < <(compgen -d -- "$current")
      return
      ;;
    -n | --name)
      mapfile -t COMPREPLY < <(_verdanix_disk_names "$image" "$current")
      return
      ;;
    --boot-from)
      mapfile -t COMPREPLY < <(compgen -f -- "$current")
      return
      ;;
    --volume | --prodos | --as)
      return
      ;;
  esac
  if [[ -z $command ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$commands --help --version -h" -- "$current")
    return
  fi
  if [[ $current == -* ]]; then
    local options='-h --help'
    case $command in
      catalog | extract | list | translate | find) options+=' -q --quiet -v --verbose' ;;
    esac
    case $command in
      catalog) options+=' --json' ;;
      find) options+=' -n --name --json' ;;
      list) options+=' --lf --lossless -n --name' ;;
      extract) options+=' -o -n --name --all --text --disks' ;;
      translate) options+=' -o -n --name --lossless' ;;
      new) options+=' --dos33 --prodos --volume --boot-from' ;;
      put) options+=' --replace --as --fix-map --force' ;;
    esac
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$current")
    return
  fi
  if [[ $command == list && -n $image ]]; then
    mapfile -t COMPREPLY < <(_verdanix_disk_names "$image" "$current")
    return
  fi
  # A listing or typed lines to tokenise, the files to put, a new image's name: any file.
  if [[ $command == tokenise || $command == tokenize || $command == new ||
    ($command == put && -n $image) ]]; then
    mapfile -t COMPREPLY < <(compgen -f -- "$current")
    return
  fi
  # Disk images, and folders to find them in.
  local IFS=$'\n'
  mapfile -t COMPREPLY < <(
    compgen -d -- "$current" || :
    compgen -f -X '!*.@(dsk|DSK|do|DO|po|PO|d13|D13|hdv|HDV|2mg|2MG|2img|2IMG|nib|NIB|woz|WOZ|gz|GZ)' \
      -- "$current" || :
  )
}

shopt -s extglob
complete -F _verdanix -o filenames verdanix
complete -F _verdanix_disk -o filenames verdanix-disk
