# Bash completion for zqwfmt: its options, file names where an option takes
# a file, and the function identifiers, as the plug-in lists them
# (zqwfmt --list, with the --library the command line names). Needs nothing
# but bash: installed as completions/zqwfmt, bash-completion loads it on the
# first Tab after "zqwfmt"; "source zqwfmt.bash" loads it by hand.

# The identifiers of the plug-in that the command line being completed loads.
_zqwfmt_identifiers() {
  local library=() index word
  for ((index = 1; index < COMP_CWORD; index++)); do
    word=${COMP_WORDS[index]}
    if [[ $word == --library ]]; then
      # "--library PATH", or "--library = PATH" as bash splits "--library=PATH".
      if [[ ${COMP_WORDS[index + 1]} == = ]]; then
        library=(--library "${COMP_WORDS[index + 2]}")
      else
        library=(--library "${COMP_WORDS[index + 1]}")
      fi
    fi
  done
  "${COMP_WORDS[0]}" "${library[@]}" --list 2>/dev/null
}

_zqwfmt() {
  local current=${COMP_WORDS[COMP_CWORD]}
  # Bash splits "--input=FILE" and "-c 2=ID" at the '=': the word before it
  # tells what is being completed.
  local glued=false before=$((COMP_CWORD - 1))
  if [[ $current == = ]]; then
    glued=true
    current=
  elif [[ ${COMP_WORDS[before]} == = ]]; then
    glued=true
    before=$((before - 1))
  fi
  local option=${COMP_WORDS[before]}
  COMPREPLY=()
  case $option in
    -i | --input | --library)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -f -- "$current")
      return
      ;;
    -s | --separator)
      mapfile -t COMPREPLY < <(compgen -W "tab comma semicolon pipe space" -- "$current")
      return
      ;;
    # A column number or a count is the user's to type.
    -c | --column | --max-errors | -j | --jobs) return ;;
  esac
  if $glued && [[ $option =~ ^(-c)?[0-9]+$ ]]; then
    # "--column N=ID": the identifier after the number.
    mapfile -t COMPREPLY < <(compgen -W "$(_zqwfmt_identifiers)" -- "$current")
  elif [[ $current == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "-h --help -V --version -l --list -q --quiet -i --input
      -c --column -s --separator --max-errors -j --jobs --library --header --explain --" -- "$current")
  else
    mapfile -t COMPREPLY < <(compgen -W "$(_zqwfmt_identifiers)" -- "$current")
  fi
}

complete -F _zqwfmt zqwfmt
