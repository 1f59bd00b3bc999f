#!/usr/bin/env bash
# The bash completion of both programs: commands, options per command, disk images
# and folders, and the program names on the image for `list IMAGE` and `-n`.
# Usage: completion.sh VERDANIX_DISK MAKE_TEST_IMAGES SOURCE_DIR
set -euo pipefail
disk=$1 make_images=$2 source_dir=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/verdanix-completion.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/images" "$work/images/sub"
"$make_images" "$work/images"
touch "$work/images/notes.txt"
PATH="$(dirname "$disk"):$PATH"
# shellcheck source=/dev/null
source "$source_dir/completion/verdanix.bash"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# expect "WORDS" "EXPECTED ...": completing the last word gives exactly these, in order.
expect() {
  read -r -a COMP_WORDS <<<"$1"
  [[ $1 == *' ' ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  "_${COMP_WORDS[0]//-/_}"
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
  [[ "$got" == "$2 " ]] || fail "'$1' completes to '$got', expected '$2'"
}

cd "$work"
expect "verdanix-disk c" "catalog"
expect "verdanix-disk catalog --" "--help --json --quiet --verbose"
expect "verdanix-disk --json c" "catalog"
expect "verdanix-disk extract images/dos.dsk -" "--all --disks --help --name --quiet --text --verbose -h -n -o -q -v"
expect "verdanix-disk list images/dos.dsk --" "--help --lf --lossless --name --quiet --verbose"
expect "verdanix-disk translate images/dos.dsk --l" "--lossless"
expect "verdanix-disk catalog images/pro." "images/pro.2mg images/pro.dsk images/pro.nib images/pro.po images/pro.woz"
expect "verdanix-disk catalog images/s" "images/sub"
expect "verdanix-disk translate images/dos.dsk -o images/s" "images/sub"
expect "verdanix-disk list images/pro.po GAMES/" "GAMES/DEEP GAMES/DEEP/MORE GAMES/HELLO"
expect "verdanix-disk extract images/dos.dsk -n lo" "LOCKED"
expect "verdanix --v" "--version"

# Completion and --help cannot drift: the commands are the help's, and each command
# completes every option its lines of the help show, and none the help does not know.
help=$("$disk" --help)
# The syntax part of each command's lines (a line of its own, or one that goes on the
# command above it), as "COMMAND OPTION..." lines.
help_options=$(awk '
  /^  [a-z]+ / { command = $1 }
  /^  [a-z]+ |^          \[/ {
    syntax = $0; sub(/^ +/, "", syntax); sub(/  +[^ \[-].*$/, "", syntax)
    line = command
    while (match(syntax, /(^|[ \[])--?[a-z][a-z0-9-]*/)) {
      option = substr(syntax, RSTART, RLENGTH); sub(/^[ \[]/, "", option)
      line = line " " option; syntax = substr(syntax, RSTART + RLENGTH)
    }
    print line
  }
  /^$/ && command != "" { exit }' <<<"$help")
help_commands=$(awk '{ print $1 }' <<<"$help_options" | sort -u | tr '\n' ' ')
expect "verdanix-disk " "$(printf '%s\n' $help_commands --help --version -h | sort | tr '\n' ' ' | sed 's/ $//')"
all_help_options=$(grep -o -- '--\?[a-z][a-z0-9-]*' <<<"$help" | grep '^-' | sort -u)
for command in $help_commands; do
  read -r -a COMP_WORDS <<<"verdanix-disk $command images/dos.dsk -"
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _verdanix_disk
  completed=" ${COMPREPLY[*]} "
  for option in $(grep "^$command " <<<"$help_options" | cut -d' ' -f2-); do
    [[ $completed == *" $option "* ]] || fail "$command: --help shows $option, completion lacks it"
  done
  for option in ${COMPREPLY[@]}; do
    grep -qx -- "$option" <<<"$all_help_options" || fail "$command: completion offers $option, --help does not"
  done
done
echo "ok: both programs complete their commands, options, images and program names, as --help shows them"
