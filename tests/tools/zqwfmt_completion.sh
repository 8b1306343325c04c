# Loads zqwfmt's bash completion in a plain bash, without bash-completion,
# and completes as a user's Tab would. Called by CTest with the completion
# file and the built zqwfmt, which lists the identifiers.
set -u
completion=$1
zqwfmt=$2
source "$completion" || exit 1
failures=0

# expect WORD... -> the completions of the last word, one line
expect() {
  local expected=$1
  shift
  COMP_WORDS=("$zqwfmt" "$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _zqwfmt
  if [[ "${COMPREPLY[*]}" != "$expected" ]]; then
    echo "zqwfmt $*<Tab>: [${COMPREPLY[*]}], expected [$expected]" >&2
    failures=$((failures + 1))
  fi
}

[[ $(complete -p zqwfmt) == "complete -F _zqwfmt zqwfmt" ]] || { echo "not registered" >&2; exit 1; }
expect "--header" --hea
expect "--column" x --col  # options after the identifier too
expect "API_XX_XX" API_XX
expect "API_MIN_SEC_2OCTETS" -c 2 = API_MIN        # -c 2=API_MIN, split by bash at '='
expect "API_CD_XXXX" --column = 3 = API_CD          # --column=3=API_CD
expect "API_DATE_from_JJMMAA_BCD API_DATE_from_JJMMAA_UNM" API_DATE_from_JJ
expect "" -c 2                                     # a column number is the user's
expect "" -s ";"
expect "semicolon space" -c 2 -s s                 # separators by name
expect "" --max-errors 1                           # a count is the user's
expect "--max-errors" --max
expect "" --jobs 4
expect "--jobs" --jo
# The identifiers of the library that the command line names.
expect "API_XX_XX" --library "$(dirname "$zqwfmt")/ZQWFormattingAPI.so" API_XX
expect "" --library /nonexistent/ZQWFormattingAPI.so API_XX
# File names after an option that takes a file.
folder=$(mktemp -d)
touch "$folder/values one.log" "$folder/values two.log"
expect "$folder/values one.log $folder/values two.log" -i "$folder/val"
expect "$folder/values one.log" --input = "$folder/values o"
rm -r "$folder"
exit $((failures != 0))
