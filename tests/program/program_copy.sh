# Sourced by the program checks. copy_program <program> <folder>: a copy of the program in
# <folder> (a hard link where it can be), beside links to the libraries and plug-ins it loads
# from its own folder, so that its data root (vorxdata beside it) is the check's own.
copy_program() {
  local program="$1" folder="$2" library
  mkdir -p "$folder"
  ln "$program" "$folder/nerbo" 2>/dev/null || cp "$program" "$folder/nerbo"
  for library in "$(dirname "$program")"/*.so*; do
    [ -e "$library" ] && ln -s "$library" "$folder/"
  done
}
