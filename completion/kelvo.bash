# bash completion for kelvo and kelvo-ru: the command letter, the switches
# (/c, -c ...), the archive (*.KLV, *.EXE in any letter case, and
# directories), and after it what the command takes: the names of the
# archive's entries for the commands that read it, disk files for the add
# commands. Installed as share/bash-completion/completions/kelvo (and
# kelvo-ru), which bash-completion loads on first use.

# The file-name parts of the entries of the archive $2, as `$1 l` lists them
# (the same parts the program matches its patterns against): the lines
# between the first two rules of each listing, without the path flag in
# front and the nine columns after the name.
_kelvo_entry_names() {
  local program=$1 archive=$2
  local -a run=("$program" l "$archive")
  # A listing never asks anything; a program that hangs all the same is cut
  # short rather than holding the shell.
  command -v timeout >/dev/null 2>&1 && run=(timeout 5 "${run[@]}")
  "${run[@]}" </dev/null 2>/dev/null |
    sed -n -E '/^-+$/{n; :entry /^-+$/b; s/^.//; s/([[:space:]]+[^[:space:]]+){9}[[:space:]]*$//; p; n; b entry}'
}

# The word $1 as the shell hands it to the program: without its quotes and
# the backslashes that escape, and with nothing expanded (no eval: what is
# typed on the line is never run).
_kelvo_dequote() {
  local word=$1 out='' quote='' c i
  for ((i = 0; i < ${#word}; i++)); do
    c=${word:i:1}
    if [[ $quote == "'" ]]; then
      if [[ $c == "'" ]]; then quote=''; else out+=$c; fi
    elif [[ $c == '\' ]]; then
      # Inside double quotes a backslash escapes only $ ` " \ .
      if [[ -z $quote || ${word:i+1:1} == [\$\`\"\\] ]]; then
        ((i++))
        out+=${word:i:1}
      else
        out+=$c
      fi
    elif [[ $c == '"' ]]; then
      if [[ -n $quote ]]; then quote=''; else quote='"'; fi
    elif [[ $c == "'" ]]; then
      quote="'"
    else
      out+=$c
    fi
  done
  printf '%s' "$out"
}

_kelvo() {
  local cur prev words cword
  if declare -F _init_completion >/dev/null; then
    _init_completion || return
  else
    cur=${COMP_WORDS[COMP_CWORD]}
    words=("${COMP_WORDS[@]}")
    cword=$COMP_CWORD
  fi

  # Switches, in the form (/ or -) the word began with; e and z, which do
  # nothing, are left out.
  if [[ $cur == [/-]* ]]; then
    local lead=${cur:0:1} letter
    COMPREPLY=()
    for letter in c d f g n p r s t u v y; do
      [[ ${lead}$letter == "${cur,,}"* ]] && COMPREPLY+=("${lead}$letter")
    done
    return
  fi

  # The words before this one that are not switches: the command, then the
  # archive, then patterns.
  local -a plain=()
  local i
  for ((i = 1; i < cword; i++)); do
    [[ ${words[i]} == [/-]* ]] || plain+=("${words[i]}")
  done

  local saved_nocasematch
  saved_nocasematch=$(shopt -p nocasematch)
  shopt -s nocasematch
  local -a found=()
  local name
  case ${#plain[@]} in
    0)
      # Only the command word's first letter counts, in either case.
      for name in a f n u m d e x l v t s; do
        [[ $name == "$cur"* ]] && found+=("$name")
      done
      ;;
    1)
      # The archive: the self-extracting command writes an .EXE.
      local pattern='*.@(klv|exe)'
      [[ ${plain[0]} == s* ]] && pattern='*.exe'
      compopt -o filenames 2>/dev/null
      while IFS= read -r name; do
        if [[ -d $name ]]; then
          found+=("$name")
        else
          # shellcheck disable=SC2053
          [[ $name == $pattern ]] && found+=("$name")
        fi
      done < <(compgen -f -- "$cur")
      ;;
    *)
      local command=${plain[0]:0:1}
      local archive=${plain[1]}
      # Quotes and escapes in the archive word are the shell's, not the
      # name's.
      archive=$(_kelvo_dequote "$archive")
      compopt -o filenames 2>/dev/null
      case ${command,,} in
        [ansm])
          while IFS= read -r name; do found+=("$name"); done < <(compgen -f -- "$cur")
          ;;
        *)
          while IFS= read -r name; do
            [[ -n $name && $name == "$cur"* ]] && found+=("$name")
          done < <(_kelvo_entry_names "${words[0]}" "$archive" | sort -u)
          if [[ ${command,,} == u ]]; then
            while IFS= read -r name; do found+=("$name"); done < <(compgen -f -- "$cur")
          fi
          ;;
      esac
      ;;
  esac
  eval "$saved_nocasematch"
  COMPREPLY=("${found[@]}")
} &&
  complete -F _kelvo kelvo kelvo-ru
